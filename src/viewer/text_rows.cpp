#include "viewer/text_rows.h"

#include <algorithm>
#include <cstring>

namespace quire {

namespace {

// Bytes read at a time going forward; a row is decided by at most
// RowBytesMost of them, and most rows by the first few hundred.
constexpr size_t ReadAhead = 256 * 1024;
constexpr size_t BackScan = 64 * 1024;
// A first look at a row: enough for any row of ordinary text.
constexpr size_t FirstLook = 4096;
// A long line starts its rows afresh at the first character from every
// multiple of this in the file on that lies at least half of it past the
// line's start, so that no move, End, search hit or resize ever wraps more
// than about this much of a line: in a line of 100 MB they cost what they
// cost in a paragraph. A line shorter than half of it never restarts; in a
// longer one a row may end early once in this many bytes.
constexpr uint64_t RestartBytes = 256 * 1024;
constexpr uint64_t RestartAfterLineStart = RestartBytes / 2;
static_assert(RestartAfterLineStart > RowBytesMost);

// The first line end in `bytes`: a CR or an LF (a CR LF pair is one line
// end, found by its CR); its size when there is none. Looked for a stretch
// at a time, so that a text of one kind of line end is not searched to its
// end for the other on every line.
size_t FirstLineEnd(std::string_view bytes) {
  constexpr size_t Stretch = 512;
  for (size_t from = 0; from < bytes.size(); from += Stretch) {
    const char* p = bytes.data() + from;
    const size_t n = std::min(Stretch, bytes.size() - from);
    const void* lf = std::memchr(p, '\n', n);
    const size_t before_lf = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : n;
    if (const void* cr = std::memchr(p, '\r', before_lf))
      return from + static_cast<size_t>(static_cast<const char*>(cr) - p);
    if (lf) return from + before_lf;
  }
  return bytes.size();
}

// The last CR or LF in `bytes`, or npos.
size_t LastLineEndByte(std::string_view bytes) {
  const void* cr = memrchr(bytes.data(), '\r', bytes.size());
  const void* lf = memrchr(bytes.data(), '\n', bytes.size());
  const char* last = std::max(static_cast<const char*>(cr), static_cast<const char*>(lf));
  return last != nullptr ? static_cast<size_t>(last - bytes.data()) : std::string_view::npos;
}

}  // namespace

TextRows::TextRows(ChapterSource& source, uint64_t size, WrapRules rules)
    : source_(source), size_(size), rules_(rules) {}

void TextRows::SetRules(const WrapRules& rules) {
  rules_ = rules;
  checkpoint_line_ = UINT64_MAX;
  checkpoints_.Clear();
}

std::string_view TextRows::Bytes(uint64_t offset, size_t want) {
  if (offset >= size_) return {};
  want = static_cast<size_t>(std::min<uint64_t>(want, size_ - offset));
  const uint64_t held_end = buffer_start_ + buffer_.size();
  if (offset < buffer_start_ || offset + want > held_end) {
    buffer_.resize(std::max(want, ReadAhead));
    const auto room = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), size_ - offset));
    const size_t got = source_.ReadAt(offset, buffer_.data(), room);
    buffer_.resize(got);
    buffer_start_ = offset;
    want = std::min(want, got);
  }
  return {buffer_.data() + (offset - buffer_start_), want};
}

TextRows::Shown TextRows::RowAt(const RowPlace& place) {
  const uint64_t restart = RestartAfter(place.row);
  for (size_t look = FirstLook;; look = RowBytesMost + 1) {
    // One byte more than is looked at: the LF of a CR LF the look ends on.
    const std::string_view fetched = Bytes(place.row, look + 1);
    const std::string_view piece = fetched.substr(0, std::min(fetched.size(), look));
    size_t line_bytes = LineBytesIn(place.line, place.row, piece);
    // A long line that goes on past the next restart ends its rows there.
    const bool restarts = restart - place.row < line_bytes && restart - place.line >= RestartAfterLineStart;
    if (restarts) line_bytes = static_cast<size_t>(restart - place.row);
    const bool ended = line_bytes < piece.size() && !restarts;
    const bool whole_line = ended || restarts || place.row + piece.size() >= size_;
    const std::string_view line = piece.substr(0, line_bytes);
    const int indent = place.row > place.line ? IndentOf(place.line) : 0;
    WrapRules rules = rules_;
    rules.width = std::max(1, rules_.width - indent);
    const Row row = NextRow(line, 0, rules);
    // Cut short, the piece decides the row only when the row ends well
    // inside it; else the row is found again from a piece that must decide it.
    if (!whole_line && row.end + 8 >= line.size() && look <= RowBytesMost) continue;
    Shown shown{line.substr(row.begin, row.shown_end - row.begin), indent, place, false};
    if (row.end < line.size() || !whole_line) {
      shown.next = {place.line, place.row + row.end};
      return shown;
    }
    if (restarts) {
      shown.next = {restart, restart};
      return shown;
    }
    uint64_t next_line = place.row + line_bytes + (ended ? 1 : 0);
    if (ended && piece[line_bytes] == '\r' && line_bytes + 1 < fetched.size() && fetched[line_bytes + 1] == '\n') {
      ++next_line;
    }
    if (next_line < size_) {
      shown.next = {next_line, next_line};
    } else {
      shown.last = true;
    }
    return shown;
  }
}

uint64_t TextRows::RestartFrom(uint64_t nominal) {
  if (nominal >= size_) return size_;
  // Read aside, so that the bytes held for the rows stay held.
  const std::string_view bytes = HeldOrRead(nominal, std::min<uint64_t>(nominal + 4, size_));
  size_t skip = 0;
  while (skip < bytes.size() && (static_cast<uint8_t>(bytes[skip]) & 0xC0) == 0x80) ++skip;
  return nominal + skip;
}

uint64_t TextRows::RestartAfter(uint64_t offset) { return RestartFrom((offset / RestartBytes + 1) * RestartBytes); }

uint64_t TextRows::RestartAtOrBefore(uint64_t offset) {
  for (uint64_t k = offset / RestartBytes; k > 0; --k) {
    const uint64_t restart = RestartFrom(k * RestartBytes);
    if (restart <= offset) return restart;
  }
  return 0;
}

size_t TextRows::LineBytesIn(uint64_t line, uint64_t row, std::string_view piece) {
  if (line != known_line_) {
    known_line_ = line;
    known_clear_until_ = row;
    known_end_ = UINT64_MAX;
  }
  if (known_end_ != UINT64_MAX) return static_cast<size_t>(std::min<uint64_t>(piece.size(), known_end_ - row));
  const uint64_t piece_end = row + piece.size();
  if (piece_end <= known_clear_until_) return piece.size();
  const auto from = static_cast<size_t>(known_clear_until_ > row ? known_clear_until_ - row : 0);
  const size_t found = FirstLineEnd(piece.substr(from));
  if (from + found < piece.size()) {
    known_end_ = row + from + found;
    return from + found;
  }
  known_clear_until_ = piece_end;
  return piece.size();
}

int TextRows::IndentOf(uint64_t line) const {
  if (indents_.empty()) return 0;
  const auto found = std::lower_bound(indents_.begin(), indents_.end(), std::make_pair(line, uint16_t{0}));
  return found != indents_.end() && found->first == line ? found->second : 0;
}

std::vector<uint64_t> TextRows::LineStarts() {
  std::vector<uint64_t> starts;
  if (size_ > 0) starts.push_back(0);
  for (uint64_t at = 0; at < size_;) {
    const std::string_view piece = HeldFrom(at);
    if (piece.empty()) break;  // the text is shorter now
    const size_t end = FirstLineEnd(piece);
    if (end == piece.size()) {
      at += piece.size();
      continue;
    }
    at += end + 1;
    if (piece[end] == '\r' && at < size_ && HeldFrom(at).starts_with('\n')) ++at;
    if (at < size_) starts.push_back(at);
  }
  return starts;
}

uint64_t TextRows::InLineEnd(uint64_t offset) {
  if (offset > 0 && offset < size_ && Bytes(offset - 1, 2) == "\r\n") return offset - 1;
  return offset;
}

uint64_t TextRows::OriginIn(uint64_t line, uint64_t offset) {
  // The restarts after a line's start are every one at least half the
  // distance past it: the last before `offset`, if it is one, else none.
  if (offset - line < RestartAfterLineStart) return line;
  const uint64_t restart = RestartAtOrBefore(offset);
  return restart > line && restart - line >= RestartAfterLineStart ? restart : line;
}

std::string_view TextRows::HeldFrom(uint64_t offset) {
  const uint64_t held_end = buffer_start_ + buffer_.size();
  if (offset < buffer_start_ || offset >= held_end) return Bytes(offset, ReadAhead);
  return {buffer_.data() + (offset - buffer_start_), static_cast<size_t>(held_end - offset)};
}

std::string_view TextRows::HeldOrRead(uint64_t start, uint64_t end) {
  const auto length = static_cast<size_t>(end - start);
  if (start >= buffer_start_ && end <= buffer_start_ + buffer_.size()) {
    return {buffer_.data() + (start - buffer_start_), length};
  }
  back_scan_.resize(BackScan);
  const size_t got = source_.ReadAt(start, back_scan_.data(), length);
  return {back_scan_.data(), std::min(got, length)};
}

uint64_t TextRows::OriginOf(uint64_t offset) {
  // The LF of a CR LF pair ends the line its CR ends.
  offset = InLineEnd(std::min(offset, size_));
  // Within the line last walked, no line end stands before `offset`.
  if (known_line_ != UINT64_MAX && known_line_ <= offset &&
      (offset <= known_clear_until_ || (known_end_ != UINT64_MAX && offset <= known_end_))) {
    return OriginIn(known_line_, offset);
  }
  // The line's start is looked for no further back than twice the restart
  // distance: a line that starts further back has restarted since.
  const uint64_t floor = offset > 2 * RestartBytes ? offset - 2 * RestartBytes : 0;
  uint64_t line = floor;
  // Most lines end within the first look back, often in the bytes held.
  size_t step = FirstLook;
  for (uint64_t end = offset; end > floor; step = BackScan) {
    const uint64_t start = std::max(floor, end > step ? end - step : 0);
    const size_t last = LastLineEndByte(HeldOrRead(start, end));
    if (last != std::string_view::npos) {
      line = start + last + 1;
      break;
    }
    end = start;
  }
  const uint64_t origin = OriginIn(line, offset);
  if (origin != known_line_) {
    known_line_ = origin;
    known_clear_until_ = offset;
    known_end_ = UINT64_MAX;
  } else {
    known_clear_until_ = std::max(known_clear_until_, offset);
  }
  return origin;
}

uint64_t TextRows::RowStartIn(uint64_t line, uint64_t offset) {
  if (checkpoint_line_ != line) {
    checkpoints_.Clear();
    checkpoint_line_ = line;
  }
  const RowCheckpoints::Checkpoint from = checkpoints_.AtOrBefore(offset - line);
  uint64_t row_number = from.row;
  RowPlace place{line, line + from.start};
  while (true) {
    checkpoints_.Passed(row_number, place.row - line);
    const Shown shown = RowAt(place);
    if (shown.last || shown.next.line != line || shown.next.row > offset) return place.row;
    place = shown.next;
    ++row_number;
  }
}

RowPlace TextRows::Previous(const RowPlace& place) {
  if (place.row > place.line) return {place.line, RowStartIn(place.line, place.row - 1)};
  if (place.line == 0) return place;
  // The byte before: a line end's, or the last of the stretch before a
  // restart.
  const uint64_t before = InLineEnd(place.line - 1);
  const uint64_t origin = OriginOf(before);
  return {origin, RowStartIn(origin, before)};
}

RowPlace TextRows::PlaceOf(uint64_t offset) {
  if (size_ == 0) return {};
  offset = InLineEnd(std::min(offset, size_ - 1));
  const uint64_t origin = OriginOf(offset);
  return {origin, RowStartIn(origin, offset)};
}

RowPlace TextRows::LastPageTop(int page_rows) {
  RowPlace top = PlaceOf(size_);
  for (int k = 1; k < page_rows; ++k) {
    const RowPlace up = Previous(top);
    if (up == top) break;
    top = up;
  }
  return top;
}

int64_t TextRows::LineNumberOf(uint64_t line) {
  // Every CR and every LF ends a line, but for an LF right after a CR.
  int64_t ends = 0;
  bool after_cr = false;
  for (uint64_t at = 0; at < line;) {
    const std::string_view piece = Bytes(at, static_cast<size_t>(std::min<uint64_t>(ReadAhead, line - at)));
    if (piece.empty()) break;
    ends += std::count(piece.begin(), piece.end(), '\n');
    if (after_cr && piece.front() == '\n') --ends;
    for (const char* cr = piece.data();;) {
      const auto left = static_cast<size_t>(piece.data() + piece.size() - cr);
      cr = static_cast<const char*>(std::memchr(cr, '\r', left));
      if (cr == nullptr) break;
      ++ends;
      ++cr;
      if (cr < piece.data() + piece.size() && *cr == '\n') --ends;
    }
    after_cr = piece.back() == '\r';
    at += piece.size();
  }
  return ends + 1;
}

uint64_t TextRows::LineNumbered(int64_t number) {
  RowPlace line;
  for (int64_t k = 1; k < number; ++k) {
    // The row walk would wrap every row: a line's end is found directly.
    uint64_t at = line.line;
    for (;;) {
      const std::string_view piece = HeldFrom(at);
      const size_t end = FirstLineEnd(piece);
      if (end < piece.size()) {
        at += end;
        break;
      }
      at += piece.size();
      if (piece.empty() || at >= size_) return line.line;
    }
    uint64_t next = at + 1;
    if (Bytes(at, 2) == "\r\n") ++next;
    if (next >= size_) return line.line;
    line.line = next;
  }
  return line.line;
}

}  // namespace quire
