#include "toolkit/screen_stack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/screen.h"
#include "toolkit/boxes.h"
#include "toolkit/state.h"

namespace quire {

std::array<std::unique_ptr<SavedScreen>, ScreenStackSlots + 1> ScreenStack;
int16_t ScreenDepth = 0;

namespace {
// Where the cursor rested on each saved screen, to rest there again when
// the screen comes back.
std::array<CursorPlace, ScreenStackSlots + 1> saved_resting;

// What a saved screen holds beyond the 80 x 25 screen's 4,000 bytes: a
// fitted screen's other cells and every screen's CellText. Kept apart, so
// that a saved 80 x 25 screen stays the bytes it always was.
struct BeyondBytes {
  int columns = ScreenColumns, rows = ScreenRows;
  std::vector<uint8_t> cells;
  std::vector<uint32_t> text;
};
std::array<BeyondBytes, ScreenStackSlots + 1> saved_beyond;

size_t ScreenCells() { return static_cast<size_t>(ScreenWidth()) * static_cast<size_t>(ScreenHeight()); }
}  // namespace

void PushScreen() {
  // An eleventh push saves nothing; its box is drawn all the same.
  if (ScreenDepth >= ScreenStackSlots) return;
  ++ScreenDepth;
  const auto slot = static_cast<size_t>(ScreenDepth);
  auto saved = std::make_unique<SavedScreen>();
  std::memcpy(saved->data(), VideoSegment(), CellBytes);
  BeyondBytes& beyond = saved_beyond[slot];
  beyond.columns = ScreenWidth();
  beyond.rows = ScreenHeight();
  if (beyond.columns != ScreenColumns || beyond.rows != ScreenRows) {
    beyond.cells.assign(VideoSegment(), VideoSegment() + ScreenCells() * 2);
  }
  beyond.text.assign(CellText, CellText + ScreenCells());
  (*saved)[4000] = static_cast<uint8_t>(CursorColumn());
  (*saved)[4001] = static_cast<uint8_t>(CursorRow());
  ScreenStack[slot] = std::move(saved);
  saved_resting[slot] = RestingCursor();
}

void PopScreen() {
  if (ScreenDepth > 0) {
    const auto slot = static_cast<size_t>(ScreenDepth);
    SavedScreen& saved = *ScreenStack[slot];
    const BeyondBytes& beyond = saved_beyond[slot];
    // A screen saved at another size than the screen's now is not put back
    // over it: the view that resized lays itself out afresh.
    if (beyond.columns == ScreenWidth() && beyond.rows == ScreenHeight()) {
      if (beyond.columns == ScreenColumns && beyond.rows == ScreenRows) {
        std::memcpy(VideoSegment(), saved.data(), CellBytes);
      } else {
        std::copy(beyond.cells.begin(), beyond.cells.end(), VideoSegment());
      }
      std::copy(beyond.text.begin(), beyond.text.end(), CellText);
    }
    PlaceCursor(saved[4000], saved[4001]);
    SetRestingCursor(saved_resting[slot].column, saved_resting[slot].row);
    ScreenStack[slot].reset();
    --ScreenDepth;
  }
  EmptyMessageLines();
}

}  // namespace quire
