// The chapter line window: at most 400 consecutive lines of the chapter file
// held in LineBuffer, the counters that say which file lines they are and
// where the page stands, and the loads and slides that fill it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "text/bounded_string.h"

namespace quire {

constexpr int WindowSlots = 400;                     // slots of the window, numbered 1..400
constexpr int SlideLines = 300;                      // lines a slide drops or goes back
constexpr int KeptSlots = WindowSlots - SlideLines;  // slots a forward slide keeps
constexpr int PageLines = 24;                        // text rows of one page
constexpr int ForwardMark = 375;                     // slide forward once BottomLine passes it
constexpr int LineCut = 79;                          // characters kept of a longer line
constexpr int ScratchCut = 255;                      // characters read of a line before the rest is skipped
constexpr int NoMoreMark = 30000;                    // LastLine while the file may go on after slot 400

// A slot holds at most the 79 characters kept of a line.
using WindowLine = BoundedString<LineCut>;

// Shared state of the window. Meaningful from one LoadFromStart on, until
// the view ends.
extern WindowLine* LineBuffer;    // slots 1..400 (element 0 unused) while reserved
extern int16_t BottomLine;        // slot on the page's bottom row; counts stored lines while loading
extern int16_t LastLine;          // slot of the chapter's last line, or NoMoreMark
extern int64_t BufferEndLine;     // file line number of slot 400 (line count while the whole chapter is in)
extern uint8_t HasEarlierText;    // slot 1 holds a file line after line 1
extern uint8_t HasLaterText;      // filled through slot 400, end of file not seen there
extern uint8_t ShowWhileLoading;  // draw the first page as soon as 24 lines are in

// The window's states, as the two flags give them: the whole chapter in the
// window (neither), the chapter's start with more after it (later text
// only), a stretch in the middle (both), the chapter's end (earlier only).
inline bool EarlierTextBeforeWindow() { return HasEarlierText != 0; }
inline bool LaterTextAfterWindow() { return HasLaterText != 0; }

// The window's block, taken once per chapter view and given back after it.
void ReserveLineBuffer();
void ReleaseLineBuffer();

// Reads the next chapter line into a slot: its first 255 characters are
// taken, the rest of the line is skipped, and 79 are kept.
void ReadChapterLine(int slot);
// Fills the window from the chapter's first line: the whole chapter, or its
// start with later text after it.
void LoadFromStart();
// Keeps slots 301..400 as 1..100 and reads on into 101..400.
void PageForward();
// The one forward walk of End and search: steps BottomLine on a slot at a
// time, sliding the window forward as it passes ForwardMark, until
// `stop_here` (asked before each step) says so, or the walk has passed what
// the chapter held when it began. Slides it would pass without stopping are
// made without reading their lines (where no hit of `upper_text`, when
// given, may lie); the window, its counters, the read position and every
// screen come out as slide after slide would leave them. A walk whose
// `stop_here` holds once the page's bottom row reaches file line
// `stop_line` passes no slide beyond it unread.
constexpr int64_t NoStopLine = INT64_MAX;
void WalkForward(const std::string_view* upper_text, const std::function<bool()>& stop_here,
                 int64_t stop_line = NoStopLine);
// Whether walks pass over slides unread; off, every slide reads its lines
// (a test compares the two).
extern bool WalkSlidesUnread;
// Refills the window so that it starts up to 300 lines earlier.
void PageBack();
// Takes every waiting key code; CurrentKey keeps the last one taken.
void DrainKeys();

}  // namespace quire
