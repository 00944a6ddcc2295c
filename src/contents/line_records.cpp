#include "contents/line_records.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "contents/heading.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quire::contents {

namespace {

// The first two bytes of a line (after its indent; 0 for none) that may
// make it notable, one bit a pair.
using PairSet = std::array<uint64_t, 65536 / 64>;

constexpr void Add(PairSet& set, char first, std::string_view seconds) {
  for (const char second : seconds) {
    const unsigned pair =
        static_cast<unsigned>(static_cast<unsigned char>(first)) << 8 | static_cast<unsigned char>(second);
    set[pair / 64] |= uint64_t{1} << (pair % 64);
  }
}

constexpr std::string_view AnyByte() {
  return std::string_view(
      "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
      "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f"
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\x7f",
      128);
}

// Frame markers and header fields, in every kind of text.
constexpr void AddFrame(PairSet& set) {
  Add(set, '*', AnyByte());
  Add(set, 'E', "nNd");  // "End of ..." in any case, "Editor:"
  Add(set, 'e', "nN");
  Add(set, 'T', "ir");  // "Title:", "Translator:"
  Add(set, 'A', "u");   // "Author:"
}

constexpr PairSet PlainPairs() {
  PairSet set{};
  AddFrame(set);
  // Keywords in capitals and capitalised.
  Add(set, 'C', "Hh");
  Add(set, 'B', "Oo");
  Add(set, 'P', "AaRr");
  Add(set, 'A', "Cc");
  Add(set, 'S', "CcTt");
  Add(set, 'L', "Ee");
  Add(set, 'E', "Pp");
  Add(set, 'I', "Nn");
  // Roman numerals: alone, before a full stop, or before more numerals.
  for (const char first : std::string_view("IVXLC")) Add(set, first, std::string_view("IVXLCDM. \t\0", 11));
  return set;
}

constexpr PairSet MarkdownPairs() {
  PairSet set{};
  AddFrame(set);
  for (const char first : std::string_view("#`~")) Add(set, first, AnyByte());
  return set;
}

constexpr PairSet PlainNotable = PlainPairs();
constexpr PairSet MarkdownNotable = MarkdownPairs();

bool IsLineByte(char c) { return c == '\n' || c == '\r' || c == 26; }

// For each 64 bytes of [p, p + size), a mask of those up to 26: CR, LF and
// 26 among them, rare others (tabs) that the caller passes over.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void LowMasksAvx2(const char* p, size_t blocks, uint64_t* out) {
  const __m256i top = _mm256_set1_epi8(26);
  for (size_t k = 0; k < blocks; ++k, p += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(a, top), a)));
    const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(b, top), b)));
    out[k] = uint64_t{high} << 32 | low;
  }
}
#endif

void LowMasks(const char* p, size_t size, uint64_t* out) {
  [[maybe_unused]] const size_t blocks = size / 64;
  size_t k = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    LowMasksAvx2(p, blocks, out);
    k = blocks;
  }
#endif
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(26);
  for (; k < blocks; ++k) {
    uint64_t mask = 0;
    for (int j = 0; j < 4; ++j) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * 64 + static_cast<size_t>(j) * 16));
      mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)))} << (16 * j);
    }
    out[k] = mask;
  }
#endif
  for (; k * 64 < size; ++k) {
    uint64_t mask = 0;
    const size_t n = std::min<size_t>(64, size - k * 64);
    for (size_t i = 0; i < n; ++i) {
      if (static_cast<unsigned char>(p[k * 64 + i]) <= 26) mask |= uint64_t{1} << i;
    }
    out[k] = mask;
  }
}

}  // namespace

LineRecorder::LineRecorder(TextKind kind, uint64_t from, uint64_t limit, char before)
    : markdown_(kind == TextKind::Markdown),
      limit_(limit),
      notable_pairs_(markdown_ ? MarkdownNotable.data() : PlainNotable.data()),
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
  if (start >= limit_) return false;
  if (out_.first_line == PieceRecords::NoLine) out_.first_line = start;
  return true;
}

// Most lines pass here without a call: a blank one, or one of text that
// needs no closer look.
[[gnu::always_inline]] inline void LineRecorder::OnLine(const char* text, size_t size, bool cut) {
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
  bool notable = false;
  const unsigned pair = static_cast<unsigned>(static_cast<unsigned char>(text[indent])) << 8 |
                        (indent + 1 < size ? static_cast<unsigned char>(text[indent + 1]) : 0u);
  if (notable_pairs_[pair / 64] >> (pair % 64) & 1) notable = Notable(text, size, cut);
  const bool record = notable || follow_lines_ > 0 || follow_any_;
  follow_lines_ = notable ? 2 : 0;
  if (!notable) follow_any_ = false;
  if (!record) {
    prev_recorded_ = false;
    prev_blank_ = false;
    ++lines_since_;
    ++nonblank_since_;
    return;
  }
  Record(index, text, size, cut);
}

void LineRecorder::Record(uint64_t index, const char* text, size_t size, bool cut) {
  LineRecord& r = out_.records.emplace_back();
  r.offset = line_start_;
  r.line = index;
  r.lines_before = lines_since_;
  r.nonblank_before = nonblank_since_;
  r.flags = prev_blank_ ? LineRecord::PrevBlank : 0;
  r.cut = cut;
  r.text_at = out_.texts.size();
  r.text_size = static_cast<uint16_t>(size);
  out_.texts.append(text, size);
  lines_since_ = nonblank_since_ = 0;
  end_pending_ = true;
  prev_recorded_ = true;
  prev_blank_ = false;
}

// The next n bytes of a line that runs across feeds: its first KeptBytes
// are kept, the rest only counted.
[[gnu::always_inline]] inline void LineRecorder::KeepHead(const char* from, size_t n) {
  if (head_.size() < KeptBytes) head_.append(from, std::min(n, KeptBytes - head_.size()));
  head_length_ += n;
}

[[gnu::always_inline]] inline void LineRecorder::EndLine(const char* from, const char* to) {
  const auto n = static_cast<size_t>(to - from);
  if (!in_partial_) {
    // The whole line lies in this feed: looked at where it is.
    OnLine(from, std::min(n, KeptBytes), n > KeptBytes);
    return;
  }
  KeepHead(from, n);
  OnLine(head_.data(), head_.size(), head_length_ > KeptBytes);
  head_.clear();
  head_length_ = 0;
  in_partial_ = false;
}

// A 26 at `brk`, offset `at`: the text ends there. The line it cuts short
// is a line, an empty one none.
inline void LineRecorder::EndText(const char* p, const char* brk, uint64_t at) {
  if (!skipping_ && (in_partial_ || brk > p)) EndLine(p, brk);
  out_.text_ended = true;
  out_.end = at;
  if (end_pending_) out_.records.back().end = out_.end;
  end_pending_ = false;
  done_ = true;
}

bool LineRecorder::Feed(const char* data, size_t size) {
  // Still inside the line of the piece before at the piece's end: no line
  // starts in it.
  if (skipping_ && pos_ >= limit_) done_ = true;
  if (done_) return false;
  const char* p = data;  // the current line's first byte in this feed
  const char* const end = data + size;
  const auto offset = [&](const char* at) { return pos_ + static_cast<uint64_t>(at - data); };
  if (skip_lf_ && p < end) {
    skip_lf_ = false;
    if (*p == '\n') ++p;
    if (!StartLine(offset(p))) {
      done_ = true;
      return false;
    }
  }
  // The line ends found a span at a time from masks of the low bytes.
  constexpr size_t Span = 16384;
  uint64_t masks[Span / 64];
  for (const char* span = data; span < end; span += Span) {
    const size_t n = std::min<size_t>(Span, static_cast<size_t>(end - span));
    LowMasks(span, n, masks);
    for (size_t k = 0; k * 64 < n; ++k) {
      for (uint64_t m = masks[k]; m != 0; m &= m - 1) {
        const char* brk = span + k * 64 + static_cast<size_t>(__builtin_ctzll(m));
        const char c = *brk;
        // Before p: the LF of a CR LF already passed.
        if (brk < p || !IsLineByte(c)) continue;
        if (c == 26) {
          EndText(p, brk, offset(brk));
          return false;
        }
        if (!skipping_) EndLine(p, brk);
        skipping_ = false;
        p = brk + 1;
        if (c == '\r') {
          if (p == end) {
            skip_lf_ = true;  // the next feed tells
            continue;
          }
          if (*p == '\n') ++p;
        }
        if (!StartLine(offset(p))) {
          done_ = true;
          return false;
        }
      }
    }
  }
  if (p < end && !skipping_) {
    // The line runs on into the next feed.
    KeepHead(p, static_cast<size_t>(end - p));
    in_partial_ = true;
  }
  pos_ += size;
  return !LeftLineOpen();
}

// A line that runs on past the piece is known by its first bytes; the
// pieces after it find where it ends, so that a text of one long line is
// not read to its end by every piece before it.
bool LineRecorder::LeftLineOpen() {
  if (!in_partial_ || head_length_ <= KeptBytes || pos_ < limit_) return false;
  OnLine(head_.data(), head_.size(), true);
  head_.clear();
  in_partial_ = false;
  end_pending_ = false;
  out_.end = pos_;
  out_.end_open = true;
  done_ = true;
  return true;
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
    out_.ran_out = true;
    done_ = true;
  }
  out_.lines_after = lines_since_;
  out_.nonblank_after = nonblank_since_;
  out_.last_blank = prev_blank_;
  return std::move(out_);
}

bool LineRecorder::Notable(const char* text, size_t size, bool cut) {
  const std::string_view line(text, size);
  const std::string_view trimmed = Trimmed(line);
  const char first = trimmed[0];
  if (first == '*' || first == 'E' || first == 'e') {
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
