#include "book/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace quire::testing {
namespace {

std::vector<unsigned char> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(n);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

uint32_t Zlib(uint32_t crc, const unsigned char* bytes, size_t n) {
  return static_cast<uint32_t>(crc32_z(crc, bytes, n));
}

TEST(Crc32, TheStandardCheckValue) {
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
}

// Every length through the folding's thresholds (64 bytes to start, blocks
// of 16 after, a tail of up to 15 left to the tables), from every place in
// a 16-byte block.
TEST(Crc32, MatchesZlibAtEveryLengthAndAlignment) {
  const std::vector<unsigned char> bytes = RandomBytes(600 + 16, 1);
  for (size_t skew = 0; skew < 16; ++skew) {
    for (size_t n = 0; n <= 600; ++n) {
      ASSERT_EQ(Crc32(0, bytes.data() + skew, n), Zlib(0, bytes.data() + skew, n)) << "length " << n << " at +" << skew;
    }
  }
}

TEST(Crc32, MatchesZlibOnLongRunsAndEdgeBytes) {
  // Runs of ones and zeros reach every constant's every bit; a random run
  // of several megabytes folds millions of times over.
  const std::vector<unsigned char> ones(100'003, 0xFF), zeros(100'003, 0);
  const std::vector<unsigned char> random = RandomBytes((size_t{5} << 20) + 13, 2);
  for (const std::vector<unsigned char>* bytes : {&ones, &zeros, &random}) {
    EXPECT_EQ(Crc32(0, bytes->data(), bytes->size()), Zlib(0, bytes->data(), bytes->size()));
    EXPECT_EQ(Crc32(0x12345678, bytes->data(), bytes->size()), Zlib(0x12345678, bytes->data(), bytes->size()));
  }
}

// A checksum taken in pieces, as a member read piece by piece is summed,
// is the checksum of the whole: the value carried from one piece into the
// next is taken as it is, whichever way each piece is summed.
TEST(Crc32, ChainedCallsSumTheWhole) {
  const std::vector<unsigned char> bytes = RandomBytes(70'000, 3);
  const uint32_t whole = Zlib(0, bytes.data(), bytes.size());
  for (size_t split : {size_t{0}, size_t{1}, size_t{15}, size_t{63}, size_t{64}, size_t{65}, size_t{4097},
                       size_t{65'536}, bytes.size()}) {
    const uint32_t first = Crc32(0, bytes.data(), split);
    EXPECT_EQ(Crc32(first, bytes.data() + split, bytes.size() - split), whole) << "split at " << split;
    EXPECT_EQ(Zlib(first, bytes.data() + split, bytes.size() - split), whole) << "split at " << split;
  }
  uint32_t crc = 0;
  for (size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 % 1021 + 1) {
    crc = Crc32(crc, bytes.data() + at, std::min(step, bytes.size() - at));
  }
  EXPECT_EQ(crc, whole);
}

}  // namespace
}  // namespace quire::testing
