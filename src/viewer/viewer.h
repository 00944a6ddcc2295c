// The full-screen chapter viewer: rows 1..24 show one page of the line
// window, row 25 the status row; one key at a time moves the page, changes
// the colours or starts a command.
#pragma once

#include "text/text_encoding.h"

namespace quire {

// How chapters are read when the reader chose no encoding: a book's
// chapters are code page 437; a single text file is read as Auto.
extern EncodingChoice DefaultEncoding;

// Shows the chapter that ChapterFile is open on until the reader leaves,
// its characters decoded as the reader or the book asks.
// Before: LineBuffer reserved, ShowWhileLoading 1, CurrentKey not 27.
// After: ChapterFile closed, CurrentKey NoKey (Esc) or 81 (Q).
void ViewChapter();

// The encoding the reader chose (or, on auto, the one the chapter's start
// shows) set on ChapterFile freshly opened on a chapter.
void ReadChapterInItsEncoding();

// Called after every pass of the key loop when set; for tests that check the
// window between commands.
extern void (*ViewerPassHook)();

}  // namespace quire
