// Printing: after a confirmation box, every line of the chapter file (its
// first 255 characters, or all of it for the fitted page, which shows all
// of it) goes to the printer followed by CR LF: a code page 437 chapter's
// bytes as they are, a decoded chapter's characters in UTF-8.
// Internal to viewer/: no other folder includes it.
#pragma once

namespace quire {

// Leaves CurrentKey holding the upper-cased answer, the screen's text rows
// as they were and the key help on the status row.
void PrintChapter(bool whole_lines = false);

}  // namespace quire
