// The colour keys of every page: F3 and F4 (and the Left and Right arrows)
// step the text's paper, F5 and F6 its ink, F7 to F10 the status row's
// paper and ink. Internal to viewer/: no other folder includes it.
#pragma once

#include "console/key_codes.h"

namespace quire {

// Applies the colour key `scan`, if it is one; true when it changed the
// status row's colours, which the caller then draws again.
bool ColourKey(KeyCode scan);
// Brings every colour back into 0..15, wrapping at both ends.
void WrapColours();

}  // namespace quire
