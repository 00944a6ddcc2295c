// Menus of the message lines in one, two and three columns.
#pragma once

#include "console/key_codes.h"

namespace quire {

// The movement code a menu reads for an arrow key's scan code; any other
// scan code as it is.
KeyCode MenuMovement(KeyCode scan);

// A change of the terminal's size reaches a waiting menu while one of these
// lives, and only then: the menu ends on it as on no key (no click, the bar
// where it was) with MenuResized set, for the caller to show the screen
// again at the new size.
class ResizesReported {
 public:
  ResizesReported();
  ~ResizesReported();
  ResizesReported(const ResizesReported&) = delete;
  ResizesReported& operator=(const ResizesReported&) = delete;
};
extern bool MenuResized;

void MenuOneColumn(int column, int row);
void MenuTwoColumns(int column, int row);
void MenuThreeColumns(int column, int row);

}  // namespace quire
