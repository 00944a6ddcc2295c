// Large buffers whose pages leave the process with them.
#include "system/page_allocator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace quire::testing {
namespace {

// Resident pages of this process, from /proc/self/statm.
long ResidentPages() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  long size = 0, resident = -1;
  if (statm) {
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(statm);
  }
  return resident;
}

TEST(PageAllocatorTest, ABlocksPagesAreTakenWhenWrittenAndGiveBackWhenFreed) {
  // The size of a text's read buffer or a line index: small enough that
  // the heap would keep it.
  constexpr size_t Bytes = size_t{64} << 10;
  const long page = ::sysconf(_SC_PAGESIZE);
  const long pages = static_cast<long>(Bytes) / page;
  ResidentPages();  // its own buffers taken once
  const long before = ResidentPages();
  ASSERT_GT(before, 0);
  long written = 0;
  {
    PageVector<char> reserved;
    reserved.reserve(Bytes);
    // Reserved but unwritten: not resident (a sanitizer may add a page or two
    // of its own).
    EXPECT_LE(ResidentPages() - before, pages / 4);
    reserved.resize(Bytes, 'x');
    written = ResidentPages();
    EXPECT_GE(written - before, pages);
    EXPECT_EQ(reserved[Bytes - 1], 'x');
  }
  // Freed: the block's pages leave with it (a sanitizer's own bookkeeping
  // of them may stay).
  EXPECT_GE(written - ResidentPages(), pages * 3 / 4);
}

}  // namespace
}  // namespace quire::testing
