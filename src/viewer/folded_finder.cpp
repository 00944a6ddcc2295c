#include "viewer/folded_finder.h"

#include <string.h>

#include <algorithm>

#include "text/bounded_string.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quire {

namespace {

// Whether `text` (upper case) stands at p, comparing p folded.
bool FoldedAt(const char* p, const std::string& text) {
  for (size_t k = 0; k < text.size(); ++k) {
    if (UpperAscii(p[k]) != text[k]) return false;
  }
  return true;
}

#if defined(__SSE2__)
// Sixteen bytes with a..z folded to upper case.
__m128i Fold16(__m128i v) {
  // a..z land on -128..-103 after this shift, below -102 signed.
  const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>('a' - 128)));
  const __m128i lower = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
  return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(32)));
}
#endif

// Whether `text` starts anywhere in [p, p + size - text.size()].
bool FindFolded(const char* p, size_t size, const std::string& text) {
  const size_t n = text.size();
  if (size < n) return false;
  const size_t last_start = size - n;
  size_t i = 0;
#if defined(__SSE2__)
  // Candidates are the places where the first and the last character both
  // match; only those are compared whole.
  const __m128i first = _mm_set1_epi8(text.front());
  const __m128i last = _mm_set1_epi8(text.back());
  for (; i + 16 <= last_start + 1; i += 16) {
    const __m128i a = Fold16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    const __m128i b = Fold16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + n - 1)));
    unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask) {
      const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
      if (FoldedAt(p + i + j, text)) return true;
      mask &= mask - 1;
    }
  }
#endif
  for (; i <= last_start; ++i) {
    if (UpperAscii(p[i]) == text.front() && FoldedAt(p + i, text)) return true;
  }
  return false;
}

}  // namespace

void FoldedFinder::FindStarters(TextEncoding encoding) {
  const char first = text_.front();
  auto shows_first = [first](char32_t code_point) {
    const ShownCells cells = ShownFor(code_point);
    for (uint8_t i = 0; i < cells.count; ++i) {
      if (UpperAscii(cells.bytes[i]) == first) return true;
    }
    return false;
  };
  bool starts[256] = {};
  // A letter is looked for in both cases at once, apart from the ranges.
  if (first >= 'A' && first <= 'Z') {
    letter_ = static_cast<uint8_t>(first | 0x20);
  } else {
    for (unsigned byte = 0; byte < 0x80; ++byte) starts[byte] = UpperAscii(static_cast<char>(byte)) == first;
  }
  if (encoding == TextEncoding::Latin1) {
    for (unsigned byte = 0x80; byte < 0x100; ++byte) starts[byte] = shows_first(byte);
  } else {
    // UTF-8: the 64 characters of each two-byte lead are looked at; a lead
    // of three or four bytes may start anything.
    for (unsigned lead = 0xC2; lead < 0xE0; ++lead) {
      for (char32_t low = 0; low < 0x40 && !starts[lead]; ++low) starts[lead] = shows_first(((lead & 0x1F) << 6) | low);
    }
    for (unsigned byte = 0xE0; byte < 0x100; ++byte) starts[byte] = true;
  }
  // A malformed sequence shows as '?', and starts at a byte above ASCII.
  if (first == '?') std::fill(starts + 0x80, starts + 0x100, true);
  for (unsigned byte = 0; byte < 0x100; ++byte) {
    if (!starts[byte]) continue;
    if (starter_count_ > 0 && starters_[starter_count_ - 1].high + 1u == byte) {
      starters_[starter_count_ - 1].high = static_cast<uint8_t>(byte);
    } else if (starter_count_ < MostRanges) {
      starters_[starter_count_++] = {static_cast<uint8_t>(byte), static_cast<uint8_t>(byte)};
    } else {
      // One range of all that is left, to the last byte.
      starters_[MostRanges - 1].high = 0xFF;
      return;
    }
  }
}

bool FoldedFinder::MayStartIn(std::string_view bytes) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && StartsInAvx2(p, n, i)) return true;
#endif
#if defined(__SSE2__)
  if (StartsInSse2(p, n, i)) return true;
#endif
  for (; i < n; ++i) {
    if (letter_ != 0 && (p[i] | 0x20) == letter_) return true;
    for (size_t k = 0; k < starter_count_; ++k) {
      if (p[i] >= starters_[k].low && p[i] <= starters_[k].high) return true;
    }
  }
  return false;
}

#if defined(__SSE2__)
// A byte is in [low, high] when byte - low, unsigned, is at most high - low;
// the letter is found in either case by setting bit 5 of every byte (none
// when there is no letter: no byte with that bit set is 0).
bool FoldedFinder::StartsInSse2(const unsigned char* p, size_t n, size_t& i) const {
  __m128i lows[MostRanges];
  __m128i spans[MostRanges];
  for (size_t k = 0; k < starter_count_; ++k) {
    lows[k] = _mm_set1_epi8(static_cast<char>(starters_[k].low));
    spans[k] = _mm_set1_epi8(static_cast<char>(starters_[k].high - starters_[k].low));
  }
  const __m128i letter = _mm_set1_epi8(static_cast<char>(letter_));
  const __m128i case_bit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_cmpeq_epi8(_mm_or_si128(v, case_bit), letter);
    for (size_t k = 0; k < starter_count_; ++k) {
      const __m128i above = _mm_sub_epi8(v, lows[k]);
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(above, spans[k]), above));
    }
    if (_mm_movemask_epi8(hit) != 0) return true;
  }
  return false;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) bool FoldedFinder::StartsInAvx2(const unsigned char* p, size_t n, size_t& i) const {
  __m256i lows[MostRanges];
  __m256i spans[MostRanges];
  for (size_t k = 0; k < starter_count_; ++k) {
    lows[k] = _mm256_set1_epi8(static_cast<char>(starters_[k].low));
    spans[k] = _mm256_set1_epi8(static_cast<char>(starters_[k].high - starters_[k].low));
  }
  const __m256i letter = _mm256_set1_epi8(static_cast<char>(letter_));
  const __m256i case_bit = _mm256_set1_epi8(0x20);
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i hit = _mm256_cmpeq_epi8(_mm256_or_si256(v, case_bit), letter);
    for (size_t k = 0; k < starter_count_; ++k) {
      const __m256i above = _mm256_sub_epi8(v, lows[k]);
      hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(_mm256_min_epu8(above, spans[k]), above));
    }
    if (_mm256_movemask_epi8(hit) != 0) return true;
  }
  return false;
}
#endif

void FoldedFinder::Feed(std::string_view bytes) {
  if (!decoding() || text_.empty()) {
    FeedShown(bytes);
    return;
  }
  while (!bytes.empty() && !found_) {
    const size_t piece = std::min(bytes.size(), DecodedPiece);
    FeedShown(std::string_view(shown_.data(), decoder_.Decode(bytes.data(), piece, shown_.data())));
    bytes.remove_prefix(piece);
  }
}

void FoldedFinder::FeedShown(std::string_view bytes) {
  cells_ += bytes.size();
  if (found_ || text_.empty()) {
    found_ = true;
    return;
  }
  const size_t keep = text_.size() - 1;
  // A match that begins in the pieces before and ends in this one.
  if (!carry_.empty()) {
    scratch_.assign(carry_);
    scratch_.append(bytes.substr(0, std::min(bytes.size(), keep)));
    if (FindFolded(scratch_.data(), scratch_.size(), text_)) {
      found_ = true;
      return;
    }
  }
  if (FindFolded(bytes.data(), bytes.size(), text_)) {
    found_ = true;
    return;
  }
  // The tail a match beginning here could still need, with what came
  // before when this piece is shorter than that.
  if (bytes.size() >= keep) {
    carry_.assign(bytes.substr(bytes.size() - keep));
  } else {
    carry_.append(bytes);
    if (carry_.size() > keep) carry_.erase(0, carry_.size() - keep);
  }
}

}  // namespace quire
