// The book's main screen: the title box and the menu of its entries.
#pragma once

#include <functional>

namespace quire {

// Returns with CurrentKey 27 after Esc, otherwise after a chapter was shown
// or run or a blank cell was chosen; ends the program on QUIT.
void ChapterMenu();

// A cleared screen with MessageLines (as the caller wrote them) centred in
// the title box near its top: the chapter menu's and the shelf's.
void ShowTitleBox();

// The entry menu, shown again until it ends on Enter or Esc: before each
// showing, `write_entries` puts the entries in MessageLines from line 1,
// every line centred when `centred`. Enter on the last entry, QUIT, plays
// the closing sweep and ends the program.
void ChooseEntry(int entries, bool centred, const std::function<void()>& write_entries);

// The menu of MessageLines 1..entries in the form and place that the number
// of entries selects (one, two or three columns below a title box).
void RunEntryMenu(int entries);

}  // namespace quire
