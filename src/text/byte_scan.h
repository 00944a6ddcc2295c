// Finding one byte value in a block, sixteen bytes at a time where the
// processor offers it: chapters of a gigabyte are walked line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quire {

// Set bits of a 16-bit mask, without needing the processor's own count.
inline unsigned BitCount16(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}

// The position of the k-th (1-based) occurrence of `byte` in [data, data +
// size) before the first `stop` byte, or null when there are fewer; `found`
// then holds how many there are, and `stopped_at` the stop byte's position
// when one was met, else size.
inline const char* FindNthBefore(const char* data, size_t size, char byte, char stop, uint64_t k, uint64_t& found,
                                 size_t& stopped_at) {
  found = 0;
  stopped_at = size;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(byte);
  const __m128i ender = _mm_set1_epi8(stop);
  constexpr size_t Block = 256;
  for (; i + Block <= size; i += Block) {
    __m128i lanes = _mm_setzero_si128();
    __m128i stops = _mm_setzero_si128();
    for (size_t j = 0; j < Block; j += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + j));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, pattern));
      stops = _mm_or_si128(stops, _mm_cmpeq_epi8(v, ender));
    }
    if (_mm_movemask_epi8(stops) != 0) break;  // the block holds a stop: go finer
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    const auto count =
        static_cast<uint64_t>(_mm_cvtsi128_si32(sums)) + static_cast<uint64_t>(_mm_extract_epi16(sums, 4));
    if (found + count >= k) break;
    found += count;
  }
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, ender)));
    if (stops) mask &= (1u << __builtin_ctz(stops)) - 1;  // only what comes before the stop
    const uint64_t count = BitCount16(mask);
    if (found + count >= k) {
      for (uint64_t skip = k - found - 1; skip > 0; --skip) mask &= mask - 1;
      return data + i + __builtin_ctz(mask);
    }
    found += count;
    if (stops) {
      stopped_at = i + static_cast<size_t>(__builtin_ctz(stops));
      return nullptr;
    }
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == stop) {
      stopped_at = i;
      return nullptr;
    }
    if (data[i] == byte && ++found == k) return data + i;
  }
  return nullptr;
}

}  // namespace quire
