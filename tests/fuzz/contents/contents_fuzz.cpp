// The chapter finder over any text. Input: one byte for the kind of text
// (plain or Markdown), two for the size of the pieces the text is cut
// into, two for the size of each read, then the text's bytes.
//
// Properties: the text ends at its first 26 or its end; the header, body
// and footer follow one another from the text's start to its end; the
// entries start on lines of the text, as the viewer's own reader finds them
// in a single text file, with their line numbers, inside the body, in
// order, and their ranges meet end to end up to the body's end; the text
// read in pieces gives what it gives read whole.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "book/line_feed_text.h"
#include "contents/contents.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "text/text_file.h"

namespace {

using quire::Contents;
using quire::fuzz::Choices;

// Where each line starts as the viewer reads the text as a single text
// file: its own line reading over the source that makes a lone LF a line end.
std::vector<uint64_t> LineStarts(const std::string& text) {
  quire::TextFile file;
  file.Open(quire::LineFeedText(std::make_unique<quire::fuzz::MemorySource>(text)), "in memory");
  std::vector<uint64_t> starts;
  while (!file.AtEnd()) {
    starts.push_back(file.Position());
    file.SkipLine();
  }
  return starts;
}

void CheckShape(const Contents& c, const std::string& text) {
  const size_t stop = text.find('\x1a');
  const uint64_t text_end = stop == std::string_view::npos ? text.size() : stop;
  FUZZ_CHECK(c.text_end == text_end, "text ends at %llu, not %llu", static_cast<unsigned long long>(c.text_end),
             static_cast<unsigned long long>(text_end));
  FUZZ_CHECK(c.header.empty() ? c.body.begin == 0 || c.body.begin == c.header.end : c.header.begin == 0,
             "header [%llu, %llu) before a body from %llu", static_cast<unsigned long long>(c.header.begin),
             static_cast<unsigned long long>(c.header.end), static_cast<unsigned long long>(c.body.begin));
  FUZZ_CHECK(c.header.empty() == (c.body.begin == 0), "a body from %llu without a header",
             static_cast<unsigned long long>(c.body.begin));
  FUZZ_CHECK(c.body.begin <= c.body.end && c.body.end <= text_end, "body [%llu, %llu) outside the text",
             static_cast<unsigned long long>(c.body.begin), static_cast<unsigned long long>(c.body.end));
  FUZZ_CHECK(c.footer.empty() ? c.body.end == text_end || c.footer.begin == c.body.end
                              : c.footer.begin == c.body.end && c.footer.end == text_end,
             "footer [%llu, %llu) after a body to %llu", static_cast<unsigned long long>(c.footer.begin),
             static_cast<unsigned long long>(c.footer.end), static_cast<unsigned long long>(c.body.end));
  FUZZ_CHECK(c.title_lines.size() <= 3 && (c.title_lines.empty() || !c.header.empty()),
             "%zu title lines without a header", c.title_lines.size());

  const std::vector<uint64_t> starts = LineStarts(text);
  size_t fronts = 0;
  size_t at_line = 0;
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const quire::ContentsEntry& e = c.entries[i];
    fronts += e.front_matter ? 1 : 0;
    FUZZ_CHECK(!e.front_matter || i == 0, "front matter as entry %zu", i);
    FUZZ_CHECK(e.offset >= c.body.begin && e.offset < c.body.end, "entry %zu at %llu outside the body", i,
               static_cast<unsigned long long>(e.offset));
    FUZZ_CHECK(i == 0 || e.offset > c.entries[i - 1].offset, "entry %zu out of order", i);
    FUZZ_CHECK(e.depth == 0 || e.depth == 1, "entry %zu at depth %d", i, e.depth);
    const quire::TextRange range = c.ChapterRange(i);
    FUZZ_CHECK(range.begin == e.offset && !range.empty(), "entry %zu's range is empty", i);
    FUZZ_CHECK(range.end == (i + 1 < c.entries.size() ? c.entries[i + 1].offset : c.body.end),
               "entry %zu's range does not meet the next", i);
    while (at_line < starts.size() && starts[at_line] < e.offset) ++at_line;
    FUZZ_CHECK(at_line < starts.size() && starts[at_line] == e.offset, "entry %zu at %llu starts no line", i,
               static_cast<unsigned long long>(e.offset));
    FUZZ_CHECK(e.line == at_line + 1, "entry %zu on line %llu, not %zu", i, static_cast<unsigned long long>(e.line),
               at_line + 1);
  }
  FUZZ_CHECK(c.headings + fronts == c.entries.size(), "%zu headings among %zu entries", c.headings, c.entries.size());
  FUZZ_CHECK(c.has_menu() == (c.headings >= 3), "a menu for %zu headings", c.headings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Choices choices(data, size);
  const quire::TextKind kind = choices.Byte() & 1 ? quire::TextKind::Markdown : quire::TextKind::Plain;
  const uint64_t piece = 1 + choices.Below(512);
  const size_t read = 1 + choices.Below(300);
  const std::string text(choices.Rest());

  const Contents whole = quire::FindContents(text, kind);
  CheckShape(whole, text);
  quire::fuzz::MemorySource source(text);
  const Contents pieces = quire::FindContents(source, kind, {piece, read, 0});
  FUZZ_CHECK(pieces == whole, "read in pieces of %llu bytes (reads of %zu), %zu entries instead of %zu",
             static_cast<unsigned long long>(piece), read, pieces.entries.size(), whole.entries.size());
  return 0;
}
