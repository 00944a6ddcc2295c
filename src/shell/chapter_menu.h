// The book's main screen: the title box and the menu of its entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace quire {

// Returns with CurrentKey 27 after Esc, otherwise after a chapter was shown
// or run or a blank cell was chosen; ends the program on QUIT. On a
// terminal smaller than 80 x 25 (from 40 x 12) the screen is fitted to it
// (toolkit/fitted_menus.h), and a resize returns too, for the next showing
// to fit the new size.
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

// Items one page of a menu shows: the menu holds 45 entries with QUIT, and
// a menu of more items gives one of them to a "MORE ..." entry that turns
// to the next page (after the last page, the first).
constexpr size_t MenuPageItems = 44;

struct MenuPage {
  size_t first = 0;   // index of its first item
  size_t shown = 0;   // items on it
  bool more = false;  // a "MORE ..." entry after them
  int entries() const { return static_cast<int>(shown) + (more ? 1 : 0) + 1; }
};

// A menu of `total` items shown a page at a time, the bar on `choice`.
class PagedMenu {
 public:
  PagedMenu(size_t total, const char* more_label);
  // The page that holds `item`, the bar on it.
  void ShowItem(size_t item);
  // The title box (its lines put in MessageLines by `write_title`) over
  // the page's entries (item `item` put in MessageLines[line] by
  // `write_item`) until an item is chosen: its index; nothing after Esc.
  // MORE turns the page and a blank cell shows the menu again; QUIT ends
  // the program. On a terminal smaller than 80 x 25 the menu fits it
  // (toolkit/fitted_menus.h), laid out again when it is resized.
  std::optional<size_t> Choose(const std::function<void()>& write_title,
                               const std::function<void(size_t item, int line)>& write_item);
  const MenuPage& page() const { return page_; }

 private:
  // Choose on a screen fitted to a terminal smaller than 80 x 25: what
  // Choose returns, or nothing after a change of the terminal's size.
  std::optional<std::optional<size_t>> ChooseFitted(const std::function<void()>& write_title,
                                                    const std::function<void(size_t item, int line)>& write_item);
  size_t total_;
  const char* more_label_;
  MenuPage page_;
  int16_t choice_ = 1;
};

}  // namespace quire
