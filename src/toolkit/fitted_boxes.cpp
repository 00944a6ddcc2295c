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

// One message line (a view into `whole`, whose decoded text is `utf8` or
// empty) as rows of at most `width` cells, views into it, broken after
// the last blank that fits, a word longer than a row cut across rows
// between characters.
void WrapLine(std::string_view line, std::string_view whole, std::string_view utf8, int width,
              std::vector<std::string_view>* rows) {
  const auto most = static_cast<size_t>(width);
  if (line.size() <= most) {
    rows->push_back(line);
    return;
  }
  while (line.size() > most) {
    size_t cut = line.rfind(' ', most);
    if (cut == std::string_view::npos || cut == 0) {
      const auto from = static_cast<size_t>(line.data() - whole.data());
      cut = utf8.empty() ? most : std::max<size_t>(1, CellRange(utf8, from, most).cells);
    }
    rows->push_back(Trimmed(line.substr(0, cut), false));
    line.remove_prefix(cut);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  if (!line.empty()) rows->push_back(line);
}

// The blanks before a line of `cells` cells centred on `width` as
// MeasureMessage centres: a blank after, then one before, in turn.
size_t LeadingBlanks(size_t cells, int width) {
  return cells < static_cast<size_t>(width) ? (static_cast<size_t>(width) - cells) / 2 : 0;
}

std::string Centred(const std::string& line, size_t cells, int width) {
  const size_t lead = LeadingBlanks(cells, width);
  const size_t after = std::max<size_t>(static_cast<size_t>(width), cells) - cells - lead;
  return std::string(lead, ' ') + line + std::string(after, ' ');
}

// The lines wrapped to `width`, the box as wide as that: a field below a
// question (InputBox) gets the whole width.
void WrapMessageLines(int width) {
  struct Row {
    std::string bytes;
    std::string utf8;  // its decoded text, or empty
  };
  std::vector<Row> rows;
  for (int i = 1; i <= MessageCount; ++i) {
    const std::string_view line = MessageLines[i].view();
    // Blanks around a line too wide for the box only placed it on the
    // 80 x 25 screen; a centred line's are MeasureMessage's padding, put
    // back below for the narrower width.
    const bool fits = static_cast<int>(line.size()) <= width && !CenterMessages;
    std::vector<std::string_view> pieces;
    WrapLine(fits ? line : Trimmed(line, true), line, MessageUtf8[i], width, &pieces);
    for (const std::string_view piece : pieces) {
      const auto from = static_cast<size_t>(piece.data() - line.data());
      const std::string_view utf8 = CellRange(MessageUtf8[i], from, piece.size()).text;
      rows.push_back({std::string(piece), std::string(utf8)});
    }
  }
  rows.resize(std::min(rows.size(), static_cast<size_t>(MessageLineCount)));
  EmptyMessageLines();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const auto line = static_cast<int>(i) + 1;
    if (row.utf8.empty()) {
      MessageLines[line].Assign(CenterMessages ? Centred(row.bytes, row.bytes.size(), width) : row.bytes);
    } else {
      SetMessageText(line, CenterMessages ? Centred(row.utf8, row.bytes.size(), width) : row.utf8);
    }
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
    for (int i = most_lines + 1; i <= MessageCount; ++i) {
      MessageLines[i].Clear();
      MessageUtf8[i].clear();
    }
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

void PutCut(std::string_view text, int width, std::string_view utf8) {
  if (static_cast<int>(text.size()) <= width) {
    PutLineCells(text, utf8, 0, text.size());
    return;
  }
  PutLineCells(text, utf8, 0, static_cast<size_t>(std::max(0, width - 1)));
  PutUtf8(Ellipsis);
}

void PutFitted(std::string_view line, int width, std::string_view utf8) {
  // Centred on the widest line, a line is padded past a narrower box.
  const std::string_view own = CenterMessages ? Trimmed(line, true) : line;
  const auto from = static_cast<size_t>(own.data() - line.data());
  const std::string_view own_utf8 = CellRange(utf8, from, own.size()).text;
  if (static_cast<int>(line.size()) <= width) {
    PutLineCells(line, utf8, 0, line.size());
  } else if (static_cast<int>(own.size()) <= width) {
    const size_t lead = LeadingBlanks(own.size(), width);
    for (size_t i = 0; i < lead; ++i) PutChar(' ');
    PutLineCells(own, own_utf8, 0, own.size());
    for (size_t i = lead + own.size(); i < static_cast<size_t>(width); ++i) PutChar(' ');
  } else {
    PutCut(own, width, own_utf8);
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
    PutFitted(MessageLines[i].view(), width, MessageUtf8[i]);
  }
  HideCursor();
}

}  // namespace quire
