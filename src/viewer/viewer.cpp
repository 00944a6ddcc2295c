#include "viewer/viewer.h"

#include <algorithm>

#include "console/backend.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "text/text_file.h"
#include "toolkit/fitted_menus.h"
#include "toolkit/input.h"
#include "toolkit/menus.h"
#include "toolkit/preferences.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/autoscroll.h"
#include "viewer/bookmarks.h"
#include "viewer/colour_keys.h"
#include "viewer/current_view.h"
#include "viewer/help.h"
#include "viewer/line_window.h"
#include "viewer/page.h"
#include "viewer/page_place.h"
#include "viewer/printing.h"
#include "viewer/search.h"
#include "viewer/status_row.h"
#include "viewer/text_view.h"
#include "viewer/walks.h"

namespace quire {

void (*ViewerPassHook)() = nullptr;

namespace {

ChapterView current_view;

KeyCode NextKeyUpper() { return UpperAscii(TakeKey()); }

// The close's result is not examined: nothing of it stays pending.
void CloseChapter() { ChapterFile.Close(); }

// The second key of the two-key commands; one that matches none of them
// stays in CurrentKey for the tests that follow.
void CtrlKPrefix() {
  FlushInput();
  CurrentKey = NextKeyUpper();
  if (CurrentKey == KeyCtrlX || CurrentKey == 'X') CurrentKey = KeyEsc;
}

void CtrlQPrefix() {
  FlushInput();
  CurrentKey = NextKeyUpper();
  if (CurrentKey == KeyCtrlR || CurrentKey == 'R') CurrentKey = ScanHome;
  if (CurrentKey == KeyCtrlC || CurrentKey == 'C') CurrentKey = ScanEnd;
  if (CurrentKey == KeyCtrlF || CurrentKey == 'F') SearchCommand();
}

// The keys without a character code, by scan code: help and the colours.
void ScanCodeTests() {
  if (CurrentKey == ScanF1) ShowHelp();
  else if (ColourKey(CurrentKey)) ShowStatusLine();
}

// Letter and control-key tests, in order; each sees CurrentKey as the tests
// before it left it. False when Q leaves the viewer.
// The scan code of an extended key read with the key, for LetterTests
// (0 for none: it then reads it itself).
KeyCode held_scan = 0;

bool LetterTests() {
  if (CurrentKey == 'P') {
    PrintChapter();
    CurrentKey = NoKey;
  }
  if (CurrentKey == 'S') SearchCommand();
  if (Preferences.bookmarks && (CurrentKey == 'M' || CurrentKey == 'B')) {
    if (CurrentKey == 'M') {
      MarkPage(PageTopLine());
    } else {
      if (const std::optional<int64_t> top = BookmarkMenu()) GoToLine(*top);
      ShowStatusLine();
    }
    CurrentKey = NoKey;
  }
  if (CurrentKey == 'Q') return false;
  if (CurrentKey == 'T') SoundOn = !SoundOn;
  if (CurrentKey == KeyCtrlE) CurrentKey = ScanUp;
  if (CurrentKey == KeyCtrlX) CurrentKey = ScanDown;
  if (CurrentKey == KeyCtrlR) CurrentKey = ScanPgUp;
  if (CurrentKey == KeyCtrlK) CtrlKPrefix();
  if (CurrentKey == KeyCtrlQ) CtrlQPrefix();
  if (CurrentKey == 0) {
    CurrentKey = held_scan != 0 ? held_scan : TakeKey();
    held_scan = 0;
    ScanCodeTests();
  }
  return true;
}

void MovementTests() {
  if (CurrentKey == ScanUp && BottomLine > PageLines) --BottomLine;
  if (CurrentKey == ScanDown && BottomLine < LastLine) ++BottomLine;
  if (CurrentKey == ScanPgDn) {
    if (BottomLine + (PageLines - 1) > LastLine) {
      BottomLine = LastLine;
    } else {
      BottomLine = static_cast<int16_t>(BottomLine + (PageLines - 1));
    }
  }
  if (CurrentKey == ScanPgUp) {
    if (BottomLine > 2 * PageLines - 1) {
      BottomLine = static_cast<int16_t>(BottomLine - (PageLines - 1));
    } else {
      BottomLine = PageLines;
    }
  }
  if (CurrentKey == ScanHome) {
    LoadFromStart();
    BottomLine = PageLines;
  }
  if (CurrentKey == ScanEnd) EndWalk();
  if (CurrentKey >= '1' && CurrentKey <= '9') AutoScroll();
  if (CurrentKey == 'J') ShowHelp();
}

// The slides at the end of a pass. A key drained by either is what the
// loop's test sees next: an Esc typed during a slide ends the viewer.
void SlideChecks() {
  if (BottomLine > ForwardMark) {
    ShowLoadingLine();
    PageForward();
    ShowStatusLine();
  }
  if (BottomLine <= PageLines) {
    ShowLoadingLine();
    PageBack();
    ShowStatusLine();
  }
}

// The next key of the loop, upper-cased, and whether the terminal's size
// changed instead (silently: no key, no click). Resizes are heard only
// while the loop waits here; the boxes and screens it opens leave them to
// the terminal, as ever.
bool NextViewerKey() {
  const ResizesReported reported;
  CurrentKey = NextKeyUpper();
  if (CurrentKey != 0) return true;
  held_scan = TakeKey();
  if (held_scan != ScanResize) return true;
  held_scan = 0;
  return false;
}

// The terminal made smaller than 80 x 25 (but not than 40 x 12) while the
// chapter is read: it is read on from the line at the page's top on the
// page that fits the terminal, as a chapter opened there is.
void GoOnOnFittedPage() {
  ChapterView view = current_view;
  view.fits_terminal = true;
  view.open_at_top_line = PageTopLine();
  ViewText(view, false);
}

// The key loop, one command a pass, until Esc or Q; false when the chapter
// went on on the fitted page, which closed it and its sound.
bool ViewerLoop() {
  FoundSound();
  DrawPage();
  while (CurrentKey != KeyEsc) {
    FlushInput();
    if (TerminalWantsFittedScreen()) {
      GoOnOnFittedPage();
      return false;
    }
    // A resize to another size of 80 x 25 or more: the same page, which
    // the terminal is sent whole again at the next wait.
    if (!NextViewerKey()) continue;
    ClickSound();
    if (!LetterTests()) {
      CloseChapter();
      return true;
    }
    WrapColours();
    SetInk(TextInk);
    SetPaper(TextPaper);
    MovementTests();
    DrawPage();
    SlideChecks();
    if (ViewerPassHook) ViewerPassHook();
  }
  FlushInput();
  CloseChapter();
  return true;
}

// The reader's choice of encoding, unless the view's text has its own.
EncodingChoice ChoiceFor(const ChapterView& view) {
  return view.encoding_fixed ? view.encoding : Preferences.encoding.value_or(view.encoding);
}

// UTF-8 puts any character in its cells, and so is read on the fitted
// page, as a view that asks for it is; Latin-1 keeps the line window's
// glyphs.
bool OnFittedPage(const ChapterView& view) {
  ChapterSource* source = ChapterFile.source();
  if (ActiveBackend == nullptr || source == nullptr) return false;
  const TextEncoding encoding = ChosenEncoding(ChoiceFor(view), *source);
  return encoding == TextEncoding::Utf8 || (view.fits_terminal && encoding == TextEncoding::Cp437);
}

}  // namespace

ChapterView& CurrentView() { return current_view; }

void EndWalk() {
  ShowLoadingLine();
  WalkForward(nullptr, [] { return BottomLine >= LastLine; });
  ShowStatusLine();
}

void ReadChapterInItsEncoding() {
  if (ChapterSource* source = ChapterFile.source()) {
    ChapterFile.SetEncoding(ChosenEncoding(ChoiceFor(current_view), *source));
  }
}

void ViewChapter(const ChapterView& view) {
  if (OnFittedPage(view)) {
    ViewText(view);
    return;
  }
  current_view = view;
  ShownTopLine = 1;
  ReadChapterInItsEncoding();
  LoadFromStart();
  BottomLine = static_cast<int16_t>(LastLine > PageLines - 1 ? PageLines : LastLine);
  if (current_view.open_at_top_line > 1) WalkToPage(current_view.open_at_top_line);
  // On the page it opens on: from here the page shown is the reader's place.
  current_view.open_at_top_line = 1;
  if (ViewerLoop()) CloseSound();
}

int64_t ViewedTopLine() { return current_view.open_at_top_line > 1 ? current_view.open_at_top_line : ShownTopLine; }

}  // namespace quire
