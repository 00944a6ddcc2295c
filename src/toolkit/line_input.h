// One line of typed text, alone or in a box under a question.
#pragma once

#include "text/bounded_string.h"

namespace quire {

BoundedString<255> EditLine(int column, int row, int maximum);
void InputBox(int column, int row);

}  // namespace quire
