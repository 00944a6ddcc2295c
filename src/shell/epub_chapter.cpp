#include "shell/epub_chapter.h"

#include <malloc.h>

#include <memory>
#include <utility>

#include "console/screen.h"
#include "shell/dispatch.h"
#include "text/chapter_source.h"
#include "text/text_file.h"

namespace quire {

namespace {

// Beside the text in ChapterFile, for as long as it is open there.
std::vector<uint16_t> OpenedIndent;

void GiveBackFreedMemory() {
#ifndef __EMSCRIPTEN__
  ::malloc_trim(0);
#endif
}

}  // namespace

WrittenChapter WriteChapter(const epub::ChapterText& text) {
  WrittenChapter written;
  size_t size = 0;
  for (const epub::TextLine& line : text.lines) size += line.text.size() + 2;
  written.bytes.reserve(size);
  written.continuation_indent.reserve(text.lines.size());
  for (const epub::TextLine& line : text.lines) {
    written.bytes += line.text;
    written.bytes += "\r\n";
    written.continuation_indent.push_back(line.indent);
  }
  return written;
}

bool OpenEpubChapter(const epub::EpubBook& book, size_t spine_index, const std::string& book_path,
                     std::string_view fragment, int64_t* place_line, std::string* error) {
  WrittenChapter written;
  {
    epub::ChapterText text;
    // Tables are laid out for the page the viewer shows.
    if (!book.ReadChapter(spine_index, ScreenColumns, text, *error)) return false;
    if (place_line) {
      const auto place = fragment.empty() ? text.fragments.end() : text.fragments.find(fragment);
      *place_line = place == text.fragments.end() ? 1 : static_cast<int64_t>(place->second) + 1;
    }
    // The parse's memory, freed in many small pieces, given back to the
    // system before the text is written out beside the lines, and the
    // lines' after, rather than kept for the rest of the run (the web
    // page's memory only grows).
    GiveBackFreedMemory();
    written = WriteChapter(text);
  }
  GiveBackFreedMemory();
  OpenedIndent = std::move(written.continuation_indent);
  ChapterFile.Open(std::make_unique<MemorySource>(std::move(written.bytes)), book_path);
  return true;
}

const std::vector<uint16_t>& OpenedContinuationIndent() { return OpenedIndent; }

bool ViewEpubChapter(const ChapterView& view, const std::function<void(int64_t top_line)>& keep_place) {
  // The lines are UTF-8 whatever the book's files were written in (the
  // library decoded them): an encoding the reader chose is for the files
  // they read, not for these lines. The page wraps them to the terminal,
  // each line's continuation rows at its indent.
  ChapterView utf8 = view;
  utf8.encoding = EncodingChoice::Utf8;
  utf8.encoding_fixed = true;
  utf8.fits_terminal = true;
  utf8.continuation_indent = &OpenedIndent;
  return ViewOpenChapter(utf8, keep_place);
}

}  // namespace quire
