// The view of a decoded text: a page as large as the terminal, its lines
// wrapped to the reading width, any character in its cells. The keys are the
// chapter viewer's.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/backend.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "text/text_file.h"
#include "toolkit/fitted_menus.h"
#include "toolkit/input.h"
#include "toolkit/preferences.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/autoscroll.h"
#include "viewer/bookmarks.h"
#include "viewer/colour_keys.h"
#include "viewer/current_view.h"
#include "viewer/help.h"
#include "viewer/page_place.h"
#include "viewer/printing.h"
#include "viewer/status_row.h"
#include "viewer/text_rows.h"
#include "viewer/text_view.h"
#include "viewer/viewer.h"

namespace quire {

namespace {

constexpr std::string_view ShortKeyHelp = " [F1] Help  [S] Search  [Esc] Quit";

TextPage page;

bool FitsTerminal(int columns, int rows) { return columns >= SmallestFittedColumns && rows >= SmallestFittedRows; }

// The screen a page gets: as large as the terminal, or the smallest, which
// the terminal then says it needs, when the terminal is too small.
void FittedSize(int* columns, int* rows) {
  ActiveBackend->TerminalSize(columns, rows);
  if (!FitsTerminal(*columns, *rows)) {
    *columns = SmallestFittedColumns;
    *rows = SmallestFittedRows;
  }
}

// The screen fitted, the page as wide as the reading width allows, centred.
void FitScreen() {
  int columns = 0;
  int rows = 0;
  FittedSize(&columns, &rows);
  SetScreenSize(columns, rows);
  page.width = std::min(ScreenWidth(), std::max(1, ReadingWidth()));
  page.left = (ScreenWidth() - page.width) / 2 + 1;
  page.text_rows = ScreenHeight() - 1;
  page.last_top.reset();
  if (page.rows) page.rows->SetRules(WrapRules{page.width, page.layout});
}

// After a resize the page is laid out anew, the row that held the top's
// first byte at the top; a resize a box or a prompt took as a key of its
// own is found here, between commands.
void Refit() {
  FitScreen();
  page.top = page.rows->PlaceOf(page.top.row);
}

void RefitIfResized() {
  int columns = 0;
  int rows = 0;
  FittedSize(&columns, &rows);
  if (std::min(columns, MaxScreenColumns) != ScreenWidth() || std::min(rows, MaxScreenRows) != ScreenHeight()) Refit();
}

void DrawStatus() {
  const int bottom = ScreenHeight();
  SetRegion(1, bottom, ScreenWidth(), bottom);
  SetInk(BarInk);
  SetPaper(BarPaper);
  ClearRegion();
  if (ScreenWidth() >= ScreenColumns) {
    PlaceCursor(page.left, 1);
    PutText(KeyHelpText);
  } else {
    PutText(ShortKeyHelp.substr(0, static_cast<size_t>(ScreenWidth())));
  }
  SetRegion(1, 1, ScreenWidth(), page.text_rows);
  SetInk(TextInk);
  SetPaper(TextPaper);
  HideCursor();
}

// Moves the page's top down by `rows` rows, never past the last page.
void MoveDown(int rows) {
  if (!page.last_top) page.last_top = page.rows->LastPageTop(page.text_rows);
  for (int k = 0; k < rows && page.top.row < page.last_top->row; ++k) page.top = page.rows->Next(page.top);
}

void MoveUp(int rows) {
  for (int k = 0; k < rows; ++k) page.top = page.rows->Previous(page.top);
}

void AutoScrollText() {
  while (IsSpeedDigit(CurrentKey)) {
    ScrollDelay = TickOfDigit(CurrentKey);
    CurrentKey = NoKey;
    while (CurrentKey == NoKey) {
      MoveDown(1);
      ClickSound();
      DrawTextPage();
      for (int tick = 0; tick < TicksPerLine && !KeyWaiting(); ++tick) Pause(ScrollDelay);
      if (KeyWaiting()) {
        CurrentKey = UpperAscii(TakeKey());
        if (CurrentKey == 0) CurrentKey = UpperAscii(TakeKey());
        // A resize goes on scrolling on the page laid out anew.
        if (CurrentKey == ScanResize) {
          Refit();
          CurrentKey = NoKey;
        }
      }
    }
  }
  CurrentKey = NoKey;
}

// The help page on the 80 x 25 screen where the terminal has room for it.
void HelpOnPage() {
  int columns = 0;
  int rows = 0;
  ActiveBackend->TerminalSize(&columns, &rows);
  if (columns >= ScreenColumns && rows >= ScreenRows) {
    SetScreenSize(ScreenColumns, ScreenRows);
    ShowHelp();
  } else {
    ShowFittedHelp();
  }
  FitScreen();
}

// The page whose top is file line `line`'s first row.
void GoToTextLine(int64_t line) {
  const uint64_t start = page.rows->LineNumbered(line);
  page.top = {start, start};
  if (!page.last_top) page.last_top = page.rows->LastPageTop(page.text_rows);
  if (page.top.row > page.last_top->row) page.top = *page.last_top;
}

void Bookmarks(KeyCode key) {
  if (key == 'M') {
    MarkPage(TextTopLine());
  } else if (const std::optional<int64_t> line = BookmarkMenu()) {
    GoToTextLine(*line);
  }
}

// Each line's continuation indent, found by the line's start.
void SetIndents(const std::vector<uint16_t>& by_line) {
  const std::vector<uint64_t> starts = page.rows->LineStarts();
  std::vector<std::pair<uint64_t, uint16_t>> indents;
  for (size_t k = 0; k < starts.size() && k < by_line.size(); ++k) {
    if (by_line[k] > 0) indents.emplace_back(starts[k], by_line[k]);
  }
  page.rows->SetIndents(std::move(indents));
}

void PrintText() {
  PrintChapter(true);
  CurrentKey = NoKey;
}

// The keys with a scan code of their own.
void ScanCommand(KeyCode scan) {
  switch (scan) {
    case ScanUp:
      MoveUp(1);
      break;
    case ScanDown:
      MoveDown(1);
      break;
    case ScanPgUp:
      MoveUp(page.text_rows - 1);
      break;
    case ScanPgDn:
      MoveDown(page.text_rows - 1);
      break;
    case ScanHome:
      page.top = {};
      break;
    case ScanEnd:
      if (!page.last_top) page.last_top = page.rows->LastPageTop(page.text_rows);
      page.top = *page.last_top;
      break;
    case ScanF1:
      HelpOnPage();
      break;
    case ScanResize:
      Refit();
      break;
    default:
      ColourKey(scan);
      break;
  }
}

// Letters whose codes are the movement keys' scan codes move as those keys
// do, as they always have in the viewer: H a line back, I a page back, G
// home, O the end (P prints and Q quits first, but after Ctrl+K or Ctrl+Q
// they are a line and a page on).
bool MovementCode(KeyCode key) {
  return key == ScanUp || key == ScanDown || key == ScanPgUp || key == ScanPgDn || key == ScanHome || key == ScanEnd;
}

// The second key of Ctrl+K and Ctrl+Q: Esc for Ctrl+K X, Home, End and the
// search for Ctrl+Q R, C and F, else the key as it came.
KeyCode PrefixedKey(KeyCode prefix) {
  FlushInput();
  const KeyCode key = UpperAscii(TakeKey());
  if (prefix == KeyCtrlK) return key == KeyCtrlX || key == 'X' ? KeyEsc : key;
  if (key == KeyCtrlR || key == 'R') return ScanHome;
  if (key == KeyCtrlC || key == 'C') return ScanEnd;
  if (key == KeyCtrlF || key == 'F') return 'S';
  return key;
}

// What a prefixed key does: it moves, searches, shows the help or scrolls.
bool PrefixedCommand(KeyCode prefix) {
  const KeyCode meant = PrefixedKey(prefix);
  if (meant == KeyEsc) return false;
  if (meant == 'S') SearchText();
  if (meant == 'J') HelpOnPage();
  if (MovementCode(meant)) ScanCommand(meant);
  if (IsSpeedDigit(meant)) {
    CurrentKey = meant;
    AutoScrollText();
  }
  return true;
}

// One key's command; false when the key leaves the view.
bool Command(KeyCode key) {
  if (key == KeyCtrlK || key == KeyCtrlQ) return PrefixedCommand(key);
  switch (key) {
    case KeyEsc:
      return false;
    case 'Q':
      CurrentKey = 'Q';
      return false;
    case 0:
      ScanCommand(TakeKey());
      break;
    case KeyCtrlE:
      MoveUp(1);
      break;
    case KeyCtrlX:
      MoveDown(1);
      break;
    case KeyCtrlR:
      MoveUp(page.text_rows - 1);
      break;
    case 'S':
      SearchText();
      break;
    case 'P':
      PrintText();
      break;
    case 'T':
      SoundOn = !SoundOn;
      break;
    case 'J':
      HelpOnPage();
      break;
    case 'M':
    case 'B':
      if (Preferences.bookmarks) Bookmarks(key);
      break;
    default:
      if (IsSpeedDigit(key)) {
        CurrentKey = key;
        AutoScrollText();
      }
      if (MovementCode(key)) ScanCommand(key);
      break;
  }
  return true;
}

// The page's place for the reading state; counting the lines before it
// takes a pass over them, made only when the place is kept.
void KeepTopLine() { ShownTopLine = Preferences.resume ? TextTopLine() : 1; }

// Back to the 80 x 25 screen of the menus; one of that size already is
// left as it stands, as the chapter viewer leaves its page.
void LeaveFittedScreen() {
  ActiveBackend->ReportResizes(false);
  if (ScreenWidth() != ScreenColumns || ScreenHeight() != ScreenRows) SetScreenSize(ScreenColumns, ScreenRows);
  page.rows.reset();
}

void TextLoop(bool opening) {
  if (opening) FoundSound();
  DrawTextPage();
  DrawStatus();
  while (true) {
    FlushInput();
    CurrentKey = UpperAscii(TakeKey());
    ClickSound();
    if (!Command(CurrentKey)) break;
    RefitIfResized();
    WrapColours();
    DrawTextPage();
    DrawStatus();
    if (ViewerPassHook) ViewerPassHook();
  }
  if (CurrentKey != 'Q') CurrentKey = NoKey;
  FlushInput();
}

}  // namespace

TextPage& ShownPage() { return page; }

int ReadingWidth() { return Preferences.reading_width > 0 ? Preferences.reading_width : ScreenColumns; }

void OpenTextRows(ChapterSource& source) {
  // A book's chapter keeps its tab glyph; a text file's tabs reach the
  // next stop of eight, as every text tool's do.
  const bool book_chapter = CurrentView().encoding == EncodingChoice::Cp437;
  page.layout =
      TextLayout{.tab_stop = book_chapter ? 0 : 8, .byte_cells = ChapterFile.encoding() != TextEncoding::Utf8};
  page.rows = std::make_unique<TextRows>(source, source.SizeNow(), WrapRules{page.width, page.layout});
  page.top = {};
  page.last_top.reset();
  if (CurrentView().continuation_indent) SetIndents(*CurrentView().continuation_indent);
}

void DrawTextPage(const TextMatch* lit) {
  SetRegion(1, 1, ScreenWidth(), page.text_rows);
  SetInk(TextInk);
  SetPaper(TextPaper);
  ClearRegion();
  RowPlace at = page.top;
  for (int row = 1; row <= page.text_rows; ++row) {
    const TextRows::Shown shown = page.rows->RowAt(at);
    const uint64_t end = shown.last ? page.rows->size() : shown.next.row;
    const bool in_hit = lit != nullptr && at.row < lit->end && end > lit->begin;
    if (in_hit) {
      SetInk(TextPaper);
      SetPaper(TextInk);
    }
    WriteText(page.left + shown.indent, row, page.left + page.width - 1, shown.text, page.layout);
    if (in_hit) {
      SetInk(TextInk);
      SetPaper(TextPaper);
    }
    if (shown.last) break;
    at = shown.next;
  }
  CursorFollows(page.left, 1);
  HideCursor();
}

void DrawTextStatus() { DrawStatus(); }

int64_t TextTopLine() { return page.rows ? page.rows->LineNumberOf(page.top.line) : 1; }

void ViewText(const ChapterView& view, bool opening) {
  CurrentView() = view;
  ReadChapterInItsEncoding();
  page.width = ScreenColumns;
  OpenTextRows(*ChapterFile.source());
  ActiveBackend->ReportResizes(true);
  FitScreen();
  if (view.open_at_top_line > 1) GoToTextLine(view.open_at_top_line);
  CurrentView().open_at_top_line = 1;
  try {
    TextLoop(opening);
  } catch (...) {
    KeepTopLine();
    LeaveFittedScreen();
    throw;
  }
  KeepTopLine();
  LeaveFittedScreen();
  ChapterFile.Close();
  CloseSound();
}

}  // namespace quire
