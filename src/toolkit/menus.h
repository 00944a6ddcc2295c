// Menus of the message lines in one, two and three columns.
#pragma once

#include <cstdint>

namespace quire {

extern int16_t TwoColumnRows;
extern int16_t ThreeColumnRows;

void LayoutTwoColumns(int column, int row);
void LayoutThreeColumns(int column, int row);
void MenuOneColumn(int column, int row);
void MenuTwoColumns(int column, int row);
void MenuThreeColumns(int column, int row);

}  // namespace quire
