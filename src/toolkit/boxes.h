// Message lines and framed, shadowed boxes.
#pragma once

#include <cstdint>

#include "text/bounded_string.h"

namespace quire {

constexpr int MessageLineCount = 46;

// The code page's double-line frame characters, for boxes and the help page.
constexpr uint8_t FrameTopLeft = 201;
constexpr uint8_t FrameTopRight = 187;
constexpr uint8_t FrameBottomLeft = 200;
constexpr uint8_t FrameBottomRight = 188;
constexpr uint8_t FrameHorizontal = 205;
constexpr uint8_t FrameVertical = 186;

extern BoundedString<76> MessageLines[MessageLineCount + 1];  // lines 1..46
extern int16_t MessageCount;                                  // the last non-empty line, at least 1
extern int16_t MessageWidth;                                  // the longest of lines 1..MessageCount

void EmptyMessageLines();
// Counts the message lines and their width, centring them when
// CenterMessages is set.
void MeasureMessage();
// The message lines in a box with its top-left corner at column, row (0 or
// less places it by itself); PopScreen takes it away.
void ShowMessage(int column, int row);
// ShowMessage, one key or button, and the box taken away again.
void MessageAndWait(int column, int row);

}  // namespace quire
