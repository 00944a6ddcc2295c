// The pieces' records read in file order into the contents: the frame, the
// title lines, the headings that are chapters (not a printed list of them),
// each bare heading's title line, the divisions' depths and the front matter.
#pragma once

#include <vector>

#include "contents/contents.h"
#include "contents/line_records.h"

namespace quire::contents {

Contents Assemble(std::vector<PieceRecords>& pieces, TextKind kind);

}  // namespace quire::contents
