// The bare framed box that message boxes and menus are drawn in. Internal to
// the toolkit.
#pragma once

namespace quire {

// Places the box by the message lines' count and width and the column mode
// of the menu running.
void AutoPlaceBox();
// Saves the screen and draws a box of `lines` rows of `width` characters
// inside its frame, placed at column, row or, when either is 0 or less, by
// AutoPlaceBox.
void OpenBox(int column, int row, int width, int lines);

}  // namespace quire
