#include "shell/chapter_menu.h"

#include <algorithm>

#include "shell/book_config.h"
#include "shell/dispatch.h"
#include "shell/startup.h"
#include "toolkit/boxes.h"
#include "toolkit/fitted_menus.h"
#include "toolkit/menus.h"
#include "toolkit/screen_stack.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"

namespace quire {

void RunEntryMenu(int entries) {
  if (entries <= 14) {
    MenuOneColumn(38 - MessageWidth / 2, 9);
  } else if (entries <= 26) {
    MenuTwoColumns(37 - MessageWidth, 9);
  } else if (entries <= 39) {
    MenuThreeColumns(35 - (3 * MessageWidth) / 2, 9);
  } else {
    // Three columns hold 39 entries in 13 rows; 45 need 15, so the menu starts a row higher.
    MenuThreeColumns(35 - (3 * MessageWidth) / 2, 8);
  }
}

void ShowTitleBox() {
  ClearFullScreen();
  CenterMessages = true;
  MeasureMessage();
  ShowMessage(38 - MessageWidth / 2, 2);
}

void ChooseEntry(int entries, bool centred, const std::function<void()>& write_entries) {
  // A terminal made smaller than 80 x 25 while the menu waits gets the
  // fitted menu at once, from the caller.
  const ResizesReported reported;
  do {
    CenterMessages = centred;
    EmptyMessageLines();
    write_entries();
    MeasureMessage();
    RunEntryMenu(entries);
  } while (CurrentKey != KeyEnter && CurrentKey != KeyEsc && !MenuResized);
  // The last entry is QUIT.
  if (CurrentKey == KeyEnter && MenuChoice == entries) {
    CloseSound();
    ShutDown();
  }
}

namespace {

MenuPage PageAt(size_t first, size_t total) {
  const bool paged = total > MenuPageItems;
  const size_t per_page = paged ? MenuPageItems - 1 : MenuPageItems;
  MenuPage page;
  page.first = first;
  page.shown = std::min(per_page, total - first);
  page.more = paged;
  return page;
}

}  // namespace

PagedMenu::PagedMenu(size_t total, const char* more_label)
    : total_(total), more_label_(more_label), page_(PageAt(0, total)) {}

void PagedMenu::ShowItem(size_t item) {
  const size_t per_page = page_.more ? MenuPageItems - 1 : MenuPageItems;
  page_ = PageAt(item - item % per_page, total_);
  choice_ = static_cast<int16_t>(item - page_.first + 1);
}

std::optional<std::optional<size_t>> PagedMenu::ChooseFitted(
    const std::function<void()>& write_title, const std::function<void(size_t item, int line)>& write_item) {
  BarPaper = StartScheme().bar_paper;
  BarInk = StartScheme().bar_ink;
  // The items and QUIT after them.
  FittedMenu menu(total_ + 1, more_label_, false);
  const auto on_page = static_cast<size_t>(std::max<int>(choice_, 1));
  menu.set_bar(on_page <= page_.shown ? page_.first + on_page - 1 : total_);
  const FittedEnd end = menu.Choose(write_title, [&](size_t item, int line) {
    if (item < total_) {
      write_item(item, line);
    } else {
      MessageLines[line].Assign("QUIT");
    }
  });
  if (menu.bar() < total_) ShowItem(menu.bar());
  if (end == FittedEnd::Resized) return std::nullopt;
  if (end == FittedEnd::Escaped) return std::optional<size_t>();
  if (menu.bar() == total_) {
    CloseSound();
    ShutDown();
  }
  return std::optional<size_t>(menu.bar());
}

std::optional<size_t> PagedMenu::Choose(const std::function<void()>& write_title,
                                        const std::function<void(size_t item, int line)>& write_item) {
  for (;;) {
    if (FitMenuScreen()) {
      if (const std::optional<std::optional<size_t>> chosen = ChooseFitted(write_title, write_item)) return *chosen;
      continue;
    }
    BarPaper = StartScheme().bar_paper;
    BarInk = StartScheme().bar_ink;
    write_title();
    ShowTitleBox();
    const int entries = page_.entries();
    MenuChoice = choice_;
    ChooseEntry(entries, false, [&] {
      for (size_t i = 0; i < page_.shown; ++i) write_item(page_.first + i, static_cast<int>(i) + 1);
      if (page_.more) MessageLines[entries - 1].Assign(more_label_);
      MessageLines[entries].Assign("QUIT");
    });
    if (CurrentKey == KeyEsc) return std::nullopt;
    choice_ = MenuChoice;
    PopScreen();
    if (MenuResized || MenuChoice > entries) continue;  // shown again at the new size; a blank cell
    if (page_.more && MenuChoice == entries - 1) {
      const size_t next = page_.first + page_.shown;
      page_ = PageAt(next < total_ ? next : 0, total_);
      choice_ = 1;
      continue;
    }
    return page_.first + static_cast<size_t>(MenuChoice) - 1;
  }
}

namespace {

// The chapter menu on a screen fitted to a terminal smaller than 80 x 25.
// After a change of the terminal's size it returns, for the next showing to
// fit the new size (or to be the 80 x 25 screen again).
void FittedChapterMenu() {
  FittedMenu menu(static_cast<size_t>(EntryCount), "MORE CHAPTERS", CenterEntries);
  menu.set_bar(static_cast<size_t>(std::max(1, static_cast<int>(MenuChoice)) - 1));
  const FittedEnd end = menu.Choose(
      [] {
        for (int i = 1; i <= 3; ++i) MessageLines[i] = Titles[i];
      },
      [](size_t entry, int line) { MessageLines[line] = MenuEntries[entry + 1]; });
  MenuChoice = static_cast<int16_t>(menu.bar() + 1);
  if (end == FittedEnd::Escaped) return;
  CurrentKey = NoKey;
  if (end == FittedEnd::Resized) return;
  // The last entry is QUIT.
  if (MenuChoice == EntryCount) {
    CloseSound();
    ShutDown();
  }
  ChapterIndex = MenuChoice;
  OpenChapter();
}

}  // namespace

void ChapterMenu() {
  if (FitMenuScreen()) {
    FittedChapterMenu();
    return;
  }
  for (int i = 1; i <= 3; ++i) MessageLines[i] = Titles[i];
  ShowTitleBox();
  ChooseEntry(EntryCount, CenterEntries, [] {
    for (int i = 1; i <= EntryCount; ++i) MessageLines[i] = MenuEntries[i];
  });

  if (CurrentKey == KeyEsc) return;
  ChapterIndex = MenuChoice;
  PopScreen();
  // Resized: shown again, fitted or not, by the next call.
  if (!MenuResized && MenuChoice <= EntryCount) OpenChapter();
}

}  // namespace quire
