#include "toolkit/fitted_menus.h"

#include <algorithm>
#include <vector>

#include "console/backend.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "toolkit/box_frame.h"
#include "toolkit/boxes.h"
#include "toolkit/fitted_boxes.h"
#include "toolkit/input.h"
#include "toolkit/menus.h"
#include "toolkit/screen_stack.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"

namespace quire {

namespace {

// The entries one menu of the 80 x 25 screen holds, QUIT among them.
constexpr int MostUnpagedEntries = MessageLineCount - 1;

// Where the menu's box stands and what it holds: `rows` entries a column,
// each `width` cells.
struct Layout {
  int columns = 1;
  int rows = 1;
  int width = 1;
  int left = 1;
  int top = 1;
  int cells() const { return columns * rows; }
};

void TerminalSize(int* columns, int* rows) {
  *columns = ScreenColumns;
  *rows = ScreenRows;
  if (ActiveBackend != nullptr) ActiveBackend->TerminalSize(columns, rows);
}

bool TerminalChanged() {
  int columns = 0;
  int rows = 0;
  TerminalSize(&columns, &rows);
  return columns != ScreenWidth() || rows != ScreenHeight();
}

int InnerWidth(int columns, int width) { return columns * width + 3 * (columns - 1); }

// Centred across the screen as the 80 x 25 menus are; at their row where
// the screen has room below it, else just below the title box's shadow.
void Place(Layout* layout, int usual_top, int tight_top) {
  layout->left = std::max(1, ScreenWidth() / 2 - 2 - InnerWidth(layout->columns, layout->width) / 2);
  const bool usual_fits = usual_top >= tight_top && usual_top + layout->rows + 2 <= ScreenHeight();
  layout->top = usual_fits ? usual_top : tight_top;
}

int MostMenuRows(int title_bottom) { return std::max(1, ScreenHeight() - (title_bottom + 2) - 2); }

// `entries` entries `width` wide in the columns that fit: the number that
// the 80 x 25 screen gives them first, then more, then fewer; several
// columns only with every entry whole, one with entries cut to the screen.
bool FitColumns(int entries, int width, int title_bottom, Layout* layout) {
  const int own = entries <= 14 ? 1 : entries <= 26 ? 2 : 3;
  std::vector<int> tries;
  for (int c = own; c <= 3; ++c) tries.push_back(c);
  for (int c = own - 1; c >= 1; --c) tries.push_back(c);
  for (const int columns : tries) {
    const int rows = (entries + columns - 1) / columns;
    if (rows > MostMenuRows(title_bottom)) continue;
    if (columns > 1 && InnerWidth(columns, width) + 5 > ScreenWidth()) continue;
    layout->columns = columns;
    layout->rows = rows;
    layout->width = std::min(width, MostBoxTextColumns());
    Place(layout, entries > 39 ? 8 : 9, title_bottom + 2);
    return true;
  }
  return false;
}

// Entry `choice` (1-based, column by column) with or without the bar: the
// entry's width and two blanks from one column left of its text.
void DrawEntry(const Layout& layout, int choice, int ink, int paper) {
  SetInk(ink);
  SetPaper(paper);
  const int column = (choice - 1) / layout.rows;
  const int bar_left = BoxLeft + 1 + column * (layout.width + 3);
  const int row = BoxTop + choice - column * layout.rows;
  PlaceCursor(bar_left, row);
  for (int i = 0; i < layout.width + 2; ++i) PutChar(' ');
  PlaceCursor(bar_left + 1, row);
  PutFitted(MessageLines[choice].view(), layout.width, MessageUtf8[choice]);
}

void DrawMenu(const Layout& layout) {
  OpenBox(layout.left, layout.top, InnerWidth(layout.columns, layout.width), layout.rows);
  SetInk(FrameInk);
  SetPaper(BoxPaper);
  for (int d = 1; d < layout.columns; ++d) {
    const int column = BoxLeft + d * (layout.width + 3);
    PlaceCursor(column, BoxTop);
    PutChar(209);
    for (int r = 1; r <= layout.rows; ++r) {
      PlaceCursor(column, BoxTop + r);
      PutChar(179);
    }
    PlaceCursor(column, BoxTop + layout.rows + 1);
    PutChar(207);
  }
  for (int i = 1; i <= layout.cells(); ++i) DrawEntry(layout, i, BoxInk, BoxPaper);
}

// Moves MenuChoice by one movement code; false for a code that is none.
bool Move(const Layout& layout, KeyCode key) {
  const int rows = layout.rows;
  switch (key) {
    case NavRight:
      if (MenuChoice <= (layout.columns - 1) * rows) MenuChoice = static_cast<int16_t>(MenuChoice + rows);
      break;
    case NavLeft:
      if (MenuChoice > rows && layout.columns > 1) MenuChoice = static_cast<int16_t>(MenuChoice - rows);
      break;
    case NavDown:
      ++MenuChoice;
      break;
    case NavUp:
      --MenuChoice;
      break;
    default:
      return false;
  }
  if (MenuChoice > layout.cells()) MenuChoice = 1;
  if (MenuChoice < 1) MenuChoice = static_cast<int16_t>(layout.cells());
  return true;
}

// The menu's keys, as the 80 x 25 menus take them, until one that moves
// nothing: in CurrentKey (Enter and Esc for the mouse's buttons too).
// False when it was the terminal's change of size.
bool RunMenu(const Layout& layout) {
  if (MenuChoice < 1 || MenuChoice > layout.cells()) MenuChoice = 1;
  for (;;) {
    DrawEntry(layout, MenuChoice, BarInk, BarPaper);
    const int bar_column = (MenuChoice - 1) / layout.rows;
    CursorFollows(BoxLeft + 2 + bar_column * (layout.width + 3), BoxTop + MenuChoice - bar_column * layout.rows);
    HideCursor();
    KeyCode key = UpperAscii(ReadInput());
    const bool extended = key == 0;
    if (extended) key = TakeKey();
    DrawEntry(layout, MenuChoice, BoxInk, BoxPaper);
    if (extended && key == ScanResize) return false;
    // One column moves no way sideways: the mouse's sideways push is silent.
    if (layout.columns > 1 || extended || (key != NavRight && key != NavLeft)) ClickSound();
    if (extended) key = MenuMovement(key);
    if (key == NavAccept) key = KeyEnter;
    if (key == NavCancel) key = KeyEsc;
    CurrentKey = key;
    if (!Move(layout, key)) return true;
  }
}

// Below this many rows the title box stands on the first row and leaves
// out its blank last lines, for the menu to have rows.
constexpr int RoomyRows = 16;

int TitleRow() { return ScreenHeight() >= RoomyRows ? 2 : 1; }

void LeaveOutBlankTitleLines() {
  if (ScreenHeight() >= RoomyRows) return;
  int last = MessageLineCount;
  while (last > 1 && MessageLines[last].view().find_first_not_of(' ') == std::string_view::npos) {
    MessageLines[last].Clear();
    MessageUtf8[last].clear();
    --last;
  }
}

// Where a page of entries below the whole title box would hold fewer than
// this many, the box keeps only its first line that is not blank, for the
// menu to have rows.
constexpr int FewestEntriesAPage = 3;

// Only the first line of the title box that is not blank, as its line 1.
void KeepFirstTitleLine() {
  int first = 1;
  while (first < MessageLineCount && MessageLines[first].view().find_first_not_of(' ') == std::string_view::npos) {
    ++first;
  }
  if (first > 1) {
    MessageLines[1] = MessageLines[first];
    MessageUtf8[1] = MessageUtf8[first];
  }
  for (int i = 2; i <= MessageLineCount; ++i) {
    MessageLines[i].Clear();
    MessageUtf8[i].clear();
  }
}

// The title box's lines as `write_title` puts them, on this screen.
void WriteTitle(const std::function<void()>& write_title, bool first_line_only) {
  EmptyMessageLines();
  write_title();
  LeaveOutBlankTitleLines();
  if (first_line_only) KeepFirstTitleLine();
  CenterMessages = true;
  MeasureMessage();
}

int TitleLines(const std::function<void()>& write_title) {
  WriteTitle(write_title, false);
  return MessageCount;
}

void ShowTitle(const std::function<void()>& write_title, int row, bool first_line_only) {
  WriteTitle(write_title, first_line_only);
  ShowCutMessage(row);
}

}  // namespace

bool TerminalWantsFittedScreen() {
  int columns = 0;
  int rows = 0;
  TerminalSize(&columns, &rows);
  const bool smaller = columns < ScreenColumns || rows < ScreenRows;
  return smaller && columns >= SmallestFittedColumns && rows >= SmallestFittedRows;
}

bool FitMenuScreen() {
  if (TerminalWantsFittedScreen()) {
    int columns = 0;
    int rows = 0;
    TerminalSize(&columns, &rows);
    if (columns != ScreenWidth() || rows != ScreenHeight()) SetScreenSize(columns, rows);
    return true;
  }
  if (ScreenWidth() != ScreenColumns || ScreenHeight() != ScreenRows) SetScreenSize(ScreenColumns, ScreenRows);
  return false;
}

FittedEnd FittedMenu::Choose(const std::function<void()>& write_title, const EntryWriter& write_entry) {
  const ResizesReported reported;
  for (;;) {
    ClearFullScreen();
    const Shown shown = ShowOnce(write_title, write_entry);
    PopScreen();  // the title box
    if (shown == Shown::Resized || TerminalChanged()) return FittedEnd::Resized;
    if (shown == Shown::Escaped) return FittedEnd::Escaped;
    if (shown == Shown::Chosen) return FittedEnd::Chosen;
  }
}

// The title box, then the entries in columns below it where they fit (the
// title box a row higher where that makes them fit), else a page of them.
FittedMenu::Shown FittedMenu::ShowOnce(const std::function<void()>& write_title, const EntryWriter& write_entry) {
  const int title_lines = TitleLines(write_title);
  const int entries = static_cast<int>(entries_);
  int title_row = TitleRow();
  Layout layout;
  bool fits = false;
  if (entries <= MostUnpagedEntries) {
    WriteEntries(write_entry);
    fits = FitColumns(entries, MessageWidth, title_row + title_lines + 1, &layout);
    if (!fits && title_row > 1) {
      title_row = 1;
      fits = FitColumns(entries, MessageWidth, title_row + title_lines + 1, &layout);
    }
  }
  const bool title_cut = !fits && title_lines > 1 && MostMenuRows(title_row + title_lines + 1) - 2 < FewestEntriesAPage;
  ShowTitle(write_title, title_row, title_cut);
  const int title_bottom = title_row + (title_cut ? 1 : title_lines) + 1;
  if (!fits) return ShowPage(write_entry, title_bottom);
  WriteEntries(write_entry);
  MenuChoice = static_cast<int16_t>(bar_ + 1);
  DrawMenu(layout);
  const bool same_size = RunMenu(layout);
  PopScreen();  // the menu
  if (!same_size) return Shown::Resized;
  bar_ = static_cast<size_t>(MenuChoice - 1);
  if (CurrentKey == KeyEsc) return Shown::Escaped;
  return CurrentKey == KeyEnter && MenuChoice <= entries ? Shown::Chosen : Shown::Again;
}

void FittedMenu::WriteEntries(const EntryWriter& write_entry) const {
  EmptyMessageLines();
  for (size_t i = 0; i < entries_; ++i) write_entry(i, static_cast<int>(i) + 1);
  CenterMessages = centred_;
  MeasureMessage();
}

// A page of the entries before QUIT, then MORE and QUIT, in one column of
// as many rows as the screen has below the title box.
FittedMenu::Shown FittedMenu::ShowPage(const EntryWriter& write_entry, int title_bottom) {
  EmptyMessageLines();
  const size_t items = entries_ - 1;
  const auto per_page = static_cast<size_t>(std::max(1, MostMenuRows(title_bottom) - 2));
  if (bar_ < items) page_first_ = bar_;
  if (page_first_ >= items) page_first_ = 0;
  page_first_ -= page_first_ % per_page;
  const size_t shown = std::min(per_page, items - page_first_);
  for (size_t i = 0; i < shown; ++i) write_entry(page_first_ + i, static_cast<int>(i) + 1);
  const int more = static_cast<int>(shown) + 1;
  MessageLines[more].Assign(more_label_);
  write_entry(entries_ - 1, more + 1);
  CenterMessages = centred_;
  MeasureMessage();
  Layout layout;
  layout.rows = more + 1;
  layout.width = std::min<int>(MessageWidth, MostBoxTextColumns());
  Place(&layout, 9, title_bottom + 2);
  int choice = more + 1;
  if (more_bar_) choice = more;
  if (!more_bar_ && bar_ < items) choice = static_cast<int>(bar_ - page_first_) + 1;
  MenuChoice = static_cast<int16_t>(choice);
  DrawMenu(layout);
  const bool same_size = RunMenu(layout);
  PopScreen();  // the menu
  more_bar_ = MenuChoice == more;
  // On MORE, the bar's entry stays the one that keeps this page.
  if (MenuChoice < more) bar_ = page_first_ + static_cast<size_t>(MenuChoice - 1);
  if (MenuChoice > more) bar_ = entries_ - 1;
  if (!same_size) return Shown::Resized;
  if (CurrentKey == KeyEsc) return Shown::Escaped;
  if (CurrentKey != KeyEnter) return Shown::Again;
  if (!more_bar_) return Shown::Chosen;
  // MORE: the next page, after the last one the first, the bar on its top.
  page_first_ = page_first_ + shown < items ? page_first_ + shown : 0;
  bar_ = page_first_;
  more_bar_ = false;
  return Shown::Again;
}

}  // namespace quire
