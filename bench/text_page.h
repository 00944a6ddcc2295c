// Text files of long lines for the fitted page (`pty_bench --text-shape`):
// a script's words as paragraphs of 200 to 1,500 characters on one LF line
// each, or the whole text on one line; and the check that a screen shows a
// page of such a file. Wrapped rows carry no line number to follow, so a page
// is told by its text: every row, trimmed, is the file's next bytes after
// the blanks and line ends between them, whatever the wrap rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script_text.h"
#include "vt_screen.h"

namespace quire::bench {

enum class TextShape { Lines, Paragraphs, OneLine };

// "lines", "paragraphs" or "one-line"; false for anything else.
bool ParseTextShape(std::string_view name, TextShape* shape);
std::string_view TextShapeName(TextShape shape);

// An ASCII word written once at the middle of the text, for a search that
// takes the page there.
constexpr std::string_view MiddleWord = "zzmiddlezz";

struct ShapedText {
  uint64_t bytes = 0;
  uint64_t lines = 0;
  uint64_t rare_offset = 0;    // the script's rare word, at about 90 %
  uint64_t middle_offset = 0;  // MiddleWord, at about 50 %
};

// Writes `path` of about `size` bytes unless the one there was written for
// the same script, shape and size (noted beside it in PATH.info). False with
// a reason in *error on failure.
bool EnsureShapedText(const std::string& path, Script script, TextShape shape, uint64_t size, ShapedText* info,
                      std::string* error);

// Row `row` of the screen in UTF-8, without the blanks around it.
std::string RowText(const VtScreen& screen, int row);

// Where the page that rows 1..rows show starts in `file`, its first row
// starting in [lo, hi); -1 when the rows are not such a page. *end gets the
// byte after its last row; *starts each row's first byte and, last, that of
// the row after the page (the blanks before it passed).
int64_t FindPage(const VtScreen& screen, int rows, std::string_view file, uint64_t lo, uint64_t hi,
                 uint64_t* end = nullptr, std::vector<uint64_t>* starts = nullptr);

// Whether only blanks and line ends follow byte `from`.
bool OnlyBlanksFrom(std::string_view file, uint64_t from);

}  // namespace quire::bench
