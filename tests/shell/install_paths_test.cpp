// Finding the installed sample book from wherever the binary lies.
#include "shell/install_paths.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace quire::testing {
namespace {

TEST(InstallPathsTest, SampleBookBesideTheBinaryThenTheConfiguredPlace) {
  TempDir dir;
  const std::string root = dir.path();
  dir.Write("pkg/usr/share/quire/sample/BOOK.CFG", "Sample\r\n");
  dir.Write("pkg/usr/bin/quire", "");
  dir.Write("configured/sample/BOOK.CFG", "Sample\r\n");
  dir.Write("bare/share/quire/sample/NOTES.TXT", "no BOOK.CFG here\r\n");
  dir.Write("bare/bin/quire", "");
  const std::string relative = "../share/quire/sample";
  const std::string configured = root + "/configured/sample";

  struct Case {
    std::string exe, fallback, found;
  } cases[] = {
      // An unpacked package finds its own copy before the configured one.
      {root + "/pkg/usr/bin/quire", configured, root + "/pkg/usr/share/quire/sample"},
      // A directory without BOOK.CFG is no sample book.
      {root + "/bare/bin/quire", configured, configured},
      // No binary path (no /proc): the configured place.
      {"", configured, configured},
      {root + "/bare/bin/quire", root + "/missing", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindSampleBook(c.exe, relative, c.fallback), c.found) << c.exe << " / " << c.fallback;
  }
}

}  // namespace
}  // namespace quire::testing
