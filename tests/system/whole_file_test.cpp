// A small file read whole, whatever its length against the read steps.
#include "system/whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "test_support.h"

namespace quire::testing {
namespace {

TEST(WholeFileTest, EveryLengthReadsBackExactly) {
  TempDir dir;
  for (const size_t length :
       {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{8192}, size_t{100001}}) {
    std::string bytes(length, '\0');
    // 4096 * 7 is a multiple of 256, so without i / 4096 each 4096-byte block would hold the same
    // bytes, and a block read twice or out of order would pass.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    dir.Write("file", bytes);
    // Starts non-empty, so a read that appends, or that leaves the string alone for an empty file,
    // fails.
    std::string text = "left over";
    ASSERT_TRUE(ReadWholeFile(dir.path() + "/file", &text)) << length;
    EXPECT_EQ(text, bytes) << length;
  }
}

TEST(WholeFileTest, AMissingFileSaysWhy) {
  TempDir dir;
  std::string text;
  errno = 0;
  EXPECT_FALSE(ReadWholeFile(dir.path() + "/missing", &text));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace quire::testing
