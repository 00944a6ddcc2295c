// Key and mouse input: the mouse as a pointing stick beside the keyboard.
#pragma once

#include "console/key_codes.h"

namespace quire {

// Waits for one key or gesture and returns its code.
KeyCode ReadInput();
// Drops pending input; CurrentKey becomes NoKey.
void FlushInput();
// Waits for a key or a button, ignoring pointer movement; the code is left
// in InputText.
void WaitKey();

}  // namespace quire
