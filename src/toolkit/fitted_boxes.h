// Boxes on a screen fitted to a terminal smaller than 80 x 25: message
// lines wrapped to its width, and lines cut with an ellipsis where a box
// shows each line on one row.
#pragma once

#include <string_view>

namespace quire {

// The cells a box line may take on the screen: its width less the frame,
// the blank each side of the text and the shadow.
int MostBoxTextColumns();

// For a box about to be shown at column, row on a screen other than the
// 80 x 25 one, after MeasureMessage: where a line is wider than the screen
// allows, the box as wide as the screen allows and the lines too wide
// wrapped at blanks (a word longer than a line cut across lines), lines
// beyond its rows left off, and a box placed by itself (column or row 0 or
// less) or one that would run off the screen centred on it. MessageCount
// and MessageWidth follow.
void FitMessageToScreen(int* column, int* row);

// `text` (code page 437 bytes, a byte a cell; `utf8` the decoded text
// they stand for, when given) at the cursor in at most `width` cells: a
// longer one as its first width - 1 cells and an ellipsis.
void PutCut(std::string_view text, int width, std::string_view utf8 = {});

// A message line (and its decoded text, when given) in a box or menu
// `width` cells wide: as it is where it fits; else, when centred
// (CenterMessages), its own text centred again on that width; else cut by
// PutCut.
void PutFitted(std::string_view line, int width, std::string_view utf8 = {});

// The title box on a fitted screen: MessageLines 1..MessageCount centred,
// each cut with an ellipsis where wider than the screen allows, in a box
// centred across the screen at row `row`. PopScreen takes it away.
void ShowCutMessage(int row);

}  // namespace quire
