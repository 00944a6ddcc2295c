#include "toolkit/input.h"

#include "console/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/state.h"

namespace quire {

KeyCode ReadInput() {
  const bool mouse = MousePresent();
  if (mouse) SetMousePos(320, 100);
  // Keys typed before the call are lost, both parts of an extended key too.
  while (KeyWaiting()) TakeKey();
  if (!mouse) return TakeKey();

  // A button still held from the previous read must not count twice.
  WaitButtonsUp();
  KeyCode code = 0;
  while (true) {
    ReadMouse();
    bool moved = false;
    // The pointer starts at (320, 100), so 328 is still rest and 329 a move. Later tests overwrite
    // earlier ones: vertical beats sideways, a button beats movement and a key beats both.
    if (MouseX > 328) code = NavRight, moved = true;
    if (MouseX < 312) code = NavLeft, moved = true;
    if (MouseY > 108) code = NavDown, moved = true;
    if (MouseY < 92) code = NavUp, moved = true;
    if (LeftButtonDown || RightButtonDown || moved || KeyWaiting()) break;
  }
  if (LeftButtonDown) code = NavAccept;
  if (RightButtonDown) code = NavCancel;
  if (KeyWaiting()) code = TakeKey();
  return code;
}

void FlushInput() {
  if (MousePresent()) {
    // Keys typed before the flush go first, so that only one typed during
    // the wait for a release can end it; that one is dropped too.
    while (KeyWaiting()) TakeKey();
    WaitButtonsUp();
  }
  while (KeyWaiting()) CurrentKey = TakeKey();
  CurrentKey = NoKey;
}

void WaitKey() {
  FlushInput();
  KeyCode code;
  do {
    code = ReadInput();
    InputText.Assign(std::string_view(reinterpret_cast<const char*>(&code), 1));
  } while (code == NavRight || code == NavLeft || code == NavDown || code == NavUp);
}

}  // namespace quire
