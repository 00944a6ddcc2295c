// A book's menu on a screen fitted to a terminal smaller than 80 x 25: the
// title box and the entries in the columns that fit (three, two, one),
// entries cut with an ellipsis, or a page of them at a time in one column
// with a MORE entry, in the menus' own frame, bar and colours. A change of
// the terminal's size while it waits ends a showing, for the caller to lay
// the screen out again.
#pragma once

#include <cstddef>
#include <functional>

namespace quire {

// Terminals from this size up get a fitted screen where smaller than
// 80 x 25; below it they show the 80 x 25 screen (and say it does not fit).
constexpr int SmallestFittedColumns = 40;
constexpr int SmallestFittedRows = 12;

// Whether the terminal is smaller than 80 x 25 but not than 40 x 12: a
// book's screens are then fitted to it.
bool TerminalWantsFittedScreen();

// The screen for a menu about to be shown: the terminal's size when it is
// smaller than 80 x 25 but not than 40 x 12 (true), else the 80 x 25 screen,
// left as it is when it is that already (false).
bool FitMenuScreen();

// Puts entry `entry` (0-based) in MessageLines[line].
using EntryWriter = std::function<void(size_t entry, int line)>;

// How a showing of a fitted menu ended.
enum class FittedEnd { Chosen, Escaped, Resized };

// A menu of `entries` entries, the last one QUIT; past what the screen
// holds, pages of them with a `more_label` entry that turns to the next
// page (after the last page, the first), QUIT on every page.
class FittedMenu {
 public:
  // Entries centred on the widest when `centred`.
  FittedMenu(size_t entries, const char* more_label, bool centred)
      : entries_(entries), more_label_(more_label), centred_(centred) {}
  // On the fitted screen: the title box (its lines put in MessageLines by
  // `write_title`) over the entries (entry `entry` put in
  // MessageLines[line] by `write_entry`) until Enter on an entry, Esc, or
  // a change of the terminal's size. A blank cell, another key and MORE
  // show the menu again. The screen is as it was before on return.
  FittedEnd Choose(const std::function<void()>& write_title, const EntryWriter& write_entry);
  // The entry under the bar, 0-based; after Chosen, the one chosen.
  size_t bar() const { return bar_; }
  void set_bar(size_t entry) {
    bar_ = entry < entries_ ? entry : 0;
    more_bar_ = false;
  }

 private:
  enum class Shown { Chosen, Escaped, Resized, Again };
  Shown ShowOnce(const std::function<void()>& write_title, const EntryWriter& write_entry);
  // The entries in MessageLines, measured (and centred when `centred_`).
  void WriteEntries(const EntryWriter& write_entry) const;
  Shown ShowPage(const EntryWriter& write_entry, int title_bottom);
  size_t entries_;
  const char* more_label_;
  bool centred_;
  size_t bar_ = 0;         // an entry, or past them a blank cell
  bool more_bar_ = false;  // the bar on MORE, when paged
  size_t page_first_ = 0;  // the first entry of the page shown, when paged
};

}  // namespace quire
