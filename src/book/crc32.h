// The checksum ZIP archives keep of each member (CRC-32, the polynomial
// 0x04C11DB7 in reflected order), computed with carry-less multiplication
// where the processor has it, many times faster than byte tables: a
// stored member's bytes are summed as fast as they are read.
// Internal to book/: no other folder includes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quire {

// The checksum of the bytes summed to `crc` followed by bytes [0, n): 0 for
// no bytes, and Crc32(Crc32(0, a), b) is the checksum of a then b, as with
// zlib's crc32.
uint32_t Crc32(uint32_t crc, const void* bytes, size_t n);

}  // namespace quire
