// Message lines and framed, shadowed boxes.
#pragma once

#include <cstdint>

#include "console/bounded_string.h"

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
extern int16_t MessageCount;  // the last non-empty line, at least 1
extern int16_t MessageWidth;  // the longest of lines 1..MessageCount

void EmptyMessageLines();
void CountMessageLines();
void CenterMessageLines();
void MeasureMessage();
void AutoPlaceBox();
void DrawBox(int w, int n);
void OpenBox(int column, int row, int width, int lines);
void ShowMessage(int column, int row);
void MessageAndWait(int column, int row);

}  // namespace quire
