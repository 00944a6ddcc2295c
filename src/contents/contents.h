// The chapters of a plain text file, found from the headings such texts
// use, so that a long text can be read as a book with a chapter menu.
//
// How it is meant to be used, on opening a text file that is no book:
//
//   auto source = FileRangeSource::Open(path);
//   const Contents contents = FindContents(*source, TextKindFor(path));
//   if (!contents.has_menu()) { ...open the file straight in the viewer... }
//
// The title box shows `title_lines` (none: the file's name); the menu lists
// `entries`, each label indented by its depth; Enter opens entry i as the
// byte range ChapterRange(i) of the same file (a FileRangeSource over it),
// never a copy. When the text carries a distributor's frame (framed()), its
// `header` and `footer` are the last menu entry, "About this file". The
// finder reads the bytes once, in large pieces (on several threads where
// the source allows concurrent reads), and keeps only the lines that may be
// headings: its memory is a few MiB and the entries.
//
// Labels and title lines are the file's own bytes (UTF-8, code page 437 or
// Latin-1 alike), spaces squeezed; the caller decodes them as it shows the
// text. Line numbers count lines as the viewer does, from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/chapter_source.h"

namespace quire {

// Markdown's chapters are its # and ## headings; a plain text's are found
// from the words and numerals that head its chapters.
enum class TextKind : uint8_t { Plain, Markdown };
// Markdown for a name ending in .md or .markdown (in any case).
TextKind TextKindFor(std::string_view file_name);

struct TextRange {
  uint64_t begin = 0;
  uint64_t end = 0;
  bool empty() const { return end <= begin; }
  uint64_t size() const { return empty() ? 0 : end - begin; }
  bool operator==(const TextRange&) const = default;
};

enum class TitleField : uint8_t { Title, Author, Translator, Editor };
struct TitleLine {
  TitleField field = TitleField::Title;
  std::string text;  // the value after "Title:" and the like
  bool operator==(const TitleLine&) const = default;
};

struct ContentsEntry {
  uint64_t offset = 0;  // the first byte of its heading line
  uint64_t line = 0;    // that line's number, from 1
  std::string label;    // the heading, with the title line that follows a bare one
  int depth = 0;        // 1 under an outer division (a chapter in a book, a ## under a #)
  // The text before the first heading: title page, dedication, a printed
  // list of contents. Labelled by its first line of text.
  bool front_matter = false;
  bool operator==(const ContentsEntry&) const = default;
};

struct Contents {
  static constexpr size_t FewestChapters = 3;

  // Title, Author, then Translator or Editor, from a framed text's header.
  std::vector<TitleLine> title_lines;
  TextRange header;                    // before the body: the frame's opening, with its marker line
  TextRange body;                      // the text itself (all of it when there is no frame)
  TextRange footer;                    // after the body, from the closing marker line on
  uint64_t text_end = 0;               // the text ends here: the file's end or its first byte 26
  std::vector<ContentsEntry> entries;  // in file order, the front matter first when there is any
  size_t headings = 0;                 // entries that are headings

  // Fewer than three chapters make no book: the text is read as it is.
  bool has_menu() const { return headings >= FewestChapters; }
  bool framed() const { return !header.empty() || !footer.empty(); }
  // Entry i runs to the next entry's start, the last one to the body's end.
  TextRange ChapterRange(size_t i) const;
  bool operator==(const Contents&) const = default;
};

// How a text is read: in pieces of `piece_bytes`, each recorded on its own
// (by up to `threads` threads where the source allows concurrent reads,
// -1: one a processor, up to 8; else by the caller's thread), reading
// `read_bytes` at a time, and put back together in order by the caller.
// The result never depends on the shape.
struct ScanShape {
  uint64_t piece_bytes = uint64_t{4} << 20;
  // Small: up to eight threads read at once, each into a buffer of this
  // size, and the buffers count in the reader's peak memory.
  size_t read_bytes = size_t{16} << 10;
  int threads = -1;
};

Contents FindContents(ChapterSource& source, TextKind kind, const ScanShape& shape = {});
Contents FindContents(std::string_view bytes, TextKind kind);

}  // namespace quire
