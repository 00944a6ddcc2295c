#include "viewer/line_window.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

#include "console/keyboard.h"
#include "console/screen.h"
#include "text/text_file.h"
#include "toolkit/state.h"
#include "viewer/chunk_scan.h"
#include "viewer/folded_finder.h"
#include "viewer/page.h"
#include "viewer/status_row.h"
#include "viewer/window_index.h"

namespace quire {

WindowLine* LineBuffer = nullptr;
int16_t BottomLine = 0;
int16_t LastLine = 0;
int64_t BufferEndLine = 0;
uint8_t HasEarlierText = 0;
uint8_t HasLaterText = 0;
uint8_t ShowWhileLoading = 1;
bool WalkSlidesUnread = true;

namespace {

// Slides were made without reading their lines: the slots do not hold the
// window, and the next PageForward reads the lines it keeps from the file.
bool window_unread = false;
// Where the lines such a PageForward keeps begin in the file.
uint64_t unread_window_start = 0;

// Rewinds ChapterFile; false when the file is not the one last read.
bool RewindChapter() {
  ChapterFile.Rewind();
  return IndexRewound();
}

// Reads a slot of a window whose slot 1 is file line `first`. The line in
// slot 301 starts the window after the next forward slide, so its offset
// goes into the index before it is read.
void ReadWindowSlot(int slot, int64_t first) {
  if (slot == SlideLines + 1) IndexRecord(first + SlideLines, ChapterFile.Position());
  ReadChapterLine(slot);
}

// Fills slots 1.. from the chapter's first line until the chapter ends or
// 400 lines are in. Only LoadFromStart's own load draws the early page.
void FillFromStart(bool early_page) {
  // A reload in the middle of a walk forgets any slide passed over unread:
  // its offsets belong to the file as it was.
  window_unread = false;
  LastLine = NoMoreMark;
  HasEarlierText = 0;
  BottomLine = 0;
  RewindChapter();
  IndexRecord(1, 0);
  while (true) {
    if (ChapterFile.AtEnd()) {
      LastLine = BottomLine;
      BufferEndLine = BottomLine;
      HasLaterText = 0;
      return;
    }
    ++BottomLine;
    ReadWindowSlot(BottomLine, 1);
    if (early_page && BottomLine == PageLines && ShowWhileLoading == 1) ShowFirstPage();
    // No end test after the 400th line: a chapter of exactly 400 lines
    // counts as going on until a forward slide finds its end.
    if (BottomLine == WindowSlots) {
      HasLaterText = 1;
      BufferEndLine = WindowSlots;
      return;
    }
  }
}

// A slide normally leaves the page as drawn, since it shows the same file
// lines before and after. After the file changed they are other lines.
void RedrawChangedPage() {
  SetRegion(1, 1, ScreenColumns, PageLines);
  SetInk(TextInk);
  SetPaper(TextPaper);
  DrawPage();
}

// After the file changed under the window: fills it again from the first
// line, and keeps the page on the same file line where the chapter still
// reaches it, else on the chapter's end.
void ReloadAfterChange(int64_t bottom_file_line) {
  FillFromStart(false);
  const int64_t highest = LaterTextAfterWindow() ? ForwardMark : LastLine;
  BottomLine = static_cast<int16_t>(std::min(bottom_file_line, highest));
  RedrawChangedPage();
}

// Puts the read position at the start of file line `first`: from the
// nearest window start the index knows, else from the first line, counting
// lines on and noting the window starts passed. False when the file ends
// before that line, which an unchanged file never does. `changed` tells
// whether the file is another than the one last read.
bool PositionAtLine(int64_t first, bool& changed) {
  int64_t line = 1;
  uint64_t offset = 0;
  changed = false;
  if (IndexNearest(first, line, offset)) {
    ChapterFile.Seek(offset);
  } else {
    changed = !RewindChapter();
    line = 1;
    IndexRecord(1, 0);
  }
  while (line < first) {
    // On to the next window start, or to `first` when that comes sooner.
    const int64_t step = std::min<int64_t>(first - line, SlideLines - (line - 1) % SlideLines);
    if (ChapterFile.SkipLines(static_cast<uint64_t>(step)) < static_cast<uint64_t>(step)) return false;
    line += step;
    IndexRecord(line, ChapterFile.Position());
  }
  return true;
}

// Reads slots 1..400 from file line `first` on. False when the file ends
// first: it no longer holds the lines the window was built from.
bool FillWindowFrom(int64_t first) {
  for (int slot = 1; slot <= WindowSlots; ++slot) {
    if (ChapterFile.AtEnd()) return false;
    ReadWindowSlot(slot, first);
  }
  return true;
}

}  // namespace

void ReserveLineBuffer() {
  if (!LineBuffer) LineBuffer = new WindowLine[WindowSlots + 1];
}

void ReleaseLineBuffer() {
  delete[] LineBuffer;
  LineBuffer = nullptr;
  IndexClear();
}

// Taking the first 255 characters and keeping 79 of them is taking 79 and
// skipping the rest of the line with the others: the slot and the read
// position come out the same, with less copying.
void ReadChapterLine(int slot) { ChapterFile.ReadLine(LineBuffer[slot]); }

void LoadFromStart() {
  ShowLoadingLine();
  FillFromStart(true);
  ShowStatusLine();
}

void PageForward() {
  if (!LaterTextAfterWindow()) return;
  // Cut short below the read position: what is left of the file is not
  // what follows the window, whatever is still in the read buffer.
  if (ChapterEndsBefore(ChapterFile.Position())) {
    ReloadAfterChange(BufferEndLine - WindowSlots + BottomLine);
    DrainKeys();
    return;
  }
  if (window_unread) {
    // The lines this slide keeps were passed over unread: read them again
    // from the start of the window it makes.
    window_unread = false;
    ChapterFile.Seek(unread_window_start);
    for (int slot = 1; slot <= KeptSlots; ++slot) ReadChapterLine(slot);
  } else {
    for (int slot = 1; slot <= KeptSlots; ++slot) LineBuffer[slot] = LineBuffer[slot + SlideLines];
  }
  HasEarlierText = 1;
  BottomLine = static_cast<int16_t>(BottomLine - SlideLines);
  BufferEndLine += SlideLines;
  const int64_t first = BufferEndLine - WindowSlots + 1;
  for (int slot = KeptSlots + 1;; ++slot) {
    if (ChapterFile.AtEnd()) {
      HasLaterText = 0;
      LastLine = static_cast<int16_t>(slot - 1);
      // Slots 1..100 came from a file that has since been cut short
      // before the read position: they are no longer what is there.
      if (ChapterEndsBefore(ChapterFile.Position())) {
        ReloadAfterChange(BufferEndLine - WindowSlots + BottomLine);
      }
      ShowStatusLine();
      DrainKeys();
      return;
    }
    ReadWindowSlot(slot, first);
    if (slot == WindowSlots) {
      HasLaterText = 1;
      DrainKeys();
      return;
    }
  }
}

namespace {

// One slide of a walk without reading its lines: the 300 lines after the
// window are passed over (and shown to `finder`), the counters move on, and
// the page's bottom line, which the walk would have moved 300 lines on as
// well, keeps its slot. False, with nothing changed, when the chapter ends
// within those lines, the finder sees a possible hit, or the read position
// would pass `limit`, or BufferEndLine would pass `end_bound`: the walk then
// needs the real slide.
bool SlideUnread(FoldedFinder* finder, uint64_t limit, int64_t end_bound) {
  if (BufferEndLine > end_bound - SlideLines) return false;
  const uint64_t start = ChapterFile.Position();
  std::function<void(std::string_view)> seen;
  if (finder) {
    finder->Reset();
    seen = [finder](std::string_view bytes) { finder->Feed(bytes); };
  }
  // Slot 301 of the window after this slide starts the window after the next.
  uint64_t lines = ChapterFile.SkipLines(SlideLines - KeptSlots, seen);
  const uint64_t next_start = ChapterFile.Position();
  if (lines == SlideLines - KeptSlots) lines += ChapterFile.SkipLines(KeptSlots, seen);
  if (lines < SlideLines || ChapterFile.Position() > limit || (finder && finder->found())) {
    ChapterFile.Seek(start);
    return false;
  }
  IndexRecord(BufferEndLine + SlideLines - KeptSlots + 1, next_start);
  unread_window_start = next_start;
  BufferEndLine += SlideLines;
  HasEarlierText = 1;
  window_unread = true;
  return true;
}

// Chapters shorter than this, past the read position, are walked slide by
// slide: scanning ahead would not pay for its threads.
constexpr uint64_t BulkChunks = 4;

// A chunk the scan ahead handed back, and the line ends before it.
struct ChunkMark {
  uint64_t begin;
  uint64_t lines_before;
};

// The slides a walk would pass unread, made in bulk: chunks scanned ahead
// (on several threads) are passed as long as none ends the text, ends
// short or may hold a hit; the slides that lie wholly within them, less the
// last, are passed at once, and the read position, window start and index
// come out as that many SlideUnread would leave them. The slides near the
// stop are SlideUnread's to make, one at a time. None takes BufferEndLine
// past `end_bound`; the scan stops once it has passed enough lines for them.
void SlidesUnreadInBulk(const std::string_view* upper_text, uint64_t limit, int64_t end_bound) {
  const uint64_t from = ChapterFile.Position();
  if (limit < from || limit - from < BulkChunks * ChunkScan::ChunkBytes || end_bound <= BufferEndLine) return;
  // The most slides `end_bound` allows, and the lines before the window
  // they would keep: the mark the passage seeks from must lie before those.
  const uint64_t most = static_cast<uint64_t>(end_bound - BufferEndLine) / SlideLines;
  if (most == 0) return;
  const uint64_t most_to_window = most * SlideLines - KeptSlots;
  ChapterSource& source = *ChapterFile.source();
  ChunkScan scan(source, from, limit, upper_text, ChunkScan::ThreadsFor(source), ChunkScan::ChunkBytes,
                 ChapterFile.encoding());
  const int64_t first_line = BufferEndLine + 1;  // the line at `from`
  uint64_t lines = 0;                            // line ends in the chunks passed
  // The last few chunks passed, enough to find any line end near the stop.
  std::deque<ChunkMark> recent;
  ChunkFacts facts;
  for (uint64_t chunks = 1; scan.Next(facts); ++chunks) {
    if (!facts.whole || facts.text_ends || facts.may_hold) break;
    if (facts.first_line_start != ChunkFacts::NoStart) {
      IndexRecord(first_line + static_cast<int64_t>(lines) + 1, facts.first_line_start);
    }
    recent.push_back({facts.begin, lines});
    lines += facts.line_ends;
    while (recent.size() >= 2 && recent[1].lines_before + 3 * SlideLines < lines &&
           recent[1].lines_before < most_to_window) {
      recent.pop_front();
    }
    if (chunks % 16 == 0) DrainKeys();
    if (lines > (most + 1) * SlideLines) break;
  }
  // Slides ending before the last line end passed: its LF, if any, was
  // passed too. The last of them is left to SlideUnread.
  const uint64_t slides = lines > 0 ? (lines - 1) / SlideLines : 0;
  const uint64_t passing = std::min(slides > 0 ? slides - 1 : 0, most);
  if (passing == 0) return;
  const uint64_t passed = passing * SlideLines;
  const uint64_t to_window = passed - KeptSlots;  // lines before the window these slides keep
  // The latest mark with fewer lines before it than the window's start.
  const auto mark = std::find_if(recent.rbegin(), recent.rend(),
                                 [to_window](const ChunkMark& m) { return m.lines_before < to_window; });
  if (mark == recent.rend()) return;
  ChapterFile.Seek(mark->begin);
  const uint64_t to_skip = to_window - mark->lines_before;
  if (ChapterFile.SkipLines(to_skip) != to_skip) {
    ChapterFile.Seek(from);
    return;
  }
  const uint64_t window_start = ChapterFile.Position();
  if (ChapterFile.SkipLines(KeptSlots) != KeptSlots) {
    ChapterFile.Seek(from);
    return;
  }
  IndexRecord(first_line + static_cast<int64_t>(to_window), window_start);
  unread_window_start = window_start;
  BufferEndLine += static_cast<int64_t>(passed);
  HasEarlierText = 1;
  window_unread = true;
}

// Whether slots from..400 of the window might hold a hit for `upper_text`.
bool SlotsMayHold(int from, std::string_view upper_text) {
  FoldedFinder finder(upper_text);
  for (int slot = from; slot <= WindowSlots && !finder.found(); ++slot) {
    finder.Reset();
    finder.Feed(LineBuffer[slot].view());
  }
  return finder.found();
}

// The forward slide of a walk that goes on through the chapter: as many
// slides as the walk would make before it could stop are made without
// reading their lines, then one real PageForward. The window, its counters
// and the read position come out exactly as slide after slide would leave
// them. Slides stop before the read position would pass `limit`, and
// before the walk would pass the file line `stop_line`.
void PageForwardWalking(const std::string_view* upper_text, uint64_t limit, int64_t stop_line) {
  // An empty text is in every line with a character: the walk stops at once.
  const bool searching = upper_text != nullptr;
  if (!WalkSlidesUnread || !LaterTextAfterWindow() || window_unread || (searching && upper_text->empty()) ||
      ChapterEndsBefore(ChapterFile.Position()) || (searching && SlotsMayHold(BottomLine, *upper_text))) {
    PageForward();
    return;
  }
  // A slide is passed unread only when the walk goes on to the slide after
  // it, at the slot after ForwardMark of the window it makes: that window
  // ends at most this far on.
  const int64_t end_bound =
      stop_line > NoStopLine - (WindowSlots - ForwardMark) ? NoStopLine : stop_line + (WindowSlots - ForwardMark - 1);
  SlidesUnreadInBulk(upper_text, limit, end_bound);
  std::optional<FoldedFinder> finder;
  if (searching) finder.emplace(*upper_text, ChapterFile.encoding());
  // Keys typed meanwhile are taken now and then, as the slides would.
  for (int slides = 1; SlideUnread(finder ? &*finder : nullptr, limit, end_bound); ++slides) {
    if (slides % 16 == 0) DrainKeys();
  }
  PageForward();
}

}  // namespace

void WalkForward(const std::string_view* upper_text, const std::function<bool()>& stop_here, int64_t stop_line) {
  // A file cut below the read position is the slide's to find, so the limit
  // is never below where the reading stands.
  const uint64_t limit = std::max(ChapterReadLimit(), ChapterFile.Position());
  while (!stop_here()) {
    ++BottomLine;
    if (BottomLine > ForwardMark) {
      // Past what the chapter held when the walk began: the file is growing
      // under it, and the walk ends with what the chapter held then.
      if (LaterTextAfterWindow() && ChapterFile.Position() > limit) return;
      PageForwardWalking(upper_text, limit, stop_line);
    }
  }
}

void PageBack() {
  if (!EarlierTextBeforeWindow()) return;
  HasLaterText = 1;
  const int64_t before = BufferEndLine - WindowSlots;  // lines before slot 1
  int64_t shift = SlideLines;
  if (before <= SlideLines) {
    shift = before;
    HasEarlierText = 0;
  }
  const int64_t first = before - shift + 1;
  bool changed = false;
  if (PositionAtLine(first, changed) && FillWindowFrom(first)) {
    BufferEndLine = first - 1 + WindowSlots;
    BottomLine = static_cast<int16_t>(BottomLine + shift);
    LastLine = NoMoreMark;
    if (changed) RedrawChangedPage();
  } else {
    // The chapter was cut short under the window.
    ReloadAfterChange(before + BottomLine);
  }
  DrainKeys();
}

void DrainKeys() {
  while (KeyWaiting()) CurrentKey = TakeKey();
}

}  // namespace quire
