// The help screen: a framed page listing the viewer's keys, shown until any
// key or mouse button.
// Internal to viewer/: no other folder includes it.
#pragma once

namespace quire {

// Clears the screen, draws the frame and leaves the region inside it.
void DrawHelpFrame();
// Page, wait, and back to the viewer's screen state: region rows 1..24 in
// the text colours and cleared, key help on row 25, CurrentKey NoKey.
void ShowHelp();
// The key lines on a screen smaller than 80 x 25, wrapped to it, a
// screenful a key.
void ShowFittedHelp();

}  // namespace quire
