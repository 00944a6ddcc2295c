// The state every screen shares: the colour scheme, the sound switch, the
// current key code, the highlighted menu entry, the centring switch, the
// column-mode flags of the menus and the position of the box opened last.
#pragma once

#include <cstdint>

#include "console/key_codes.h"
#include "text/bounded_string.h"

namespace quire {

// The colour scheme: text-mode colour numbers, read at the moment of drawing.
struct ColourScheme {
  int16_t text_ink, text_paper, box_ink, box_paper, bar_ink, bar_paper, frame_ink, shadow_paper;
};
// White on blue text, white on green boxes in a yellow frame with a black
// shadow, black on light grey bars.
inline constexpr ColourScheme DefaultScheme = {15, 1, 15, 2, 0, 15, 14, 0};
// For a screen without colour, where a bright ink shows bold and a paper
// other than black in reverse: plain text, bold boxes and frames, bars and
// hits in reverse.
inline constexpr ColourScheme MonoScheme = {7, 0, 15, 0, 0, 7, 15, 0};
// The scheme the reader starts with: MonoScheme when they asked for no
// colour, else DefaultScheme.
const ColourScheme& StartScheme();

extern int16_t TextInk;  // viewer text, help screen, full-screen clears
extern int16_t TextPaper;
extern int16_t BoxInk;    // text inside boxes
extern int16_t BoxPaper;  // inside, frame and text of every box
extern int16_t BarInk;    // the viewer's status row and the menus' bar
extern int16_t BarPaper;
extern int16_t FrameInk;     // box frames and menu column dividers
extern int16_t ShadowPaper;  // the shadow right of and below every box

extern bool SoundOn;          // the sound cues sound only while true
extern bool CenterMessages;   // MeasureMessage centres the message lines
extern bool TwoColumnMode;    // a two-column menu runs
extern bool ThreeColumnMode;  // a three-column menu runs
extern KeyCode CurrentKey;    // code of the last key or pointer event
extern int16_t MenuChoice;    // 1-based highlighted menu entry, kept between menus
extern int16_t BoxLeft;       // top-left frame corner of the box opened last
extern int16_t BoxTop;

// The answer of the line input box in UTF-8, and the code of the key that
// ended a WaitKey, as a text of one character.
extern BoundedString<255> InputText;

void ToolkitInit();
// While the reader has cursor = follow: the cell (1-based, whole screen)
// where the parked cursor rests unseen, for a braille display or screen
// reader to follow. Nothing on the screen changes.
void CursorFollows(int column, int row);
// Parks the cursor below the screen (column 2, row 26), out of sight.
void HideCursor();
// Whole-screen region in the text colours, cleared.
void ClearFullScreen();
// Where the screen's cells lie.
uint8_t* VideoSegment();

}  // namespace quire
