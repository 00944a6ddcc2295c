// The pieces' records read in file order into the contents: the frame, the
// title lines, the headings that are chapters (not a printed list of them),
// each bare heading's title line, the divisions' depths and the front matter.
// Internal to contents/: no other folder includes it.
#pragma once

#include <memory>
#include <optional>

#include "contents/contents.h"
#include "contents/line_records.h"

namespace quire::contents {

class Assembler;

// Takes the pieces one at a time, so that only the pieces under way are
// held in memory.
class Assembly {
 public:
  explicit Assembly(TextKind kind);
  ~Assembly();
  Assembly(const Assembly&) = delete;
  Assembly& operator=(const Assembly&) = delete;

  // The next piece in file order; false once the text has ended.
  bool Add(PieceRecords piece);
  Contents Finish();

 private:
  // Reads a piece's records, once the line after its last line is known.
  void Read(const PieceRecords& piece, bool next_first_blank);
  // Gives a piece's open last line (and its record) its end.
  static void CloseLine(PieceRecords& piece, uint64_t end);

  std::unique_ptr<Assembler> assembler_;
  std::optional<PieceRecords> pending_;  // the last piece added, not yet read
  bool stopped_ = false;                 // the body has ended
  bool done_ = false;                    // the text has ended
  bool first_ = true;                    // no piece added yet
  uint64_t text_end_ = 0;
  uint64_t lines_before_piece_ = 0;
  uint64_t lines_carried_ = 0;  // lines since the last record, from pieces before
  uint64_t nonblank_carried_ = 0;
  bool last_blank_ = true;  // the line before the piece; the text's start counts as blank
};

}  // namespace quire::contents
