// What the line window knows about the chapter file beyond its slots: the
// byte offsets of window starts already seen (file lines 1, 301, 601, ...,
// fewer of them kept as the chapter grows long, in a fixed amount of
// memory), so that a slide back seeks near its line instead of rescanning
// from the first line, and the file's identity, so that a changed file is
// never read at an offset taken from its old contents.
// Internal to viewer/: no other folder includes it.
#pragma once

#include <cstdint>

namespace quire {

// ChapterFile has just been rewound onto the file at its path. The offsets
// known so far stay only when that file is the one indexed and unchanged;
// false when they were dropped because it is not.
bool IndexRewound();
// Notes the offset of file line `line` when that line is a window start.
void IndexRecord(int64_t line, uint64_t offset);
// The nearest known window start at or before file line `line`, its line
// and offset, when the file at the chapter's path is still the one
// indexed, unchanged in size and time.
bool IndexNearest(int64_t line, int64_t& start_line, uint64_t& offset);
// Forgets everything; the next rewind starts a new index.
void IndexClear();

// True when the file now at the chapter's path ends before `offset`: it was
// cut, or replaced by a shorter one, under a reading that had got that far.
// Never so for a file left unchanged.
bool ChapterEndsBefore(uint64_t offset);

// Walks forward (End, search) read no further than this byte offset: the
// chapter's size now, while ChapterFile still reads the file at its path.
// A file that grows while a walk reads it cannot keep the walk going for
// ever; a file left unchanged is never cut short by it.
uint64_t ChapterReadLimit();

}  // namespace quire
