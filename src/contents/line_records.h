// The one pass over a text's bytes: its lines found by the reading rule of
// a single text file (a line ends at CR, CR LF or LF; the byte 26 or the
// end of the bytes ends the text), and the few lines worth a closer look
// kept as records, with counts of the lines between them. A text can be cut
// into pieces, each recorded on its own (on several threads) and put back
// together in order: a piece holds the lines that start inside it.
// Internal to contents/: no other folder includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contents/contents.h"

namespace quire::contents {

struct LineRecord {
  static constexpr uint8_t PrevBlank = 1;  // the line before it in the piece is blank
  static constexpr uint8_t NextBlank = 2;  // the line after it in the piece is blank

  uint64_t offset = 0;           // the line's first byte
  uint64_t end = 0;              // where the next line starts (the text's end after the last)
  uint64_t line = 0;             // 0-based in its piece
  uint64_t lines_before = 0;     // lines between the record before it in the piece (or the piece's start) and it
  uint64_t nonblank_before = 0;  // how many of those hold more than spaces
  // Its first bytes (a byte order mark at the text's start left out), in
  // the piece's `texts`.
  size_t text_at = 0;
  uint16_t text_size = 0;
  uint8_t flags = 0;
  bool cut = false;  // the line is longer than the bytes kept of it
};

struct PieceRecords {
  std::vector<LineRecord> records;
  std::string texts;  // the records' bytes, one after another
  uint64_t lines = 0;
  uint64_t lines_after = 0;  // lines after the last record (or all of them)
  uint64_t nonblank_after = 0;
  bool first_blank = false;
  bool last_blank = false;
  bool text_ended = false;  // a 26 ended the text here
  uint64_t end = 0;         // where the next piece's lines start, or where the text ended
  // The piece's last line runs on past the piece, read only as far as its
  // first bytes: where it ends (`end`, and the end of its record) is the
  // first line start of a piece after, or the text's end.
  bool end_open = false;
  bool ran_out = false;          // the bytes were over before the piece's end
  uint64_t first_line = NoLine;  // where its first line starts
  static constexpr uint64_t NoLine = ~uint64_t{0};

  std::string_view TextOf(const LineRecord& r) const { return std::string_view(texts).substr(r.text_at, r.text_size); }
};

class LineRecorder {
 public:
  static constexpr size_t KeptBytes = 256;

  // Records the lines that start at or after `from` and before `limit`;
  // `before` is the byte at from - 1 (any byte when from is 0). The bytes
  // are then fed in order from `from` on.
  LineRecorder(TextKind kind, uint64_t from, uint64_t limit, char before);

  // The next bytes; false once no more are needed.
  bool Feed(const char* data, size_t size);
  // The bytes are over (a last line without a line end is a line too).
  PieceRecords Finish();

 private:
  bool StartLine(uint64_t start);
  void KeepHead(const char* from, size_t n);
  void EndLine(const char* from, const char* to);
  void EndText(const char* p, const char* brk, uint64_t at);
  // Ends the piece inside a line that runs on past it, once its first bytes
  // are kept; false while the line may still end inside the piece.
  bool LeftLineOpen();
  void OnLine(const char* text, size_t size, bool cut);
  void Record(uint64_t index, const char* text, size_t size, bool cut);
  bool Notable(const char* text, size_t size, bool cut);

  const bool markdown_;
  const uint64_t limit_;
  const uint64_t* notable_pairs_;  // the first two bytes of the lines that may be notable
  PieceRecords out_;
  uint64_t pos_;                 // offset of the next byte fed
  uint64_t line_start_ = 0;      // offset of the current line
  bool skipping_ = false;        // before the piece's first line start
  bool skip_lf_ = false;         // a CR ended the last line: an LF next belongs to it
  bool done_ = false;            // the piece's lines are all seen
  bool end_pending_ = false;     // the last record's end is the next line's start
  std::string head_;             // the current line's first bytes, while it runs across feeds
  bool in_partial_ = false;      // head_ holds the start of the current line
  size_t head_length_ = 0;       // the current line's bytes so far
  bool prev_blank_ = false;      // the line before is blank
  bool prev_recorded_ = false;   // the line before is the last record
  int follow_lines_ = 0;         // the next non-blank line within this many lines is recorded
  bool follow_any_ = true;       // the next non-blank line is recorded
  uint64_t lines_since_ = 0;     // lines since the last record
  uint64_t nonblank_since_ = 0;  // non-blank ones among them
};

}  // namespace quire::contents
