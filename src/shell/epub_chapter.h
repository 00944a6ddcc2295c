// One chapter of an EPUB book on its way to the viewer: the library's lines
// written out as a text the viewer reads (UTF-8 lines, each ended by CR
// LF), with what the lines know that a text cannot say kept beside it.
// Everything that turns a chapter's lines into what the viewer shows is
// said here and only here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "epub/epub.h"
#include "viewer/viewer.h"

namespace quire {

struct WrittenChapter {
  std::string bytes;  // each line's text, then CR LF
  // The column each line's continuation rows start at, by line number from
  // 1 (index 0 is line 1): a paragraph's 0, a block quote's 4, a list item's
  // the width of its bullet or number.
  std::vector<uint16_t> continuation_indent;
};

WrittenChapter WriteChapter(const epub::ChapterText& text);

// Spine item `spine_index` read and opened in ChapterFile (`book_path`
// naming the archive that holds it); *place_line, when asked for, is the
// line of the place `fragment` names in it, from 1 (1 when it has no such
// place or none is named). The library's lines are let go once written.
// False, with the reason in *error, when its member cannot be read.
bool OpenEpubChapter(const epub::EpubBook& book, size_t spine_index, const std::string& book_path,
                     std::string_view fragment, int64_t* place_line, std::string* error);

// The continuation indents of the chapter OpenEpubChapter opened last.
const std::vector<uint16_t>& OpenedContinuationIndent();

// The chapter OpenEpubChapter opened, in the viewer until the reader leaves
// it; false when it could not be shown whole (ViewOpenChapter's answer).
bool ViewEpubChapter(const ChapterView& view, const std::function<void(int64_t top_line)>& keep_place);

}  // namespace quire
