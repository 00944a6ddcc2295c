// Finding the k-th occurrence of a byte before a stop byte, a block at a time.
#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quire {
namespace {

// Holds FindNthBefore against a plain loop over 3000 random texts. The seed is fixed, so a failing
// round number leads back to the same text.
TEST(ByteScan, FindNthBeforeStopsAtTheStopByte) {
  std::mt19937 rng(12);
  for (int round = 0; round < 3000; ++round) {
    const size_t size = rng() % 3 == 0 ? rng() % 5000 : rng() % 300;
    std::string s(size, 'a');
    for (char& c : s) {
      if (rng() % 9 == 0) c = '\r';
      // The odds are drawn anew for each byte, 1 in 50 or 1 in 3000, and a stop byte may replace a
      // carriage return just written.
      if (rng() % (rng() % 2 ? 50 : 3000) == 0) c = 26;
    }
    const uint64_t k = 1 + rng() % 200;
    uint64_t seen = 0;
    size_t expected = std::string::npos, stop = s.size();
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == 26) {
        stop = i;
        break;
      }
      if (s[i] == '\r' && ++seen == k) {
        expected = i;
        break;
      }
    }
    uint64_t found = 0;
    size_t stopped_at = 0;
    const char* at = FindNthBefore(s.data(), s.size(), '\r', 26, k, found, stopped_at);
    if (expected == std::string::npos) {
      ASSERT_EQ(at, nullptr) << round;
      // Without a k-th hit, found is the number of carriage returns before the stop byte, or
      // before the end if there is none.
      ASSERT_EQ(found, seen) << round;
      ASSERT_EQ(stopped_at, stop) << round;
    } else {
      ASSERT_EQ(at, s.data() + expected) << round;
    }
  }
}

}  // namespace
}  // namespace quire
