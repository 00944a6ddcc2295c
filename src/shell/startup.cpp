#include "shell/startup.h"

#include <exception>

#include "console/backend.h"
#include "console/screen.h"
#include "shell/book_config.h"
#include "shell/chapter_menu.h"
#include "shell/dispatch.h"
#include "shell/resume.h"
#include "system/printer.h"
#include "toolkit/preferences.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"

namespace quire {

std::optional<std::string> PrinterSetting;

void ShutDown() {
  SetInk(15);
  SetPaper(0);
  SetRegion(1, 1, 80, 25);
  ClearRegion();
  PresentScreen();
  throw ProgramEnd{0};
}

void StartUp() {
  ConsoleReset();
  if (Preferences.secure) {
    PrinterChannel.TurnOff("Printing is off in secure mode.");
  } else {
    PrinterChannel.Open(PrinterSetting ? PrinterSetting->c_str() : nullptr);
  }
  ToolkitInit();
  BoxPaper = StartScheme().box_paper;
  TextPaper = StartScheme().text_paper;
  MenuChoice = 1;
  CurrentKey = NoKey;
}

void ReadBook() {
  LoadBookConfig();
  // Needs the loaded menu, as it looks the remembered chapter up there before setting MenuChoice.
  ResumeAtStart();
  OpenSound();
  // CurrentKey must not be KeyEsc on entry, or the menu is never shown.
  while (CurrentKey != KeyEsc) {
    BarPaper = StartScheme().bar_paper;
    BarInk = StartScheme().bar_ink;
    ShowWhileLoading = 1;
    ChapterMenu();
  }
  CloseSound();
}

void RunBook() {
  StartUp();
  ReadBook();
  ShutDown();
}

void RunTextFile(const std::string& path) {
  StartUp();
  // A text file has no configuration to ask for sound: its cues play only
  // when the reader turned them on, and the sound card is never opened
  // otherwise. The viewer's T still turns them on for the rest of the run.
  SoundOn = Preferences.cues;
  ViewTextFile(path);
  ShutDown();
}

bool RunBookToEnd(int* exit_code, std::string* internal_error, const std::function<void()>& run) {
  try {
    run();
  } catch (const ProgramEnd& end) {
    *exit_code = end.exit_code;
  } catch (const std::exception& e) {
    *internal_error = e.what();
    return false;
  }
  return true;
}

}  // namespace quire
