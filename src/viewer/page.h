// The page: text rows 1..24 drawn from the line window. Internal to the
// viewer.
#pragma once

namespace quire {

// Clears rows 1..24 and draws slots BottomLine-23..BottomLine, lowering
// BottomLine to LastLine first.
void DrawPage();
// Draws slots 1..24 while the load goes on; called by LoadFromStart.
void ShowFirstPage();

}  // namespace quire
