#include "text/utf8_check.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUIRE_HAS_AVX2_SCAN 1
#endif

namespace quire {

namespace {

#if defined(__SSE2__)
// Bits 7 to 4 of 64 bytes, bit i of each mask standing for byte i;
// whether any of the bytes is one UTF-8 never holds: C0 and C1 (they only
// write a character longer than it needs) or F5 and above; and whether any
// is E0 or ED, which with F0 and F4 narrow the range of the byte after.
struct BlockBits {
  uint64_t bit7;
  uint64_t bit6;
  uint64_t bit5;
  uint64_t bit4;
  bool never;
  bool e0_or_ed;
};

// Where the bytes checked so far stand: all before `done` are well formed
// and it lies between characters; `claimed` holds the bytes of the next 64
// that leads before them claim as their continuations.
struct BlockWalk {
  size_t done = 0;
  uint64_t claimed = 0;
};

// Takes the 64 bytes at `at` on from their bits: a byte from C0 up leads a
// character and claims the next byte as its continuation, one from E0 up
// the second next too, one from F0 up the third next. They are well formed
// when exactly the claimed bytes continue, none is a byte UTF-8 never
// holds and the byte after E0, ED, F0 or F4 lies in its narrower range;
// false when they are not. A character they cut off is left to the next
// 64, `done` stopping at its lead.
inline bool TakeBlock(const BlockBits& bits, const char* text, size_t at, size_t size, BlockWalk& walk,
                      bool* multi_byte) {
  const uint64_t leads = bits.bit7 & bits.bit6;
  const uint64_t three_up = leads & bits.bit5;  // E0 and above
  const uint64_t four_up = three_up & bits.bit4;
  const uint64_t continuing = bits.bit7 & ~bits.bit6;
  if ((walk.claimed | leads << 1 | three_up << 2 | four_up << 3) != continuing || bits.never) return false;
  // E0, ED and the leads from F0 up are rare in most texts: the byte after
  // each lead is looked at alone only in 64 bytes that hold one of them, a
  // test the processor foresees, where one on every lead from E0 up (the em
  // dash's E2, say) it does not.
  const bool narrowing = bits.e0_or_ed || four_up != 0;
  for (uint64_t m = narrowing ? three_up : 0; m != 0; m &= m - 1) {
    const size_t lead_at = at + static_cast<size_t>(__builtin_ctzll(m));
    if (lead_at + 1 == size) break;
    const Utf8Lead lead = Utf8LeadOf(static_cast<uint8_t>(text[lead_at]));
    const auto next = static_cast<uint8_t>(text[lead_at + 1]);
    if (next < lead.low || next > lead.high) return false;
  }
  if (leads != 0) *multi_byte = true;
  walk.claimed = leads >> 63 | three_up >> 62 | four_up >> 61;
  walk.done = walk.claimed == 0 ? at + 64 : at + 63 - static_cast<size_t>(__builtin_clzll(leads));
  return true;
}

// Both vector forms find bit k of each byte as the sign bit of the byte
// added to itself 7 - k times, the bytes UTF-8 never holds from the
// largest byte (above F4) and the smallest with 40 added (C0 and C1 come
// to 0 and 1, every other byte to 2 or more).
size_t WellFormedSse2(const char* text, size_t size, bool* multi_byte) {
  const __m128i c0_to_zero = _mm_set1_epi8(0x40);
  const __m128i e0 = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i ed = _mm_set1_epi8(static_cast<char>(0xED));
  BlockWalk walk;
  for (size_t at = 0; at + 64 <= size; at += 64) {
    BlockBits bits{0, 0, 0, 0, false, false};
    __m128i most = _mm_setzero_si128();
    __m128i least = _mm_set1_epi8(-1);
    __m128i e0_or_ed = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 16 * k));
      const __m128i v2 = _mm_add_epi8(v, v);
      const __m128i v4 = _mm_add_epi8(v2, v2);
      const int shift = 16 * k;
      bits.bit7 |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(v))} << shift;
      bits.bit6 |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(v2))} << shift;
      bits.bit5 |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(v4))} << shift;
      bits.bit4 |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_add_epi8(v4, v4)))} << shift;
      most = _mm_max_epu8(most, v);
      least = _mm_min_epu8(least, _mm_add_epi8(v, c0_to_zero));
      e0_or_ed = _mm_or_si128(e0_or_ed, _mm_or_si128(_mm_cmpeq_epi8(v, e0), _mm_cmpeq_epi8(v, ed)));
    }
    bits.e0_or_ed = _mm_movemask_epi8(e0_or_ed) != 0;
    const __m128i never = _mm_or_si128(_mm_subs_epu8(most, _mm_set1_epi8(static_cast<char>(0xF4))),
                                       _mm_subs_epu8(_mm_set1_epi8(2), least));
    bits.never = _mm_movemask_epi8(_mm_cmpeq_epi8(never, _mm_setzero_si128())) != 0xFFFF;
    if (!TakeBlock(bits, text, at, size, walk, multi_byte)) break;
  }
  return walk.done;
}
#endif

#if defined(QUIRE_HAS_AVX2_SCAN)
__attribute__((target("avx2"))) size_t WellFormedAvx2(const char* text, size_t size, bool* multi_byte) {
  const __m256i c0_to_zero = _mm256_set1_epi8(0x40);
  const __m256i e0 = _mm256_set1_epi8(static_cast<char>(0xE0));
  const __m256i ed = _mm256_set1_epi8(static_cast<char>(0xED));
  BlockWalk walk;
  for (size_t at = 0; at + 64 <= size; at += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 32));
    const __m256i low2 = _mm256_add_epi8(low, low);
    const __m256i high2 = _mm256_add_epi8(high, high);
    const __m256i low4 = _mm256_add_epi8(low2, low2);
    const __m256i high4 = _mm256_add_epi8(high2, high2);
    const __m256i low8 = _mm256_add_epi8(low4, low4);
    const __m256i high8 = _mm256_add_epi8(high4, high4);
    BlockBits bits;
    bits.bit7 = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low))} |
                uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
    bits.bit6 = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low2))} |
                uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high2))} << 32;
    bits.bit5 = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low4))} |
                uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high4))} << 32;
    bits.bit4 = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low8))} |
                uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high8))} << 32;
    const __m256i most = _mm256_max_epu8(low, high);
    const __m256i least = _mm256_min_epu8(_mm256_add_epi8(low, c0_to_zero), _mm256_add_epi8(high, c0_to_zero));
    const __m256i never = _mm256_or_si256(_mm256_subs_epu8(most, _mm256_set1_epi8(static_cast<char>(0xF4))),
                                          _mm256_subs_epu8(_mm256_set1_epi8(2), least));
    bits.never = !_mm256_testz_si256(never, never);
    const __m256i e0_or_ed = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, e0), _mm256_cmpeq_epi8(low, ed)),
                                             _mm256_or_si256(_mm256_cmpeq_epi8(high, e0), _mm256_cmpeq_epi8(high, ed)));
    bits.e0_or_ed = !_mm256_testz_si256(e0_or_ed, e0_or_ed);
    if (!TakeBlock(bits, text, at, size, walk, multi_byte)) break;
  }
  return walk.done;
}
#endif

}  // namespace

bool Utf8ScanOffered(Utf8Scan scan) {
#if defined(QUIRE_HAS_AVX2_SCAN)
  if (scan == Utf8Scan::Avx2) return __builtin_cpu_supports("avx2");
#endif
#if defined(__SSE2__)
  if (scan == Utf8Scan::Sse2) return true;
#endif
  return scan == Utf8Scan::Plain;
}

Utf8Scan BestUtf8Scan() {
  static const Utf8Scan best = Utf8ScanOffered(Utf8Scan::Avx2)   ? Utf8Scan::Avx2
                               : Utf8ScanOffered(Utf8Scan::Sse2) ? Utf8Scan::Sse2
                                                                 : Utf8Scan::Plain;
  return best;
}

size_t WellFormedUtf8(const char* text, size_t size, bool* multi_byte, bool* cut, [[maybe_unused]] Utf8Scan scan) {
  size_t i = 0;
#if defined(__SSE2__)
  if (scan == Utf8Scan::Sse2) i = WellFormedSse2(text, size, multi_byte);
#endif
#if defined(QUIRE_HAS_AVX2_SCAN)
  if (scan == Utf8Scan::Avx2) i = WellFormedAvx2(text, size, multi_byte);
#endif
  // What is left, a byte at a time: all of it, or the last bytes before a
  // fault or the end.
  const auto byte = [text](size_t at) { return static_cast<uint8_t>(text[at]); };
  while (i < size) {
    while (i < size && byte(i) < 0x80) ++i;
    if (i == size) break;
    const Utf8Lead lead = Utf8LeadOf(byte(i));
    if (lead.needed == 0) return i;
    for (size_t k = 1; k <= lead.needed; ++k) {
      if (i + k == size) {
        *cut = true;
        *multi_byte = true;
        return i;
      }
      const uint8_t next = byte(i + k);
      if (k == 1 ? next < lead.low || next > lead.high : (next & 0xC0) != 0x80) return i;
    }
    *multi_byte = true;
    i += lead.needed + 1;
  }
  return i;
}

}  // namespace quire
