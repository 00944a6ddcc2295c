// The rows of a text found from the bytes around a place: forward and back
// they are the rows the wrap rules give line by line, whatever the line
// ends, the line lengths (a line longer than the reading pieces included)
// and the place a walk starts from; line numbers and line starts agree.
#include "viewer/text_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quire {
namespace {

struct ModelRow {
  uint64_t start;
  std::string shown;
};

// A long line's rows start afresh at the first character from every
// multiple of this in the file on that lies at least half of it past the
// line's start.
constexpr size_t Restart = 256 * 1024;

// Rows line by line, lines ended by CR, LF or CR LF, each line wrapped a
// stretch between restarts at a time.
std::vector<ModelRow> Model(const std::string& text, const WrapRules& rules) {
  std::vector<ModelRow> rows;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    for (size_t from = start; from < end || from == start;) {
      size_t restart = (from / Restart + 1) * Restart;
      while (restart < text.size() && (static_cast<unsigned char>(text[restart]) & 0xC0) == 0x80) ++restart;
      // Only a restart at least half the distance past where the line or
      // the stretch before it began.
      if (restart - from < Restart / 2) restart = (restart / Restart + 1) * Restart;
      while (restart < text.size() && (static_cast<unsigned char>(text[restart]) & 0xC0) == 0x80) ++restart;
      const size_t stretch_end = std::min(end, restart);
      const std::string_view line(text.data() + from, stretch_end - from);
      for (size_t at = 0;;) {
        const Row row = NextRow(line, at, rules);
        rows.push_back({from + row.begin, std::string(line.substr(row.begin, row.shown_end - row.begin))});
        if (row.end >= line.size()) break;
        at = row.end;
      }
      from = stretch_end;
      if (from == start) break;
    }
    start = end + (end < text.size() && text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return rows;
}

// Texts of every kind of line end and length, one line past the 256 KiB a
// read takes, so that a CR LF pair and a row fall across reads.
std::string RandomText(unsigned seed) {
  std::mt19937 random(seed);
  const char* const words[] = {
      "a",         "word", "\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0", "\xE6\x97\xA5\xE6\x9C\xAC", "long-winded",
      "e\xCC\x81", "\t"};
  const char* const ends[] = {"\n", "\r\n", "\r"};
  std::string text;
  for (int line = 0; line < 300; ++line) {
    const int length = line == 150 ? 60000 : static_cast<int>(random() % 40);
    for (int w = 0; w < length; ++w) text += std::string(words[random() % 7]) + (random() % 4 ? " " : "");
    text += ends[random() % 3];
  }
  return text;
}

TEST(TextRowsTest, WalksForwardAndBackAreTheModelsRows) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    const std::string text = RandomText(seed);
    ASSERT_GT(text.size(), 256u * 1024);
    const WrapRules rules{static_cast<int>(20 + seed * 13), TextLayout{}};
    const std::vector<ModelRow> model = Model(text, rules);
    MemorySource source(text);
    TextRows rows(source, text.size(), rules);
    RowPlace place;
    for (size_t k = 0; k < model.size(); ++k) {
      ASSERT_EQ(place.row, model[k].start) << "row " << k;
      const TextRows::Shown shown = rows.RowAt(place);
      EXPECT_EQ(shown.text, model[k].shown) << "row " << k;
      EXPECT_EQ(shown.last, k + 1 == model.size());
      place = shown.next;
    }
    // Back from the end, row by row, to the first.
    TextRows fresh(source, text.size(), rules);
    place = fresh.PlaceOf(text.size());
    for (size_t k = model.size(); k-- > 0;) {
      ASSERT_EQ(place.row, model[k].start) << "row " << k;
      place = fresh.Previous(place);
    }
    EXPECT_EQ(fresh.LastPageTop(24).row, model[model.size() - 24].start);
    // Any byte's row.
    for (size_t k = 0; k < model.size(); k += 7) {
      const uint64_t end = k + 1 < model.size() ? model[k + 1].start : text.size();
      EXPECT_EQ(fresh.PlaceOf((model[k].start + end) / 2).row, model[k].start);
    }
  }
}

// The line starts of `text`, and the numbers of its lines both ways, as
// its line ends give them.
void ExpectLineStartsAndNumbers(const std::string& text) {
  MemorySource source(text);
  TextRows rows(source, text.size(), WrapRules{80, TextLayout{}});
  const std::vector<uint64_t> starts = rows.LineStarts();
  // A CR that ends an empty line's predecessor and the LF of the empty line
  // after it are one CR LF: the lines as the rule counts them.
  std::vector<uint64_t> expected = {0};
  for (size_t at = text.find_first_of("\r\n"); at != std::string::npos; at = text.find_first_of("\r\n", at)) {
    at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    if (at < text.size()) expected.push_back(at);
  }
  ASSERT_EQ(starts, expected);
  // Every line of a short text, some two hundred of a long one.
  const size_t step = std::max<size_t>(1, starts.size() / 200);
  for (size_t n = 0; n < starts.size(); n += step) {
    EXPECT_EQ(rows.LineNumberOf(starts[n]), static_cast<int64_t>(n + 1)) << n;
    EXPECT_EQ(rows.LineNumbered(static_cast<int64_t>(n + 1)), starts[n]) << n;
  }
  // Past the last line: the last line's start.
  EXPECT_EQ(rows.LineNumbered(static_cast<int64_t>(starts.size()) + 1000), starts.back());
}

// Lines ended by a CR LF split between two reads (of 256 KiB), by a CR
// that ends the text, and by LFs alone.
std::vector<std::string> LineEndTexts() {
  const size_t read = 256 * 1024;
  std::string split(read - 1, 'x');
  split += "\r\nnext\rlast\r";
  std::string lf_only;
  for (int i = 0; i < 40000; ++i) lf_only += "line " + std::to_string(i) + "\n";
  return {RandomText(9), split, lf_only, "\r", "\n\n", "one"};
}

TEST(TextRowsTest, LineNumbersAndLineStartsAgree) {
  for (const std::string& text : LineEndTexts()) {
    SCOPED_TRACE(text.size());
    ExpectLineStartsAndNumbers(text);
  }
}

}  // namespace
}  // namespace quire
