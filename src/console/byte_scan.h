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

// The position of the k-th (1-based) occurrence of `byte` in [data, data +
// size), or null when there are fewer; `found` then holds how many there are.
inline const char* FindNthByte(const char* data, size_t size, char byte, uint64_t k, uint64_t& found) {
  found = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(byte);
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
    const auto count = static_cast<uint64_t>(__builtin_popcount(mask));
    if (found + count >= k) {
      for (uint64_t skip = k - found - 1; skip > 0; --skip) mask &= mask - 1;
      return data + i + __builtin_ctz(mask);
    }
    found += count;
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == byte && ++found == k) return data + i;
  }
  return nullptr;
}

}  // namespace quire
