#include "viewer/search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/keyboard.h"
#include "console/screen.h"
#include "text/caseless_finder.h"
#include "text/cp437.h"
#include "text/text_file.h"
#include "text/utf8_decode.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/line_input.h"
#include "toolkit/preferences.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/current_view.h"
#include "viewer/decoded_line.h"
#include "viewer/line_window.h"
#include "viewer/page_place.h"
#include "viewer/status_row.h"
#include "viewer/viewer.h"
#include "viewer/walks.h"

namespace quire {

namespace {

constexpr std::string_view Question = "          What are you looking for?          ";
constexpr std::string_view NothingFound =
    "     Nothing found.                               Press any key to continue.";
constexpr int HitContextAbove = 10;
constexpr int HitPromptColumn = 9;

// The slot under test, upper-cased; the slots themselves never change.
BoundedString<ScratchCut> test_copy;

// The test copy of a slot, upper-cased as it is copied.
void CopyUpper(const WindowLine& slot) {
  test_copy.Clear();
  for (size_t i = 0; i < slot.length(); ++i) test_copy.Append(UpperAscii(slot[i]));
}

void UpperCaseInputText() {
  for (size_t i = 0; i < InputText.length(); ++i) InputText[i] = UpperAscii(InputText[i]);
}

// A plain substring test; an empty search text is held by every line that
// has a character, and by no empty line.
bool Holds(std::string_view line, std::string_view text) {
  return !line.empty() && line.find(text) != std::string_view::npos;
}

void ClearTextArea() {
  SetRegion(1, 1, ScreenColumns, PageLines);
  SetInk(TextInk);
  SetPaper(TextPaper);
  ClearRegion();
}

void HitPrompt() {
  SetRegion(1, ScreenRows, ScreenColumns, ScreenRows);
  SetInk(BarInk);
  SetPaper(BarPaper);
  ClearRegion();
  PlaceCursor(HitPromptColumn, 1);
  PutText("Press [");
  SetInk(BarInk + 128);
  PutText("Enter");
  SetInk(BarInk);
  PutText("] to continue search. Press ");
  SetInk(BarInk + 128);
  PutText("any other key");
  SetInk(BarInk);
  PutText(" to cancel.");
}

// Shows the hit in slot BottomLine with up to ten lines above it and as
// many below as fit. True when the reader ends the search here.
bool ShowHit() {
  FoundSound();
  const int hit = BottomLine;
  const int first = std::max(1, hit - HitContextAbove);
  CursorFollows(1, hit - first + 1);
  SetRegion(1, 1, ScreenColumns, ScreenRows);
  SetInk(TextInk);
  SetPaper(TextPaper);
  ClearRegion();
  for (int slot = first; slot < hit; ++slot) {
    PutText(LineBuffer[slot]);
    NewLine();
  }
  // Only the hit's own characters take the swapped colours.
  SetInk(TextPaper);
  SetPaper(TextInk);
  PutText(LineBuffer[hit]);
  NewLine();
  SetInk(TextInk);
  SetPaper(TextPaper);
  const int room = ScreenRows - CursorRow();
  const int last = std::min<int>(hit + room, LastLine);
  for (int slot = hit + 1; slot <= last; ++slot) {
    PutText(LineBuffer[slot]);
    if (slot < last) NewLine();
  }
  HitPrompt();
  SetInk(TextInk);
  SetPaper(TextPaper);
  SetRegion(1, 1, ScreenColumns, PageLines);
  HideCursor();
  // Only the keyboard answers; an extended key's scan code stays waiting
  // for SearchCommand's FlushInput.
  CurrentKey = TakeKey();
  if (CurrentKey == KeyEnter) return false;
  BottomLine = static_cast<int16_t>(last);
  ShowStatusLine();
  return true;
}

void ShowEndMessage() {
  ClearTextArea();
  SetRegion(1, ScreenRows, ScreenColumns, ScreenRows);
  SetInk(BarInk);
  SetPaper(BarPaper);
  ClearRegion();
  PutText(NothingFound);
  CursorFollows(6, ScreenRows);
  CloseSound();
  SetRegion(1, 1, ScreenColumns, PageLines);
  SetInk(TextInk);
  SetPaper(TextPaper);
  HideCursor();
  WaitKey();
  CloseSound();
  OpenSound();
  ShowStatusLine();
}

// How a chapter's scan ended: the reader stopped at a hit, the chapter
// ended, or Esc stopped the search on through the book.
enum class ScanOutcome { AtHit, ChapterOver, Stopped };

// The search text as a code page 437 chapter's bytes show it, upper-cased:
// each character as its glyph's byte. A character no byte shows can be in
// no such chapter: it is looked for as the 26 that ends a text, which no
// line holds, so the scan passes the whole chapter and finds nothing.
std::string Cp437Needle(std::string_view text) {
  std::string needle;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    const char32_t code = DecodeUtf8(p + i, text.size() - i, &length);
    i += length;
    const int byte = code < 0x80 ? static_cast<int>(code) : IsNotUtf8(code) ? -1 : UnicodeToCp437(code);
    needle += byte < 0 ? '\x1a' : UpperAscii(static_cast<char>(byte));
  }
  return needle;
}

// Scans the chapter from slot BottomLine on, showing each hit; *passed
// tells whether the reader went on past one with Enter. Watching for Esc,
// a slide that takes an Esc typed meanwhile stops the scan.
ScanOutcome ScanChapterBytes(std::string_view text, bool watch_esc, bool* passed) {
  ScanOutcome end = ScanOutcome::ChapterOver;
  *passed = false;
  WalkForward(&text, [&] {
    if (BottomLine > LastLine) return true;
    if (watch_esc && CurrentKey == KeyEsc) {
      end = ScanOutcome::Stopped;
      return true;
    }
    CopyUpper(LineBuffer[BottomLine]);
    if (!Holds(test_copy.view(), text)) return false;
    if (ShowHit()) end = ScanOutcome::AtHit;
    *passed = end != ScanOutcome::AtHit;
    return end == ScanOutcome::AtHit;
  });
  return end;
}

// The file line in slot `slot` of the window.
int64_t FileLineOf(int slot) {
  return EarlierTextBeforeWindow() || LaterTextAfterWindow() ? BufferEndLine - WindowSlots + slot : slot;
}

// The UTF-8 of each Latin-1 byte.
struct Latin1Utf8 {
  char bytes[2];
  size_t length;
};
constexpr auto Latin1Forms = [] {
  std::array<Latin1Utf8, 256> forms{};
  for (unsigned b = 0; b < 256; ++b) {
    forms[b] = b < 0x80 ? Latin1Utf8{{static_cast<char>(b), 0}, 1}
                        : Latin1Utf8{{static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))}, 2};
  }
  return forms;
}();

// The lines of a decoded chapter that hold the search text by Unicode case
// folding, found through a reading position of their own: each line's
// characters as far as its slot keeps them. Runs of lines with no match
// anywhere are passed a slide's worth at a time, scanned as they pass.
class DecodedLines {
 public:
  static constexpr int64_t None = 0;
  static constexpr int64_t Stopped = -1;

  explicit DecodedLines(std::string_view text) : finder_(text), scan_(finder_), encoding_(ChapterFile.encoding()) {
    open_ = raw_.OpenCopyOf(ChapterFile);
    raw_.SetEncoding(TextEncoding::Cp437);  // its bytes as they are
  }

  // Whether the chapter could be read again for it.
  bool is_open() const { return open_; }

  // The first file line from `from` on that holds the text; None when no
  // line does, Stopped when Esc was typed while watching for it.
  int64_t NextHit(int64_t from, bool watch_esc) {
    if (!open_ || !finder_.matches_something()) return None;
    if (from < line_) {
      raw_.Rewind();
      line_ = 1;
    }
    line_ += static_cast<int64_t>(raw_.SkipLines(static_cast<uint64_t>(from - line_)));
    for (uint64_t runs = 1; line_ >= from && !raw_.AtEnd(); ++runs) {
      if (watch_esc && runs % 16 == 0) {
        DrainKeys();
        if (CurrentKey == KeyEsc) return Stopped;
      }
      const uint64_t start = raw_.Position();
      scan_.Reset();
      const auto lines =
          static_cast<int64_t>(raw_.SkipLines(SlideLines, [this](std::string_view piece) { Feed(piece); }));
      if (!scan_.found()) {
        line_ += lines;
        continue;
      }
      raw_.Seek(start);
      for (int64_t i = 0; i < lines; ++i, ++line_) {
        ReadLineBytes(raw_, &bytes_, LineBytesFor(LineCut));
        if (finder_.Find(DecodedLineUtf8(bytes_, encoding_, LineCut))) return line_++;
      }
    }
    return None;
  }

 private:
  // Shows the scan bytes as the finder reads them: UTF-8.
  void Feed(std::string_view piece) {
    if (encoding_ != TextEncoding::Latin1) {
      scan_.Feed(piece);
      return;
    }
    // Each byte's UTF-8, two bytes written and one or both kept: no branch
    // a byte.
    utf8_.resize(2 * piece.size());
    char* out = utf8_.data();
    for (const char c : piece) {
      const Latin1Utf8& form = Latin1Forms[static_cast<unsigned char>(c)];
      std::memcpy(out, form.bytes, 2);
      out += form.length;
    }
    scan_.Feed(std::string_view(utf8_.data(), static_cast<size_t>(out - utf8_.data())));
  }

  CaselessFinder finder_;
  CaselessScan scan_;
  TextEncoding encoding_;
  TextFile raw_;
  bool open_ = false;
  int64_t line_ = 1;  // the file line at raw_'s read position
  std::string bytes_;
  std::string utf8_;
};

// The scan of a decoded chapter: the reading position of its own finds the
// next line that holds the text, and the window walks on to it, passing
// the slides before it unread, where the hit is shown as the scan of a
// code page 437 chapter shows it.
ScanOutcome ScanDecodedChapter(std::string_view text, bool watch_esc, bool* passed) {
  *passed = false;
  DecodedLines lines(text);
  // A chapter that cannot be read a second time is searched as its slots
  // show it.
  if (!lines.is_open()) {
    std::string shown = DecodeText(text, TextEncoding::Utf8);
    for (char& c : shown) c = UpperAscii(c);
    return ScanChapterBytes(shown, watch_esc, passed);
  }
  for (int64_t from = FileLineOf(BottomLine);;) {
    const int64_t hit = lines.NextHit(from, watch_esc);
    if (hit == DecodedLines::Stopped) return ScanOutcome::Stopped;
    bool stopped = false;
    WalkForward(
        nullptr,
        [&] {
          if (BottomLine > LastLine) return true;
          stopped = watch_esc && CurrentKey == KeyEsc;
          return stopped || (hit != DecodedLines::None && FileLineOf(BottomLine) >= hit);
        },
        hit != DecodedLines::None ? hit : NoStopLine);
    if (stopped) return ScanOutcome::Stopped;
    if (BottomLine > LastLine) return ScanOutcome::ChapterOver;
    if (ShowHit()) {
      *passed = false;
      return ScanOutcome::AtHit;
    }
    *passed = true;
    from = hit + 1;
  }
}

// A decoded chapter is searched by its characters, in every script; a
// code page 437 chapter (and an empty search text, held by every line with
// a character) by the bytes its slots hold.
ScanOutcome ScanChapter(std::string_view text, bool watch_esc, bool* passed) {
  if (ChapterFile.encoding() != TextEncoding::Cp437 && !text.empty())
    return ScanDecodedChapter(text, watch_esc, passed);
  return ScanChapterBytes(Cp437Needle(text), watch_esc, passed);
}

void ShowSearchingOn(int entry) {
  SetRegion(1, ScreenRows, ScreenColumns, ScreenRows);
  SetInk(BarInk);
  SetPaper(BarPaper);
  ClearRegion();
  PutText("     Searching on through the book: entry " + std::to_string(entry) + " of " +
          std::to_string(CurrentView().entry_count - 1) + ".");
  PlaceCursor(57, 1);
  PutText("Press [Esc] to stop.");
  CursorFollows(6, ScreenRows);
  SetRegion(1, 1, ScreenColumns, PageLines);
  SetInk(TextInk);
  SetPaper(TextPaper);
  HideCursor();
}

// The window of the entry's chapter loaded from its start, nothing drawn.
bool LoadEntry(int entry) {
  ChapterView& view = CurrentView();
  std::optional<std::string> bookmark_chapter = view.open_entry(entry);
  if (!bookmark_chapter) return false;
  view.entry = entry;
  view.bookmark_chapter = std::move(*bookmark_chapter);
  ShownTopLine = 1;
  ReadChapterInItsEncoding();
  const uint8_t show = ShowWhileLoading;
  ShowWhileLoading = 0;
  LoadFromStart();
  ShowWhileLoading = show;
  return true;
}

// After the chapter's scan found nothing more: the scan goes on through
// the text chapters that follow in menu order, wrapping round once to the
// one the search began in, and shows the next hit in its own chapter, which
// the viewer then shows. Found nothing or stopped by Esc, the viewer is
// back in the last chapter that had a hit (or the first), at its end, as
// the scan left it there.
ScanOutcome SearchOnThroughBook(std::string_view text) {
  const int origin = CurrentView().entry;
  const int entries = CurrentView().entry_count - 1;  // the last one is QUIT
  int home = origin;
  bool at_home_end = true;  // the window is as the scan of home left it
  ScanOutcome end = ScanOutcome::ChapterOver;
  for (int entry = origin % entries + 1; entry != origin; entry = entry % entries + 1) {
    DrainKeys();
    if (CurrentKey == KeyEsc) {
      end = ScanOutcome::Stopped;
      break;
    }
    ShowSearchingOn(entry);
    // Even an open that fails may have closed the chapter shown.
    at_home_end = false;
    if (!LoadEntry(entry)) continue;
    ShowSearchingOn(entry);
    BottomLine = 1;
    CurrentKey = NoKey;
    bool passed = false;
    end = ScanChapter(text, true, &passed);
    // The reader saw a hit here: this is the chapter they are in now.
    if (passed) home = entry;
    if (end != ScanOutcome::ChapterOver) break;
    at_home_end = passed;
  }
  if (end == ScanOutcome::AtHit) return end;
  if (!at_home_end) {
    LoadEntry(home);
    WalkForward(nullptr, [] { return BottomLine > LastLine; });
  }
  if (end == ScanOutcome::Stopped) ShowStatusLine();
  return end;
}

}  // namespace

void SearchCommand() {
  LoadFromStart();
  BottomLine = 1;
  ClearTextArea();
  MessageLines[1].Assign(Question);
  InputBox(-1, 1);
  UpperCaseInputText();
  ShowLoadingLine();
  SearchLoop();
  FlushInput();
}

void SearchLoop() {
  const std::string_view text = InputText.view();
  BottomLine = 1;
  bool passed = false;
  ScanOutcome end = ScanChapter(text, false, &passed);
  const ChapterView& view = CurrentView();
  const bool book_known = view.open_entry && view.entry_count > 2 && view.entry >= 1 && view.entry < view.entry_count;
  if (end == ScanOutcome::ChapterOver && Preferences.book_search && book_known) end = SearchOnThroughBook(text);
  if (end == ScanOutcome::ChapterOver) ShowEndMessage();
}

}  // namespace quire
