#include "contents/line_records.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "contents/heading.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quire::contents {

namespace {

// The first byte of a line (after its indent) that may make it notable.
using ByteSet = std::array<bool, 256>;
constexpr ByteSet MakeSet(std::string_view bytes) {
  ByteSet set{};
  for (const char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}
// Keywords and roman numerals; frame markers; header fields.
constexpr ByteSet PlainFirst = MakeSet("CBPASLEIVX*T");
// Headings and fences; frame markers; header fields.
constexpr ByteSet MarkdownFirst = MakeSet("#`~*TAE");

bool IsLineByte(char c) { return c == '\n' || c == '\r' || c == 26; }

// The first CR, LF or 26 in [p, end), or end.
const char* FindBreak(const char* p, const char* end) {
#if defined(__SSE2__)
  // Bytes up to 26 are rare in text: find those sixteen at a time, then
  // look at each.
  const __m128i top = _mm_set1_epi8(26);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)));
    while (mask != 0) {
      const char* at = p + __builtin_ctz(mask);
      if (IsLineByte(*at)) return at;
      mask &= mask - 1;
    }
    p += 16;
  }
#endif
  while (p < end && !IsLineByte(*p)) ++p;
  return p;
}

}  // namespace

LineRecorder::LineRecorder(TextKind kind, uint64_t from, uint64_t limit, char before)
    : markdown_(kind == TextKind::Markdown),
      limit_(limit),
      interesting_(markdown_ ? MarkdownFirst.data() : PlainFirst.data()),
      pos_(from) {
  out_.end = from;
  head_.reserve(KeptBytes);
  if (from == 0 || before == '\n') {
    done_ = !StartLine(from);
  } else if (before == '\r') {
    skip_lf_ = true;
  } else {
    skipping_ = true;  // the line under way belongs to the piece before
  }
}

bool LineRecorder::StartLine(uint64_t start) {
  if (end_pending_) {
    out_.records.back().end = start;
    end_pending_ = false;
  }
  line_start_ = start;
  out_.end = start;
  return start < limit_;
}

bool LineRecorder::Feed(const char* data, size_t size) {
  if (done_) return false;
  const char* p = data;
  const char* const end = data + size;
  if (skip_lf_ && p < end) {
    skip_lf_ = false;
    if (*p == '\n') ++p;
    if (!StartLine(pos_ + static_cast<uint64_t>(p - data))) {
      done_ = true;
      return false;
    }
  }
  while (p < end) {
    const char* brk = FindBreak(p, end);
    if (brk == end) {
      if (!skipping_) {
        const auto n = static_cast<size_t>(end - p);
        if (head_.size() < KeptBytes) head_.append(p, std::min(n, KeptBytes - head_.size()));
        head_length_ += n;
        in_partial_ = true;
      }
      break;
    }
    const char c = *brk;
    if (c == 26) {
      // A line cut short by the end of the text is a line, an empty one none.
      if (!skipping_ && (in_partial_ || brk > p)) EndLine(p, brk);
      out_.text_ended = true;
      out_.end = pos_ + static_cast<uint64_t>(brk - data);
      if (end_pending_) out_.records.back().end = out_.end;
      end_pending_ = false;
      done_ = true;
      return false;
    }
    if (!skipping_) EndLine(p, brk);
    skipping_ = false;
    p = brk + 1;
    if (c == '\r') {
      if (p == end) {
        skip_lf_ = true;
        break;
      }
      if (*p == '\n') ++p;
    }
    if (!StartLine(pos_ + static_cast<uint64_t>(p - data))) {
      done_ = true;
      return false;
    }
  }
  pos_ += size;
  return true;
}

void LineRecorder::EndLine(const char* from, const char* to) {
  const auto n = static_cast<size_t>(to - from);
  if (!in_partial_) {
    // The whole line lies in this feed: looked at where it is.
    OnLine(from, std::min(n, KeptBytes), n > KeptBytes);
    return;
  }
  if (head_.size() < KeptBytes) head_.append(from, std::min(n, KeptBytes - head_.size()));
  head_length_ += n;
  OnLine(head_.data(), head_.size(), head_length_ > KeptBytes);
  head_.clear();
  head_length_ = 0;
  in_partial_ = false;
}

PieceRecords LineRecorder::Finish() {
  if (!done_) {
    if (in_partial_ && head_length_ > 0) {
      OnLine(head_.data(), head_.size(), head_length_ > KeptBytes);
      head_.clear();
      in_partial_ = false;
    }
    out_.end = pos_;
    if (end_pending_) out_.records.back().end = pos_;
    end_pending_ = false;
    done_ = true;
  }
  out_.lines_after = lines_since_;
  out_.nonblank_after = nonblank_since_;
  out_.last_blank = prev_blank_;
  return std::move(out_);
}

void LineRecorder::OnLine(const char* text, size_t size, bool cut) {
  const uint64_t index = out_.lines++;
  if (line_start_ == 0 && size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    size -= 3;
  }
  size_t indent = 0;
  while (indent < size && IsSpace(text[indent])) ++indent;
  const bool blank = indent == size && !cut;
  if (index == 0) out_.first_blank = blank;
  if (blank) {
    if (prev_recorded_) out_.records.back().flags |= LineRecord::NextBlank;
    prev_recorded_ = false;
    prev_blank_ = true;
    ++lines_since_;
    if (follow_lines_ > 0) --follow_lines_;
    return;
  }
  bool record = false;
  bool notable = false;
  if (indent < size && interesting_[static_cast<unsigned char>(text[indent])]) {
    notable = Notable(text, size, cut);
    record = notable;
  }
  record = record || follow_lines_ > 0 || follow_any_;
  follow_lines_ = notable ? 2 : 0;
  if (!notable) follow_any_ = false;
  if (!record) {
    prev_recorded_ = false;
    prev_blank_ = false;
    ++lines_since_;
    ++nonblank_since_;
    return;
  }
  LineRecord& r = out_.records.emplace_back();
  r.offset = line_start_;
  r.line = index;
  r.lines_before = lines_since_;
  r.nonblank_before = nonblank_since_;
  r.flags = prev_blank_ ? LineRecord::PrevBlank : 0;
  r.cut = cut;
  r.text.assign(text, size);
  lines_since_ = nonblank_since_ = 0;
  end_pending_ = true;
  prev_recorded_ = true;
  prev_blank_ = false;
}

bool LineRecorder::Notable(const char* text, size_t size, bool cut) {
  const std::string_view line(text, size);
  const std::string_view trimmed = Trimmed(line);
  const char first = trimmed[0];
  if (first == '*' || first == 'E') {
    if (const Marker marker = ParseMarker(trimmed); marker != Marker::None) {
      // The first line of text after an opening marker names what follows.
      if (marker == Marker::Start) follow_any_ = true;
      return true;
    }
  }
  std::string_view value;
  if ((first == 'T' || first == 'A' || first == 'E') && ParseField(trimmed, value) != Field::None) return true;
  if (markdown_) {
    return (first == '#' && ParseMarkdownHeading(line, value) != 0) ||
           ((first == '`' || first == '~') && ParseFence(line, false).length > 0);
  }
  return !cut && static_cast<bool>(ParseHeading(trimmed));
}

}  // namespace quire::contents
