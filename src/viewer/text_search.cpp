// Search on the fitted page: asks for a word or phrase and shows each place
// that holds it, from the text's start on, without regard to case in any
// script; with book search on, it goes on through the book's following
// chapters.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/screen.h"
#include "text/caseless_finder.h"
#include "text/text_file.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/line_input.h"
#include "toolkit/preferences.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/current_view.h"
#include "viewer/search_texts.h"
#include "viewer/status_row.h"
#include "viewer/text_view.h"

namespace quire {

namespace {

// As much as the page reads at a time, so that the search grows no buffer.
constexpr size_t ScanPiece = 256 * 1024;
constexpr int HitContextAbove = 10;

// The first match at or after byte `from` of the page's text, read a piece
// at a time; pieces overlap by the longest match, so none is cut in two.
std::optional<TextMatch> FindFrom(TextRows& rows, const CaselessFinder& finder, uint64_t from) {
  const size_t overlap = finder.longest_match_bytes();
  for (uint64_t at = from; at < rows.size();) {
    const std::string_view piece = rows.Bytes(at, ScanPiece);
    if (piece.empty()) break;
    if (const std::optional<TextMatch> match = finder.Find(piece)) {
      return TextMatch{static_cast<size_t>(at + match->begin), static_cast<size_t>(at + match->end)};
    }
    if (at + piece.size() >= rows.size() || piece.size() <= overlap) break;
    at += piece.size() - overlap;
  }
  return std::nullopt;
}

// A line of the status row: `wide` where the screen has 80 columns, else
// `narrow`.
void StatusText(std::string_view wide, std::string_view narrow) {
  const int bottom = ScreenHeight();
  SetRegion(1, bottom, ScreenWidth(), bottom);
  SetInk(BarInk);
  SetPaper(BarPaper);
  ClearRegion();
  const std::string_view text = ScreenWidth() >= ScreenColumns ? wide : narrow;
  PlaceCursor(ScreenWidth() >= ScreenColumns ? ShownPage().left : 1, 1);
  PutText(text.substr(0, static_cast<size_t>(ScreenWidth())));
  SetRegion(1, 1, ScreenWidth(), ShownPage().text_rows);
  SetInk(TextInk);
  SetPaper(TextPaper);
  HideCursor();
}

// Shows the hit with up to ten rows above it; true when the reader stops
// the search there.
bool ShowHit(const TextMatch& hit) {
  TextPage& page = ShownPage();
  FoundSound();
  page.top = page.rows->PlaceOf(hit.begin);
  for (int k = 0; k < HitContextAbove; ++k) page.top = page.rows->Previous(page.top);
  DrawTextPage(&hit);
  StatusText(HitPromptText, "[Enter] next hit, other keys stop");
  CurrentKey = TakeKey();
  if (CurrentKey == 0) TakeKey();
  return CurrentKey != KeyEnter;
}

// The chapter of the book's entry `entry` on the page, at its start.
bool OpenEntry(int entry) {
  ChapterView& view = CurrentView();
  std::optional<std::string> bookmark_chapter = view.open_entry(entry);
  if (!bookmark_chapter || ChapterFile.source() == nullptr) return false;
  view.entry = entry;
  view.bookmark_chapter = std::move(*bookmark_chapter);
  ReadChapterInItsEncoding();
  OpenTextRows(*ChapterFile.source());
  ShownPage().rows->SetRules(WrapRules{ShownPage().width, ShownPage().layout});
  return true;
}

bool BookKnown() {
  const ChapterView& view = CurrentView();
  return Preferences.book_search && view.open_entry && view.entry_count > 2 && view.entry >= 1 &&
         view.entry < view.entry_count;
}

// Each hit of the chapter from `from` on; true when the reader stopped at one.
bool ScanChapter(const CaselessFinder& finder, bool* seen) {
  for (uint64_t from = 0;;) {
    const std::optional<TextMatch> hit = FindFrom(*ShownPage().rows, finder, from);
    if (!hit) return false;
    *seen = true;
    if (ShowHit(*hit)) return true;
    from = hit->end;
  }
}

// On through the chapters after the one searched, wrapping round to it;
// true when the reader stopped at a hit. Otherwise the chapter of the
// last hit seen (or the first) is shown again, at `home_top`.
bool SearchOnThroughBook(const CaselessFinder& finder, RowPlace home_top) {
  const int origin = CurrentView().entry;
  const int entries = CurrentView().entry_count - 1;  // the last one is QUIT
  int home = origin;
  for (int entry = origin % entries + 1; entry != origin; entry = entry % entries + 1) {
    if (KeyWaiting() && TakeKey() == KeyEsc) break;
    StatusText(
        "     Searching on through the book: entry " + std::to_string(entry) + " of " + std::to_string(entries) + ".",
        "Searching on through the book...");
    if (!OpenEntry(entry)) continue;
    bool seen = false;
    if (ScanChapter(finder, &seen)) return true;
    if (seen) {
      home = entry;
      home_top = ShownPage().top;
    }
  }
  if (CurrentView().entry != home) OpenEntry(home);
  ShownPage().top = home_top;
  return false;
}

void NothingFoundMessage() {
  StatusText(NothingFoundText, "Nothing found. Press any key.");
  CloseSound();
  WaitKey();
  OpenSound();
}

}  // namespace

void SearchText() {
  TextPage& page = ShownPage();
  const RowPlace before = page.top;
  MessageLines[1].Assign(ScreenWidth() >= static_cast<int>(SearchQuestion.size()) + 6 ? SearchQuestion
                                                                                      : NarrowSearchQuestion);
  InputBox(-1, 1);
  const CaselessFinder finder(InputText.view());
  StatusText(LoadingText, "Searching...");
  bool seen = false;
  if (finder.matches_something() && !ScanChapter(finder, &seen)) {
    if (BookKnown()) {
      if (SearchOnThroughBook(finder, before)) return;
    } else {
      page.top = before;
    }
    NothingFoundMessage();
  }
  CurrentKey = NoKey;
  FlushInput();
}

}  // namespace quire
