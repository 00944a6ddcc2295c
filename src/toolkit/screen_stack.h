// Saved screens: every box is taken away by putting back the whole screen
// as it was just before the box was drawn, up to ten deep.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace quire {

constexpr int ScreenStackSlots = 10;
constexpr int SavedScreenBytes = 4002;

// Bytes 0..3999 the cells, 4000 the cursor column, 4001 the cursor row.
using SavedScreen = std::array<uint8_t, SavedScreenBytes>;

extern std::array<std::unique_ptr<SavedScreen>, ScreenStackSlots + 1> ScreenStack;  // slots 1..10
extern int16_t ScreenDepth;                                                         // saved screens in use, 0..10

void PushScreen();
void PopScreen();

}  // namespace quire
