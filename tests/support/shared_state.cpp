/*
 * Puts the program's global variables back to fixed starting values, so one test does not inherit
 * what an earlier one left. ResetSharedState runs three helpers in turn: console and toolkit, then
 * viewer, then book and shell. The variables are listed by hand, so a new global keeps its old
 * value between tests until it is added here.
 */
#include "support/shared_state.h"

#include "book/book.h"
#include "console/backend.h"
#include "console/screen.h"
#include "shell/book_config.h"
#include "shell/dispatch.h"
#include "shell/program_permission.h"
#include "shell/startup.h"
#include "state/reading_state.h"
#include "system/printer.h"
#include "text/text_file.h"
#include "toolkit/boxes.h"
#include "toolkit/mouse.h"
#include "toolkit/preferences.h"
#include "toolkit/state.h"
#include "viewer/autoscroll.h"
#include "viewer/current_view.h"
#include "viewer/line_window.h"
#include "viewer/page_place.h"
#include "viewer/viewer.h"

namespace quire::testing {
namespace {

void ResetConsoleAndToolkit() {
  BreakRequested = 0;
  EndSignal = 0;
  MouseX = MouseY = 0;
  LeftButtonDown = RightButtonDown = false;
  ButtonsGivenUp = 0;
  // The preferences first: the start-up colours depend on them.
  Preferences = ReaderPreferences();
  ConsoleReset();
  ToolkitInit();
  // Set after the two calls above, so these values stand whatever those calls leave in them.
  BoxPaper = DefaultScheme.box_paper;
  TextPaper = DefaultScheme.text_paper;
  MenuChoice = 1;
  CurrentKey = NoKey;
  BoxLeft = BoxTop = 0;
  MessageCount = 1;
  MessageWidth = 0;
  InputText.Clear();
  PrinterChannel.Open("");
  PrinterChannel.RunCommandsIn("");
}

void ResetViewer() {
  ChapterFile.Close();
  ReleaseLineBuffer();
  BottomLine = 0;
  LastLine = 0;
  BufferEndLine = 0;
  HasEarlierText = 0;
  HasLaterText = 0;
  ShowWhileLoading = 1;
  WalkSlidesUnread = true;
  ScrollDelay = 0;
  ShownTopLine = 1;
  // A hook left set could call into objects that ended with the test that installed it.
  ViewerPassHook = nullptr;
  CurrentView() = ChapterView();
}

void ResetBookAndShell() {
  ActiveBook = nullptr;
  ReadingState = nullptr;
  BookKey.clear();
  StateProblem.clear();
  ForgetAllowedBooks();
  for (BoundedString<76>& title : Titles) title.Clear();
  CenterEntries = false;
  for (BoundedString<76>& entry : MenuEntries) entry.Clear();
  for (BoundedString<12>& file : ChapterFiles) file.Clear();
  // The slots above are emptied too, so reading one beyond the count finds no stale text.
  EntryCount = 0;
  ChapterIndex = 1;
  PrinterSetting.reset();
}

}  // namespace

void ResetSharedState() {
  ResetConsoleAndToolkit();
  ResetViewer();
  ResetBookAndShell();
}

}  // namespace quire::testing
