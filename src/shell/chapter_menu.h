// The book's main screen: the title box and the menu of its entries.
#pragma once

namespace quire {

// Returns with CurrentKey 27 after Esc, otherwise after a chapter was shown
// or run or a blank cell was chosen; ends the program on QUIT.
void ChapterMenu();

// The menu of MessageLines 1..entries in the form and place that the number
// of entries selects (one, two or three columns below a title box).
void RunEntryMenu(int entries);

}  // namespace quire
