// The scan ahead of long walks: every chunk's facts against a plain
// reading of the same bytes, for chunks of every size down to one byte,
// with and without threads, and for a source that ends before the scan.
#include "viewer/chunk_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace quire::testing {
namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// What a chunk [begin, begin + size) of `bytes` holds, read plainly.
ChunkFacts Expected(const std::string& bytes, uint64_t begin, uint64_t size, const std::string& text) {
  ChunkFacts f;
  f.begin = begin;
  f.size = size;
  const uint64_t end = std::min<uint64_t>(begin + size, bytes.size());
  f.whole = end == begin + size;
  uint64_t stop = end;
  for (uint64_t i = begin; i < end; ++i) {
    if (bytes[i] == 26) {
      stop = i;
      f.text_ends = true;
      break;
    }
  }
  for (uint64_t i = begin; i < stop; ++i) {
    if (bytes[i] != 13) continue;
    if (f.line_ends++ == 0 && i + 1 < bytes.size()) {
      f.first_line_start = i + 1 + (bytes[i + 1] == 10 ? 1 : 0);
    }
  }
  for (uint64_t p = begin; p < stop && !text.empty() && p + text.size() <= bytes.size(); ++p) {
    bool match = true;
    for (size_t k = 0; k < text.size() && match; ++k) match = Fold(bytes[p + k]) == text[k];
    if (match) f.may_hold = true;
  }
  return f;
}

std::string RandomChapter(size_t size, uint32_t seed) {
  // Letters of the text in both cases, line ends of every kind, a rare 26.
  const std::string alphabet = "nNeEdDlLxy \r\r\n\n";
  std::mt19937 random(seed);
  std::string s(size, ' ');
  for (char& c : s) c = alphabet[random() % alphabet.size()];
  for (int i = 0; i < 3; ++i) s[random() % size] = 26;
  return s;
}

void ExpectFacts(const ChunkFacts& got, const ChunkFacts& want, bool search) {
  EXPECT_EQ(got.begin, want.begin);
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.whole, want.whole);
  if (!want.whole) return;  // a short chunk stops the walk whatever else it says
  EXPECT_EQ(got.text_ends, want.text_ends);
  EXPECT_EQ(got.line_ends, want.line_ends);
  if (search) {
    EXPECT_EQ(got.may_hold, want.may_hold);
  }
  // A first line start is optional (a CR at the end of a read leaves its LF
  // unseen), but one given is exact.
  if (got.first_line_start != ChunkFacts::NoStart) {
    EXPECT_EQ(got.first_line_start, want.first_line_start);
  }
}

TEST(ChunkScanTest, EveryChunkAsAPlainReadingSeesIt) {
  TempDir dir;
  const std::string bytes = RandomChapter(150'000, 7);
  dir.Write("c.txt", bytes);
  std::unique_ptr<FileRangeSource> source = FileRangeSource::Open("c.txt");
  ASSERT_NE(source, nullptr);
  const std::string text = "NEED";
  struct Case {
    uint64_t chunk;
    uint64_t from, to;  // `to` past the file's end: the last chunks end short
  };
  for (const Case& c : {Case{1, 1000, 9000}, Case{3, 0, 30'000}, Case{100, 17, 150'000}, Case{4096, 5, 150'000},
                        Case{70'000, 0, 150'000}, Case{65'536 * 2 + 3, 0, 150'000}, Case{1000, 140'000, 160'000}}) {
    for (const int threads : {0, 3}) {
      for (const bool search : {false, true}) {
        SCOPED_TRACE("chunk " + std::to_string(c.chunk) + " from " + std::to_string(c.from) + " threads " +
                     std::to_string(threads) + (search ? " searching" : ""));
        const std::string_view view(text);
        ChunkScan scan(*source, c.from, c.to, search ? &view : nullptr, threads, c.chunk);
        ChunkFacts got;
        uint64_t begin = c.from;
        while (scan.Next(got)) {
          const uint64_t size = std::min(c.chunk, c.to - begin);
          ExpectFacts(got, Expected(bytes, begin, size, search ? text : ""), search);
          if (::testing::Test::HasFailure()) return;
          begin += size;
        }
        EXPECT_EQ(begin, c.to) << "the chunks cover the range";
      }
    }
  }
}

// A UTF-8 chapter of characters whose shown forms are known: the bytes,
// and for each cell shown the offset of the character it comes from.
struct DecodedChapter {
  std::string bytes;
  std::string shown;
  std::vector<uint64_t> from;
};

DecodedChapter RandomUtf8Chapter(size_t characters, uint32_t seed) {
  struct Piece {
    const char* bytes;
    const char* shown;
  };
  // o and l in many forms, marks that show as nothing, a three-cell
  // character, line ends.
  const Piece pieces[] = {
      {"o", "o"},        {"O", "O"},           {"\xC5\x91", "o"}, {"\xC3\xB8", "o"},       {"l", "l"},
      {"\xC5\x81", "L"}, {"\xC3\xA9", "\x82"}, {"\xCC\x81", ""},  {"\xE2\x80\xA6", "..."}, {"\xF0\x9F\x98\x80", "?"},
      {" ", " "},        {"\r\n", "\r\n"},     {"\r", "\r"}};
  std::mt19937 random(seed);
  DecodedChapter c;
  for (size_t i = 0; i < characters; ++i) {
    const Piece& p = pieces[random() % std::size(pieces)];
    for (const char* s = p.shown; *s; ++s) {
      c.shown += *s;
      c.from.push_back(c.bytes.size());
    }
    c.bytes += p.bytes;
  }
  return c;
}

// Among the characters shown, a text is found in the chunk where the
// character its first cell comes from begins, wherever chunks cut the bytes.
TEST(ChunkScanTest, DecodedChaptersAreSearchedAsShown) {
  TempDir dir;
  const DecodedChapter chapter = RandomUtf8Chapter(20'000, 11);
  dir.Write("c.txt", chapter.bytes);
  std::unique_ptr<FileRangeSource> source = FileRangeSource::Open("c.txt");
  ASSERT_NE(source, nullptr);
  const std::string text = "OLO";
  std::vector<uint64_t> hit_starts;
  for (size_t p = 0; p + text.size() <= chapter.shown.size(); ++p) {
    bool match = true;
    for (size_t k = 0; k < text.size() && match; ++k) match = Fold(chapter.shown[p + k]) == text[k];
    if (match) hit_starts.push_back(chapter.from[p]);
  }
  ASSERT_GT(hit_starts.size(), 10u);
  const uint64_t size = chapter.bytes.size();
  for (const uint64_t chunk : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{7}, uint64_t{100}, uint64_t{4096}}) {
    for (const int threads : {0, 3}) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + " threads " + std::to_string(threads));
      const std::string_view view(text);
      ChunkScan scan(*source, 0, size, &view, threads, chunk, TextEncoding::Utf8);
      ChunkFacts got;
      while (scan.Next(got)) {
        const auto first = std::lower_bound(hit_starts.begin(), hit_starts.end(), got.begin);
        const bool holds = first != hit_starts.end() && *first < got.begin + got.size;
        ASSERT_EQ(got.may_hold, holds) << "chunk at " << got.begin;
      }
    }
  }
}

// A scan left early, its threads still busy, ends cleanly.
TEST(ChunkScanTest, LeavingEarlyStopsTheThreads) {
  TempDir dir;
  dir.Write("c.txt", RandomChapter(400'000, 9));
  std::unique_ptr<FileRangeSource> source = FileRangeSource::Open("c.txt");
  ASSERT_NE(source, nullptr);
  for (int round = 0; round < 20; ++round) {
    ChunkScan scan(*source, 0, 400'000, nullptr, 4, 512);
    ChunkFacts facts;
    for (int i = 0; i < round; ++i) ASSERT_TRUE(scan.Next(facts));
  }
}

}  // namespace
}  // namespace quire::testing
