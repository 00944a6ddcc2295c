#include "shell/chapter_menu.h"

#include "shell/book_config.h"
#include "shell/dispatch.h"
#include "shell/startup.h"
#include "toolkit/boxes.h"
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
  do {
    CenterMessages = centred;
    EmptyMessageLines();
    write_entries();
    MeasureMessage();
    RunEntryMenu(entries);
  } while (CurrentKey != KeyEnter && CurrentKey != KeyEsc);
  // The last entry is QUIT.
  if (CurrentKey == KeyEnter && MenuChoice == entries) {
    CloseSound();
    ShutDown();
  }
}

void ChapterMenu() {
  for (int i = 1; i <= 3; ++i) MessageLines[i] = Titles[i];
  ShowTitleBox();
  ChooseEntry(EntryCount, CenterEntries, [] {
    for (int i = 1; i <= EntryCount; ++i) MessageLines[i] = MenuEntries[i];
  });

  if (CurrentKey == KeyEsc) return;
  ChapterIndex = MenuChoice;
  PopScreen();
  if (MenuChoice <= EntryCount) OpenChapter();
}

}  // namespace quire
