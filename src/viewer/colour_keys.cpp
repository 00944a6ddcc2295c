/*
 * Steps the colours kept in the toolkit's state by one for a key. A status row colour is wrapped
 * in the same call, while a text colour may stand outside 0..15 until WrapColours runs.
 */
#include "viewer/colour_keys.h"

#include "toolkit/state.h"

namespace quire {

namespace {

// Jumps to the opposite end, not modulo: 16 or more gives 0, -1 or less gives 15.
int16_t Wrapped(int colour) {
  if (colour > 15) return 0;
  if (colour < 0) return 15;
  return static_cast<int16_t>(colour);
}

}  // namespace

bool ColourKey(KeyCode scan) {
  switch (scan) {
    case ScanLeft:
    case ScanF3:
      --TextPaper;
      return false;
    case ScanRight:
    case ScanF4:
      ++TextPaper;
      return false;
    case ScanF5:
      --TextInk;
      return false;
    case ScanF6:
      ++TextInk;
      return false;
    case ScanF7:
      BarPaper = Wrapped(BarPaper - 1);
      return true;
    case ScanF8:
      BarPaper = Wrapped(BarPaper + 1);
      return true;
    case ScanF9:
      BarInk = Wrapped(BarInk - 1);
      return true;
    case ScanF10:
      BarInk = Wrapped(BarInk + 1);
      return true;
    default:
      return false;
  }
}

void WrapColours() {
  TextInk = Wrapped(TextInk);
  TextPaper = Wrapped(TextPaper);
  BarPaper = Wrapped(BarPaper);
  BarInk = Wrapped(BarInk);
}

}  // namespace quire
