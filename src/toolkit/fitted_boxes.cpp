#include "toolkit/fitted_boxes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/screen.h"
#include "toolkit/box_frame.h"
#include "toolkit/boxes.h"
#include "toolkit/state.h"

namespace quire {

namespace {

constexpr std::string_view Ellipsis = "\xe2\x80\xa6";  // U+2026

std::string_view Trimmed(std::string_view line, bool leading) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  while (leading && !line.empty() && line.front() == ' ') line.remove_prefix(1);
  return line;
}

// One message line as rows of at most `width` characters, broken after the
// last blank that fits, a word longer than a row cut across rows.
void WrapLine(std::string_view line, int width, std::vector<std::string>* rows) {
  const auto most = static_cast<size_t>(width);
  if (line.size() <= most) {
    rows->emplace_back(line);
    return;
  }
  while (line.size() > most) {
    size_t cut = line.rfind(' ', most);
    if (cut == std::string_view::npos || cut == 0) cut = most;
    rows->emplace_back(Trimmed(line.substr(0, cut), false));
    line.remove_prefix(cut);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  if (!line.empty()) rows->emplace_back(line);
}

// Padded to `width` as MeasureMessage centres: a blank after, then one
// before, in turn.
std::string Centred(std::string line, int width) {
  while (static_cast<int>(line.size()) < width) {
    line.push_back(' ');
    if (static_cast<int>(line.size()) < width) line.insert(line.begin(), ' ');
  }
  return line;
}

// The lines wrapped to `width`, the box as wide as that: a field below a
// question (InputBox) gets the whole width.
void WrapMessageLines(int width) {
  std::vector<std::string> rows;
  for (int i = 1; i <= MessageCount; ++i) {
    const std::string_view line = MessageLines[i].view();
    // Blanks around a line too wide for the box only placed it on the
    // 80 x 25 screen; a centred line's are MeasureMessage's padding, put
    // back below for the narrower width.
    const bool fits = static_cast<int>(line.size()) <= width && !CenterMessages;
    WrapLine(fits ? line : Trimmed(line, true), width, &rows);
  }
  rows.resize(std::min(rows.size(), static_cast<size_t>(MessageLineCount)));
  EmptyMessageLines();
  for (size_t i = 0; i < rows.size(); ++i) {
    MessageLines[i + 1].Assign(CenterMessages ? Centred(rows[i], width) : rows[i]);
  }
  MessageCount = static_cast<int16_t>(std::max<size_t>(rows.size(), 1));
  MessageWidth = static_cast<int16_t>(width);
}

}  // namespace

int MostBoxTextColumns() { return std::max(1, ScreenWidth() - 5); }

void FitMessageToScreen(int* column, int* row) {
  if (MessageWidth > MostBoxTextColumns()) WrapMessageLines(MostBoxTextColumns());
  // The frame's two rows and the shadow's.
  const int most_lines = std::max(1, ScreenHeight() - 3);
  if (MessageCount > most_lines) {
    for (int i = most_lines + 1; i <= MessageCount; ++i) MessageLines[i].Clear();
    MessageCount = static_cast<int16_t>(most_lines);
    size_t widest = 0;
    for (int i = 1; i <= MessageCount; ++i) widest = std::max(widest, MessageLines[i].length());
    MessageWidth = static_cast<int16_t>(widest);
  }
  const bool placed = *column > 0 && *row > 0;
  const bool runs_off = *column + MessageWidth + 4 > ScreenWidth() || *row + MessageCount + 2 > ScreenHeight();
  if (placed && !runs_off) return;
  // Centred as AutoPlaceBox centres, never left of the screen's first
  // column or above its first row.
  *column = std::max(1, ScreenWidth() / 2 - 2 - MessageWidth / 2);
  *row = std::max(1, ScreenHeight() / 2 - 1 - MessageCount / 2);
}

void PutCut(std::string_view text, int width) {
  if (static_cast<int>(text.size()) <= width) {
    PutText(text);
    return;
  }
  PutText(text.substr(0, static_cast<size_t>(std::max(0, width - 1))));
  PutUtf8(Ellipsis);
}

void PutFitted(std::string_view line, int width) {
  // Centred on the widest line, a line is padded past a narrower box.
  const std::string_view own = CenterMessages ? Trimmed(line, true) : line;
  if (static_cast<int>(line.size()) <= width) {
    PutText(line);
  } else if (static_cast<int>(own.size()) <= width) {
    PutText(Centred(std::string(own), width));
  } else {
    PutCut(own, width);
  }
}

void ShowCutMessage(int row) {
  MeasureMessage();
  const int width = std::min<int>(MessageWidth, MostBoxTextColumns());
  OpenBox(std::max(1, ScreenWidth() / 2 - 2 - width / 2), row, width, MessageCount);
  SetInk(BoxInk);
  SetPaper(BoxPaper);
  for (int i = 1; i <= MessageCount; ++i) {
    PlaceCursor(BoxLeft + 2, BoxTop + i);
    PutFitted(MessageLines[i].view(), width);
  }
  HideCursor();
}

}  // namespace quire
