// A decoded text as the rows of a page of any width: its lines (ended by a
// CR, an LF, or the two together) wrapped at word boundaries, every byte on
// some row. A place is a row start, found from the bytes around it and
// never from the whole text, so that the first page, End, and a step back
// anywhere cost a page's worth of wrapping, not the file's; long lines
// keep checkpoints of their row starts as they are passed, so that going
// back into one wraps at most a few dozen rows, and a line longer than an
// eighth of a mebibyte starts its rows afresh every quarter mebibyte, so
// that nothing wraps much more of a line than that.
// Internal to viewer/: no other folder includes it.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "text/chapter_source.h"
#include "text/wrap.h"

namespace quire {

struct RowPlace {
  uint64_t line = 0;  // where its rows are wrapped from: its line's first
                      // byte, or a restart in a long line
  uint64_t row = 0;   // its own first byte
  bool operator==(const RowPlace&) const = default;
};

class TextRows {
 public:
  // The text's bytes from `source` (kept by the caller), `size` of them.
  TextRows(ChapterSource& source, uint64_t size, WrapRules rules);

  void SetRules(const WrapRules& rules);
  // The lines whose continuation rows start further in: (line start,
  // columns), in order of their starts.
  void SetIndents(std::vector<std::pair<uint64_t, uint16_t>> indents) { indents_ = std::move(indents); }
  // The line starts of the text with its line ends as TextRows finds them,
  // from its first byte: for turning line numbers into places once.
  std::vector<uint64_t> LineStarts();
  const WrapRules& rules() const { return rules_; }
  uint64_t size() const { return size_; }

  // One row's bytes as drawn (its hanging spaces and line end left out),
  // valid until the next call, and the place after it; `last` for the
  // text's last row, after which `next` is the row itself.
  struct Shown {
    std::string_view text;
    int indent = 0;  // columns before it: a continuation row's indent
    RowPlace next;
    bool last = false;
  };
  Shown RowAt(const RowPlace& place);

  // The rows before and after; a place at either end stays where it is.
  RowPlace Next(const RowPlace& place) { return RowAt(place).next; }
  RowPlace Previous(const RowPlace& place);
  // The row that holds byte `offset` (the last row for the end).
  RowPlace PlaceOf(uint64_t offset);
  // The top of the last page of `page_rows` rows: the text's last row that
  // many rows up, or the first row.
  RowPlace LastPageTop(int page_rows);

  // Line numbers, 1 for the first, for the reading place and bookmarks:
  // the number of the line that starts at `line`, and the start of line
  // `number` (the last line's for a number past it). Each counts line ends
  // from the text's start.
  int64_t LineNumberOf(uint64_t line);
  uint64_t LineNumbered(int64_t number);

  // Bytes [offset, offset + want) or fewer at the end, as a view valid until
  // the next read.
  std::string_view Bytes(uint64_t offset, size_t want);

 private:
  // `offset` moved from the LF of a CR LF pair to its CR, which ends the line.
  uint64_t InLineEnd(uint64_t offset);
  // Where the rows that hold `offset` are wrapped from: the start of its
  // line, or of the stretch of a long line after its last restart.
  uint64_t OriginOf(uint64_t offset);
  // The bytes held from `offset` on, read afresh from it when it is not
  // held: a walk forward takes each read whole.
  std::string_view HeldFrom(uint64_t offset);
  // The bytes [start, end): from those held when they are, else read.
  std::string_view HeldOrRead(uint64_t start, uint64_t end);
  // The same for a line (or the stretch of one after a restart) known to
  // start at `line` with no line end from there to `offset`.
  uint64_t OriginIn(uint64_t line, uint64_t offset);
  // Restarts: the first character from a multiple of the restart distance
  // on (`nominal`, one such multiple); the first after `offset`; the last at
  // or before it (0 for the text's start).
  uint64_t RestartFrom(uint64_t nominal);
  uint64_t RestartAfter(uint64_t offset);
  uint64_t RestartAtOrBefore(uint64_t offset);
  // The start of the row of line `line` that holds `offset`, wrapping on from
  // the nearest checkpoint and noting checkpoints on the way.
  uint64_t RowStartIn(uint64_t line, uint64_t offset);

  // The columns a continuation row of the line starting at `line` starts at.
  int IndentOf(uint64_t line) const;

  ChapterSource& source_;
  std::vector<std::pair<uint64_t, uint16_t>> indents_;
  uint64_t size_;
  WrapRules rules_;
  // The bytes last read: [buffer_start_, buffer_start_ + buffer_.size()).
  std::vector<char> buffer_;
  uint64_t buffer_start_ = 0;
  std::vector<char> back_scan_;
  // The line last walked: its start, no line end in [start,
  // known_clear_until_), and its end once found, so that each byte of a long
  // line is looked at for a line end once; line ends do not depend on the
  // rules.
  uint64_t known_line_ = UINT64_MAX;
  uint64_t known_clear_until_ = 0;
  uint64_t known_end_ = UINT64_MAX;
  // The bytes of `piece` (from `row`, of the line starting at `line`) before
  // its first line end.
  size_t LineBytesIn(uint64_t line, uint64_t row, std::string_view piece);
  // The row starts passed in one long line, for going back into it.
  uint64_t checkpoint_line_ = UINT64_MAX;
  RowCheckpoints checkpoints_;
};

}  // namespace quire
