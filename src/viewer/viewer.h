// The full-screen chapter viewer: rows 1..24 show one page of the line
// window, row 25 the status row; one key at a time moves the page, changes
// the colours or starts a command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/text_encoding.h"

namespace quire {

// What the viewer's own commands know of one chapter view and the book
// around it, as the shell asks for it.
struct ChapterView {
  // The menu entry viewed; a search that goes on through the book moves it.
  int entry = 0;
  // The book's menu entries, QUIT the last; 0 for a chapter on its own,
  // which a search never leaves.
  int entry_count = 0;
  // The page the view opens on, as the file line at its top; 1 is the
  // chapter's first page.
  int64_t open_at_top_line = 1;
  // The chapter as the bookmarks know it: its file name as the book gives it.
  std::string bookmark_chapter;
  // How the chapter is read when the reader chose no encoding: a book's
  // chapters are code page 437; a single text file is read as Auto.
  EncodingChoice encoding = EncodingChoice::Cp437;
  // The text's encoding is known, whatever the reader chose for files (an
  // e-book's chapter the reader itself turned into UTF-8).
  bool encoding_fixed = false;
  // The page fits the terminal and wraps its lines, any character in its
  // cells: a text file's or an e-book's chapter, never a book's.
  bool fits_terminal = false;
  // On the fitted page, the column each line's continuation rows start at,
  // by file line from 1 (index 0 is line 1): a list item's text under its
  // first word, a block quote's inside its margin. Null: every row starts
  // at the left edge. Kept by the caller while the view lasts.
  const std::vector<uint16_t>* continuation_indent = nullptr;
  // For a search that goes on through the book: opens the chapter of
  // another entry in ChapterFile and gives that chapter's bookmark name;
  // nothing for a program or a chapter that cannot be opened.
  std::optional<std::string> (*open_entry)(int entry) = nullptr;
};

// Shows the chapter that ChapterFile is open on until the reader leaves,
// its characters decoded as the reader or the view asks. The view is kept
// for the commands while it lasts.
// Before: LineBuffer reserved, ShowWhileLoading 1, CurrentKey not 27.
// After: ChapterFile closed, CurrentKey NoKey (Esc) or 81 (Q).
void ViewChapter(const ChapterView& view);

// The file line at the top of the page the view shows, or of the page it
// opens on while it is still on its way there: where the chapter reopens
// after a view cut short.
int64_t ViewedTopLine();

// The encoding the reader chose (or, on auto, the one the chapter's start
// shows) set on ChapterFile freshly opened on a chapter.
void ReadChapterInItsEncoding();

// Called after every pass of the key loop when set; for tests that check the
// window between commands.
extern void (*ViewerPassHook)();

}  // namespace quire
