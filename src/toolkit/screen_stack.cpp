#include "toolkit/screen_stack.h"

#include <cstring>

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
}  // namespace

void PushScreen() {
  // An eleventh push saves nothing; its box is drawn all the same.
  if (ScreenDepth >= ScreenStackSlots) return;
  ++ScreenDepth;
  const auto slot = static_cast<size_t>(ScreenDepth);
  auto saved = std::make_unique<SavedScreen>();
  std::memcpy(saved->data(), VideoSegment(), CellBytes);
  (*saved)[4000] = static_cast<uint8_t>(CursorColumn());
  (*saved)[4001] = static_cast<uint8_t>(CursorRow());
  ScreenStack[slot] = std::move(saved);
  saved_resting[slot] = RestingCursor();
}

void PopScreen() {
  if (ScreenDepth > 0) {
    const auto slot = static_cast<size_t>(ScreenDepth);
    SavedScreen& saved = *ScreenStack[slot];
    std::memcpy(VideoSegment(), saved.data(), CellBytes);
    PlaceCursor(saved[4000], saved[4001]);
    SetRestingCursor(saved_resting[slot].column, saved_resting[slot].row);
    ScreenStack[slot].reset();
    --ScreenDepth;
  }
  EmptyMessageLines();
}

}  // namespace quire
