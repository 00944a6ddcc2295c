// The EPUB readers over any bytes. Input: one byte that picks the reader
// (a chapter at some width, or a whole book in memory), then the bytes. For
// a book, the bytes are cut at each 0xFF into the container, the package,
// the navigation document, the NCX, the encryption list and a chapter.
//
// Properties: a chapter's lines are valid UTF-8 with no control character,
// each led by its indent in spaces (or an item's bullet) and none ending in a space, the first
// never blank; every fragment names a line; a damaged chapter says so on
// its last line; reading the same bytes twice gives the same text. A book
// that opens has a spine whose items are in its manifest, and contents
// whose entries have labels, depths from 0, and spine indices in range.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "epub/epub.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using namespace quire::epub;

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The columns before the indent hold spaces, but for a list item's bullet
// or number on its first line.
bool LedByIndent(const TextLine& line) {
  std::string lead = line.text;
  for (size_t at; (at = lead.find("\xE2\x80\xA2")) != std::string::npos;) lead.replace(at, 3, "-");
  return lead.substr(0, line.indent).find_first_not_of(" 0123456789.-") == std::string::npos;
}

void CheckChapter(const ChapterText& text) {
  for (size_t n = 0; n < text.lines.size(); ++n) {
    const TextLine& line = text.lines[n];
    FUZZ_CHECK(ValidUtf8(line.text), "line %zu is not UTF-8", n);
    for (const char c : line.text) {
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "line %zu holds control byte %d", n, c);
    }
    FUZZ_CHECK(LedByIndent(line), "line %zu is not led by its indent of %u: \"%s\"", n, line.indent, line.text.c_str());
    FUZZ_CHECK(line.text.empty() || line.text.back() != ' ', "line %zu ends in a space: \"%s\"", n, line.text.c_str());
  }
  FUZZ_CHECK(text.lines.empty() || !text.lines.front().text.empty(), "the first line is blank");
  for (const auto& [id, line] : text.fragments) {
    FUZZ_CHECK(line < text.lines.size() || (line == 0 && text.lines.empty()), "id \"%s\" on line %zu of %zu",
               id.c_str(), line, text.lines.size());
  }
  if (text.damaged) {
    FUZZ_CHECK(!text.lines.empty() && text.lines.back().text == DamagedLine, "a damaged chapter does not say so");
  }
}

class PiecesFiles final : public EpubFiles {
 public:
  explicit PiecesFiles(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
  bool Read(std::string_view name, std::string& bytes, std::string& error) override {
    static const char* const Names[] = {"META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml",
                                        "OEBPS/toc.ncx", "META-INF/encryption.xml"};
    for (size_t i = 0; i < std::size(Names); ++i) {
      if (name == Names[i]) return Give(i, bytes, error);
    }
    return Give(std::size(Names), bytes, error);  // any other member is the chapter
  }

 private:
  bool Give(size_t i, std::string& bytes, std::string& error) {
    if (i >= pieces_.size()) {
      error = "missing";
      return false;
    }
    bytes = pieces_[i];
    return true;
  }
  std::vector<std::string> pieces_;
};

void CheckBook(std::string_view bytes) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at <= bytes.size()) {
    size_t end = bytes.find('\xFF', at);
    if (end == std::string_view::npos) end = bytes.size();
    pieces.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  std::string error;
  const auto book = EpubBook::Open(std::make_unique<PiecesFiles>(std::move(pieces)), error);
  if (!book) {
    FUZZ_CHECK(!error.empty(), "a book refused without a reason");
    return;
  }
  const Package& p = book->package();
  FUZZ_CHECK(!p.spine.empty(), "a book opened with no spine");
  for (const SpineItem& item : p.spine)
    FUZZ_CHECK(item.manifest < p.manifest.size(), "a spine item beyond the manifest");
  for (const ContentsEntry& e : p.contents) {
    FUZZ_CHECK(!e.label.empty(), "a contents entry without a label");
    FUZZ_CHECK(e.depth >= 0, "a contents entry at depth %d", e.depth);
    FUZZ_CHECK(e.spine_index == NoSpineItem || e.spine_index < p.spine.size(), "a contents entry beyond the spine");
  }
  ChapterText text;
  if (book->ReadChapter(0, 80, text, error)) CheckChapter(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Choices in(data, size);
  const uint8_t pick = in.Byte();
  const std::string_view bytes = in.Rest();
  if (pick & 1) {
    CheckBook(bytes);
    return 0;
  }
  const size_t width = 10 + pick % 100;
  const ChapterText text = ChapterToText(bytes, width, "OEBPS/ch.xhtml");
  CheckChapter(text);
  const ChapterText again = ChapterToText(bytes, width, "OEBPS/ch.xhtml");
  FUZZ_CHECK(again.lines == text.lines && again.fragments == text.fragments, "the same bytes read differently");
  return 0;
}
