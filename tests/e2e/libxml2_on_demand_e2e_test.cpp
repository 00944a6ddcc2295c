// libxml2 is mapped into the running reader only once an EPUB book is
// opened: a text file's run never loads it, nor ICU, which it brings. A
// book opened where the library cannot be loaded is refused in one line
// that says what is missing.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../shell/epub_book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

const std::vector<std::string> Quiet = {"QUIRE_SOUND=off", "QUIRE_MOUSE=off"};

// The files mapped into process `pid`, one path a line.
std::string MappedFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::ostringstream out;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t path = line.find('/');
    if (path != std::string::npos) out << line.substr(path) << '\n';
  }
  return out.str();
}

TEST(Libxml2OnDemand, MappedOnlyOnceAnEpubBookIsOpened) {
  TempDir dir;
  dir.Write("notes.txt", "First line of the notes.\nSecond line.\n");
  WriteEpub(dir.path() + "/book.epub");
  struct Case {
    const char* args;
    std::vector<std::string> keys;  // sent once `ready` shows, each waited for with `then`
    const char* ready;
    const char* then;
    bool mapped;
  } cases[] = {
      {"notes.txt", {}, "First line of the notes.", "", false},
      {"book.epub", {"Enter"}, "QUIT", "Press [P] for print", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TmuxSession tmux(dir.path(), Quiet, 80, 25, c.args);
    ASSERT_TRUE(tmux.WaitFor(c.ready)) << ::testing::PrintToString(tmux.Screen());
    for (const std::string& key : c.keys) KeyBrings(tmux, key, c.then);
    const pid_t pid = tmux.ProgramPid();
    ASSERT_NE(pid, 0);
    const std::string mapped = MappedFiles(pid);
    ASSERT_NE(mapped.find("/quire"), std::string::npos) << mapped;  // the reader's own maps were read
    EXPECT_EQ(mapped.find("/libxml2.so") != std::string::npos, c.mapped) << mapped;
    if (!c.mapped) {
      EXPECT_EQ(mapped.find("/libicu"), std::string::npos) << mapped;
    }
    if (c.mapped) KeyBrings(tmux, "Escape", "QUIT");  // the chapter back to the menu
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

TEST(Libxml2OnDemand, WithoutTheLibraryAnEpubBookIsRefusedInOneLine) {
  TempDir dir;
  WriteEpub(dir.path() + "/book.epub");
  dir.Write("notes.txt", "First line of the notes.\n");
  // Found first on the library path: a libxml2.so.2 that is the C library,
  // which has none of libxml2's functions.
  Dl_info c_library{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::getpid), &c_library), 0);
  const std::string libs = dir.path() + "/libs";
  ASSERT_EQ(::mkdir(libs.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(c_library.dli_fname, (libs + "/libxml2.so.2").c_str()), 0) << c_library.dli_fname;
  std::vector<std::string> env = Quiet;
  env.push_back("LD_LIBRARY_PATH=" + libs);
  {
    TmuxSession tmux(dir.path(), env, 120, 25, "book.epub");  // the line whole on one row
    EXPECT_EQ(tmux.WaitForExit(), 2);
    EXPECT_TRUE(tmux.WaitFor(
        "quire: cannot read the book book.epub: EPUB books need libxml2 (libxml2.so.2), which is not installed"))
        << ::testing::PrintToString(tmux.Screen());
  }
  // A text file needs no libxml2.
  TmuxSession tmux(dir.path(), env, 80, 25, "notes.txt");
  EXPECT_TRUE(tmux.WaitFor("First line of the notes.")) << ::testing::PrintToString(tmux.Screen());
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire::testing
