// Menus of the message lines in one, two and three columns.
#pragma once

namespace quire {

void MenuOneColumn(int column, int row);
void MenuTwoColumns(int column, int row);
void MenuThreeColumns(int column, int row);

}  // namespace quire
