// The window start index: flat memory however many lines, exact offsets for
// every start it keeps, and line numbers far past 2^31 and 2^32.
#include "viewer/checkpoint_index.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quire::testing {
namespace {

// A made-up offset for each line, distinct and growing.
uint64_t OffsetOf(int64_t line) { return static_cast<uint64_t>(line) * 3 + 7; }

TEST(CheckpointIndexTest, KeepsEveryStartUntilFullThenThinsOut) {
  CheckpointIndex index(300, 4);
  for (int64_t line = 1; line <= 4 * 300; line += 300) index.Record(line, OffsetOf(line));
  EXPECT_EQ(index.stride_lines(), 300);
  EXPECT_EQ(index.kept(), 4u);
  int64_t at = 0;
  uint64_t offset = 0;
  ASSERT_TRUE(index.Nearest(901, at, offset));
  EXPECT_EQ(at, 901);
  EXPECT_EQ(offset, OffsetOf(901));
  ASSERT_TRUE(index.Nearest(900, at, offset));
  EXPECT_EQ(at, 601) << "a line between starts gets the start before it";

  index.Record(1201, OffsetOf(1201));  // the fifth start: every second one stays
  EXPECT_EQ(index.stride_lines(), 600);
  EXPECT_EQ(index.kept(), 3u);  // lines 1, 601, 1201
  ASSERT_TRUE(index.Nearest(1200, at, offset));
  EXPECT_EQ(at, 601);
  EXPECT_EQ(offset, OffsetOf(601));
  ASSERT_TRUE(index.Nearest(1201, at, offset));
  EXPECT_EQ(at, 1201);
  EXPECT_EQ(offset, OffsetOf(1201));
  index.Record(1501, OffsetOf(1501));  // not kept at this stride
  EXPECT_EQ(index.kept(), 3u);
  ASSERT_TRUE(index.Nearest(1600, at, offset));
  EXPECT_EQ(at, 1201);

  // Lines that are not window starts, and lines before any, are not noted.
  index.Record(2, 1);
  index.Record(0, 1);
  EXPECT_FALSE(index.Nearest(0, at, offset));
  index.Clear();
  EXPECT_FALSE(index.Nearest(901, at, offset));
  EXPECT_EQ(index.stride_lines(), 300);
}

// 2^32 + 5,000 lines, every window start recorded in order as a forward
// read notes them: the table never outgrows its capacity, every kept start
// answers with its own offset, and the gap to the start a line needs
// shrinks the capacity allows.
TEST(CheckpointIndexTest, BillionsOfLinesStayWithinCapacity) {
  constexpr size_t Capacity = 8192;
  CheckpointIndex index(300, Capacity);
  constexpr int64_t Lines = (int64_t{1} << 32) + 5000;
  for (int64_t line = 1; line <= Lines; line += 300) {
    index.Record(line, OffsetOf(line));
    ASSERT_LE(index.kept(), Capacity);
  }
  const int64_t stride = index.stride_lines();
  // 14.3 million starts in 8,192 entries: every 2,048th start.
  EXPECT_EQ(stride, 300 * 2048);
  EXPECT_GT(index.kept(), Capacity / 2);
  for (const int64_t line : {int64_t{1}, int64_t{2147483647}, int64_t{2147483648}, int64_t{2147483649},
                             int64_t{2200002701}, int64_t{4294967296}, Lines}) {
    int64_t at = 0;
    uint64_t offset = 0;
    ASSERT_TRUE(index.Nearest(line, at, offset)) << line;
    EXPECT_LE(at, line);
    EXPECT_GT(at + stride, line) << "the nearest kept start is used";
    EXPECT_EQ((at - 1) % stride, 0);
    EXPECT_EQ(offset, OffsetOf(at)) << line;
  }
}

// A forward read that begins past the first start (after a rescan from a
// changed file, say) leaves unknown starts behind it; the nearest known one
// is never an unknown one.
TEST(CheckpointIndexTest, UnknownStartsAreSkippedBack) {
  CheckpointIndex index(300, 16);
  index.Record(1, OffsetOf(1));
  index.Record(2101, OffsetOf(2101));
  int64_t at = 0;
  uint64_t offset = 0;
  ASSERT_TRUE(index.Nearest(2000, at, offset));
  EXPECT_EQ(at, 1);
  ASSERT_TRUE(index.Nearest(2500, at, offset));
  EXPECT_EQ(at, 2101);
  EXPECT_EQ(offset, OffsetOf(2101));
}

}  // namespace
}  // namespace quire::testing
