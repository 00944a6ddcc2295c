// The line start index: flat memory however many lines, exact offsets for
// every start it keeps, and line numbers far past 2^31 and 2^32.
#include "viewer/checkpoint_index.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quire::testing {
namespace {

// A made-up offset for each line, distinct and growing.
uint64_t OffsetOf(int64_t line) { return static_cast<uint64_t>(line) * 3 + 7; }

struct Found {
  bool known;
  int64_t line;
};

Found NearestTo(const CheckpointIndex& index, int64_t line) {
  int64_t at = 0;
  uint64_t offset = 0;
  if (!index.Nearest(line, at, offset)) return {false, 0};
  EXPECT_EQ(offset, OffsetOf(at)) << "the offset noted for line " << at;
  return {true, at};
}

TEST(CheckpointIndexTest, KeepsSpacedStartsUntilFullThenThinsOut) {
  CheckpointIndex index(300, 4);
  for (int64_t line = 1; line <= 4 * 300; line += 300) index.Record(line, OffsetOf(line));
  // Closer than the spacing to the last kept start, or before it: not kept.
  index.Record(1000, OffsetOf(1000));
  index.Record(500, OffsetOf(500));
  EXPECT_EQ(index.kept(), 4u);
  struct Case {
    int64_t line;
    Found want;
  };
  for (const Case& c : {Case{1, {true, 1}}, Case{300, {true, 1}}, Case{901, {true, 901}}, Case{1200, {true, 901}},
                        Case{99999, {true, 901}}, Case{0, {false, 0}}}) {
    const Found got = NearestTo(index, c.line);
    EXPECT_EQ(got.known, c.want.known) << c.line;
    EXPECT_EQ(got.line, c.want.line) << c.line;
  }

  index.Record(1201, OffsetOf(1201));  // the fifth: every second entry stays
  EXPECT_EQ(index.spacing(), 600);
  EXPECT_EQ(index.kept(), 3u);  // lines 1, 601, 1201
  EXPECT_EQ(NearestTo(index, 1200).line, 601);
  EXPECT_EQ(NearestTo(index, 1201).line, 1201);
  index.Record(1501, OffsetOf(1501));  // closer than the new spacing
  EXPECT_EQ(NearestTo(index, 1600).line, 1201);
  index.Record(1801, OffsetOf(1801));
  EXPECT_EQ(NearestTo(index, 1900).line, 1801);

  index.Clear();
  EXPECT_FALSE(NearestTo(index, 901).known);
  EXPECT_EQ(index.spacing(), 300);
}

// 2^32 + 5,000 lines, a start noted every 300 lines as a forward read notes
// them: the table never outgrows its capacity, every kept start answers
// with its own offset, and the nearest start is never far behind.
TEST(CheckpointIndexTest, BillionsOfLinesStayWithinCapacity) {
  constexpr size_t Capacity = 4096;
  CheckpointIndex index(300, Capacity);
  constexpr int64_t Lines = (int64_t{1} << 32) + 5000;
  for (int64_t line = 1; line <= Lines; line += 300) {
    index.Record(line, OffsetOf(line));
    ASSERT_LE(index.kept(), Capacity);
  }
  EXPECT_GT(index.kept(), Capacity / 2);
  const int64_t gap = 2 * index.spacing();  // neighbours are at most this far apart
  EXPECT_LE(gap, 4 * Lines / static_cast<int64_t>(Capacity));
  for (const int64_t line : {int64_t{1}, int64_t{2147483647}, int64_t{2147483648}, int64_t{2147483649},
                             int64_t{2200002701}, int64_t{4294967296}, Lines}) {
    const Found got = NearestTo(index, line);
    ASSERT_TRUE(got.known) << line;
    EXPECT_LE(got.line, line);
    EXPECT_GT(got.line + gap, line) << "a start close before " << line;
  }
}

}  // namespace
}  // namespace quire::testing
