// The one line-reading rule of every text file, and finding files by name
// without regard to case.
#include "text/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "test_support.h"

namespace quire::testing {
namespace {

// Reads every line of `bytes` into fields of capacity 5 until the end.
std::vector<std::string> Lines(const std::string& bytes) {
  TempDir dir;
  dir.Write("f.txt", bytes);
  TextFile f;
  EXPECT_TRUE(f.Open("f.txt"));
  std::vector<std::string> lines;
  while (!f.AtEnd()) {
    BoundedString<5> line;
    f.ReadLine(line);
    lines.push_back(line.str());
  }
  // At the end every further field reads as empty.
  BoundedString<5> more;
  more.Assign("junk");
  f.ReadLine(more);
  EXPECT_TRUE(more.empty());
  return lines;
}

TEST(TextFileTest, LineRules) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\x1a"
       "abc\r",
       {}},
      {"ab\r\ncd\r\n", {"ab", "cd"}},
      {"ab\rcd", {"ab", "cd"}},          // a last line without CR is a line
      {"a\n\nb\r", {"a\n\nb"}},          // LF alone is an ordinary character
      {"ab\r\n\ncd\r", {"ab", "\ncd"}},  // only one LF after the CR belongs to it
      {"\r\n\r\nx\r\n", {"", "", "x"}},
      {"abcdefgh\r\nij\r\n", {"abcde", "ij"}},  // cut to the capacity, rest skipped
      {"abcdefgh\x1ajunk\rmore\r", {"abcde"}},  // a 26 in the skipped part still ends the text
      {"ab\x1a\r\ncd\r\n", {"ab"}},
      {"ab\r\x1a\ncd", {"ab"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

TEST(TextFileTest, LongLinesAcrossTheReadBuffer) {
  // Lines that straddle the 64 KiB buffer boundary read the same.
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; bytes.size() < 200000; ++i) {
    std::string line(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
    bytes += line + (i % 3 ? "\r\n" : "\r");
    expected.push_back(line.substr(0, 5));
  }
  EXPECT_EQ(Lines(bytes), expected);
}

TEST(TextFileTest, NamesAreFoundWithoutRegardToCase) {
  TempDir dir;
  dir.Write("BOOK.CFG", "a\r");
  dir.Write("Sub/Chap1.txt", "b\r");
  std::filesystem::create_directory("folder.txt");
  TextFile f;
  for (const char* name : {"book.cfg", "BOOK.CFG", "Book.Cfg"}) EXPECT_TRUE(f.Open(name)) << name;
  EXPECT_TRUE(f.Open("sub\\CHAP1.TXT"));  // a backslash separates directories
  BoundedString<10> line;
  f.ReadLine(line);
  EXPECT_EQ(line, "b");
  EXPECT_FALSE(f.Open("missing.txt"));
  // Only regular files: a FIFO would block the open, a device never end a line.
  ASSERT_EQ(::mkfifo("pipe.txt", 0644), 0);
  EXPECT_FALSE(f.Open("pipe.txt"));
  EXPECT_FALSE(f.Open("/dev/zero"));
  EXPECT_FALSE(f.Open("folder.txt"));  // a directory is no text file
  EXPECT_FALSE(f.Open(""));
  EXPECT_FALSE(f.is_open());
}

TEST(TextFileTest, RewindReadsAReplacedFileAnewAndSeekReturnsToAPosition) {
  TempDir dir;
  dir.Write("c.txt", "one\r\ntwo\r\nthree\r\n");
  TextFile f;
  ASSERT_TRUE(f.Open("c.txt"));
  BoundedString<80> line;
  f.ReadLine(line);
  const uint64_t second = f.Position();
  EXPECT_EQ(second, 5u);
  f.ReadLine(line);
  f.Seek(second);
  f.ReadLine(line);
  EXPECT_EQ(line, "two");

  ::unlink("c.txt");
  dir.Write("c.txt", "new\r\n");
  f.Rewind();
  f.ReadLine(line);
  EXPECT_EQ(line, "new");
  EXPECT_TRUE(f.AtEnd());

  // When the file is gone, rewinding goes back in the one still open.
  ::unlink("c.txt");
  f.Rewind();
  f.ReadLine(line);
  EXPECT_EQ(line, "new");
}

}  // namespace
}  // namespace quire::testing

namespace quire::testing {
namespace {

// Skipping n lines at once must leave the reading exactly where n single
// skips would, for any bytes: CRs, LFs, 26s, long lines, buffer edges.
TEST(TextFileTest, SkipLinesMatchesSkippingOneLineAtATime) {
  TempDir dir;
  std::mt19937 rng(20261222);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const size_t size = rng() % 3 == 0 ? 70000 + rng() % 140000 : rng() % 400;
    const char alphabet[] = {'a', 'b', '\r', '\r', '\n', ' ', 'x'};
    for (size_t i = 0; i < size; ++i) bytes.push_back(alphabet[rng() % sizeof alphabet]);
    if (rng() % 4 == 0 && !bytes.empty()) bytes[rng() % bytes.size()] = 26;
    dir.Write("s.txt", bytes);
    TextFile fast, slow;
    ASSERT_TRUE(fast.Open("s.txt"));
    ASSERT_TRUE(slow.Open("s.txt"));
    std::string seen;
    for (int step = 0; step < 6; ++step) {
      const uint64_t n = rng() % 3 == 0 ? rng() % 5000 : rng() % 40;
      uint64_t expected = 0;
      while (expected < n && !slow.AtEnd()) {
        slow.SkipLine();
        ++expected;
      }
      const uint64_t before = fast.Position();
      ASSERT_EQ(fast.SkipLines(n, [&](std::string_view s) { seen.append(s); }), expected)
          << "round " << round << " step " << step << " n " << n;
      ASSERT_EQ(fast.Position(), slow.Position()) << "round " << round << " step " << step;
      ASSERT_EQ(fast.AtEnd(), slow.AtEnd());
      // What was passed over is exactly the bytes between the two places.
      ASSERT_EQ(seen, bytes.substr(before, fast.Position() - before));
      seen.clear();
      BoundedString<10> a, b;
      fast.ReadLine(a);
      slow.ReadLine(b);
      ASSERT_EQ(a.str(), b.str());
    }
  }
}

// A text file read from a byte range of a larger file, as a member stored
// in an archive is: its lines are those of the range alone, its offsets
// count from the range's start, and a rewind opens the range again.
TEST(TextFileTest, ReadsAByteRangeOfAFileAsItsOwnText) {
  TempDir dir;
  const std::string before = "HEADER\r\n";
  const std::string member = "one\r\ntwo\r\nthree";
  dir.Write("pack.bin", before + member + "\r\nAFTER\r\n");
  std::unique_ptr<FileRangeSource> source = FileRangeSource::Open("pack.bin", before.size(), member.size());
  ASSERT_NE(source, nullptr);
  TextFile f;
  f.Open(std::move(source), "pack.bin");
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::string> lines;
    while (!f.AtEnd()) {
      BoundedString<20> line;
      f.ReadLine(line);
      lines.push_back(line.str());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(f.Position(), member.size());
    f.Seek(5);
    BoundedString<20> line;
    f.ReadLine(line);
    EXPECT_EQ(line.str(), "two");
    f.Rewind();
  }
  EXPECT_EQ(FileRangeSource::Open("."), nullptr) << "a directory is no text";
}

}  // namespace
}  // namespace quire::testing
