// Menus of the message lines in one, two and three columns.
#pragma once

#include "console/key_codes.h"

namespace quire {

// The movement code a menu reads for an arrow key's scan code; any other
// scan code as it is.
KeyCode MenuMovement(KeyCode scan);

void MenuOneColumn(int column, int row);
void MenuTwoColumns(int column, int row);
void MenuThreeColumns(int column, int row);

}  // namespace quire
