// The check for well-formed UTF-8, each way the processor offers: a
// character or a fault anywhere, across the edges of the 64 bytes looked
// at together and in the last bytes looked at one by one.
#include "text/utf8_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quire::testing {
namespace {

std::vector<Utf8Scan> OfferedScans() {
  std::vector<Utf8Scan> scans;
  for (Utf8Scan scan : {Utf8Scan::Plain, Utf8Scan::Sse2, Utf8Scan::Avx2}) {
    if (Utf8ScanOffered(scan)) scans.push_back(scan);
  }
  return scans;
}

constexpr size_t TextSize = 260;  // four blocks of 64 and a few bytes

// `bytes` at `at` in plain ASCII.
std::string Placed(const std::string& bytes, size_t at) {
  std::string text(TextSize, 'a');
  text.replace(at, bytes.size(), bytes);
  return text;
}

TEST(Utf8CheckTest, EachCharacterAndFaultAnywhereAsOneByteAtATime) {
  constexpr int WellFormed = -1;
  struct Case {
    std::string bytes;
    int fault;  // where in `bytes` the check stops, or WellFormed
  } cases[] = {
      {"\xC2\x80", WellFormed},
      {"\xC3\xA9", WellFormed},
      {"\xE0\xA0\x80", WellFormed},  // the first of three bytes
      {"\xE2\x80\x94", WellFormed},
      {"\xED\x9F\xBF", WellFormed},  // the last before the surrogates
      {"\xEF\xBF\xBF", WellFormed},
      {"\xF0\x90\x80\x80", WellFormed},  // the first of four bytes
      {"\xF0\x9F\x98\x80", WellFormed},
      {"\xF4\x8F\xBF\xBF", WellFormed},  // the last code point
      {"\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80\xC3\xA9", WellFormed},
      {"\xC0\xAF", 0},
      {"\xC1\xBF", 0},
      {"\xE0\x9F\xBF", 0},      // written longer than it needs
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF0\x8F\xBF\xBF", 0},  // written longer than it needs
      {"\xF4\x90\x80\x80", 0},  // past the last code point
      {"\xF5\x80\x80\x80", 0},
      {"\xFF", 0},
      {"\x80", 0},
      {"\xC3\xA9\xA9", 2},  // one continuation too many
      {"\xC3"
       "a",
       0},
      {"\xE2\x80"
       "a",
       0},
      {"\xF0\x9F\x98"
       "a",
       0},
      {"\xC3\xC3\xA9", 0},
      {"\xE2\x80\x94\xE2\x94"
       "a",
       3},
  };
  for (Utf8Scan scan : OfferedScans()) {
    for (const Case& c : cases) {
      for (size_t at = 0; at + c.bytes.size() <= TextSize; ++at) {
        const std::string text = Placed(c.bytes, at);
        bool multi_byte = false;
        bool cut = false;
        const size_t good = WellFormedUtf8(text.data(), text.size(), &multi_byte, &cut, scan);
        const size_t want = c.fault == WellFormed ? TextSize : at + static_cast<size_t>(c.fault);
        const auto where = ::testing::Message()
                           << "scan " << static_cast<int>(scan) << ", case " << (&c - cases) << " at " << at;
        ASSERT_EQ(good, want) << where;
        ASSERT_FALSE(cut) << where;
        if (c.fault == WellFormed) {
          ASSERT_TRUE(multi_byte);
        }
      }
    }
  }
}

TEST(Utf8CheckTest, ACharacterTheTextCutsOffIsLeftOver) {
  for (Utf8Scan scan : OfferedScans()) {
    for (const std::string bytes : {"\xC3\xA9", "\xE2\x80\x94", "\xF0\x9F\x98\x80"}) {
      for (size_t kept = 1; kept < bytes.size(); ++kept) {
        for (size_t at = 0; at + kept <= TextSize; ++at) {
          const std::string text = Placed(bytes, at).substr(0, at + kept);
          bool multi_byte = false;
          bool cut = false;
          ASSERT_EQ(WellFormedUtf8(text.data(), text.size(), &multi_byte, &cut, scan), at)
              << "scan " << static_cast<int>(scan) << ", " << kept << " bytes kept at " << at;
          ASSERT_TRUE(cut);
          ASSERT_TRUE(multi_byte);
        }
      }
    }
  }
}

TEST(Utf8CheckTest, PlainAsciiHoldsNoCharacterOfMoreThanOneByte) {
  const std::string text(TextSize, 'a');
  for (Utf8Scan scan : OfferedScans()) {
    bool multi_byte = false;
    bool cut = false;
    EXPECT_EQ(WellFormedUtf8(text.data(), text.size(), &multi_byte, &cut, scan), TextSize);
    EXPECT_FALSE(multi_byte);
    EXPECT_FALSE(cut);
  }
}

}  // namespace
}  // namespace quire::testing
