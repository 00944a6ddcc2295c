// The XML libraries are mapped into the running reader only for an EPUB
// book: a text file's run maps none of them, expat reads a book's
// well-formed files, and libxml2 (with ICU, which it brings) is loaded only
// for a chapter expat cannot read, here a malformed one. Without libxml2, a
// book is read as far as expat reads it.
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

TEST(XmlLibrariesOnDemand, MappedOnlyForTheFilesThatNeedThem) {
  TempDir dir;
  dir.Write("notes.txt", "First line of the notes.\nSecond line.\n");
  EpubShape shape;
  shape.damaged_third = true;
  WriteEpub(dir.path() + "/book.epub", shape);
  struct Case {
    const char* args;
    std::vector<std::string> keys;  // sent once `ready` shows, each waited for with the `then` beside it
    std::vector<std::string> then;
    const char* ready;
    bool expat, libxml2;
  } cases[] = {
      {"notes.txt", {}, {}, "First line of the notes.", false, false},
      {"book.epub", {"Enter"}, {"Line 1 of the first chapter."}, "QUIT", true, false},
      // Chapter Three, after Chapter One, its section and Chapter Two.
      {"book.epub", {"Down", "Down", "Down", "Enter"}, {"QUIT", "QUIT", "QUIT", "Broken off here"}, "QUIT", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " " + ::testing::PrintToString(c.keys));
    TmuxSession tmux(dir.path(), Quiet, 80, 25, c.args);
    ASSERT_TRUE(tmux.WaitFor(c.ready)) << ::testing::PrintToString(tmux.Screen());
    for (size_t i = 0; i < c.keys.size(); ++i) KeyBrings(tmux, c.keys[i], c.then[i]);
    const pid_t pid = tmux.ProgramPid();
    ASSERT_NE(pid, 0);
    const std::string mapped = MappedFiles(pid);
    ASSERT_NE(mapped.find("/quire"), std::string::npos) << mapped;  // the reader's own maps were read
    EXPECT_EQ(mapped.find("/libexpat.so") != std::string::npos, c.expat) << mapped;
    EXPECT_EQ(mapped.find("/libxml2.so") != std::string::npos, c.libxml2) << mapped;
    EXPECT_EQ(mapped.find("/libicu") != std::string::npos, c.libxml2) << mapped;
    if (!c.keys.empty()) KeyBrings(tmux, "Escape", "QUIT");  // the chapter back to the menu
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

TEST(XmlLibrariesOnDemand, WithoutLibxml2ABookIsReadAsFarAsExpatReadsIt) {
  TempDir dir;
  EpubShape shape;
  shape.damaged_third = true;
  WriteEpub(dir.path() + "/book.epub", shape);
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
    TmuxSession tmux(dir.path(), env, 80, 25, "book.epub");
    ASSERT_TRUE(tmux.WaitFor("QUIT")) << ::testing::PrintToString(tmux.Screen());
    KeyBrings(tmux, "Enter", "Line 1 of the first chapter.");
    KeyBrings(tmux, "Escape", "QUIT");
    // The malformed chapter: what expat read before the markup broke off,
    // and the line that says so.
    for (int i = 0; i < 3; ++i) KeyBrings(tmux, "Down", "QUIT");  // past the section and Chapter Two
    KeyBrings(tmux, "Enter", "Broken off here");
    EXPECT_TRUE(tmux.WaitFor(std::string(epub::DamagedLine))) << ::testing::PrintToString(tmux.Screen());
    KeyBrings(tmux, "Escape", "QUIT");
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
  // A text file needs no XML library.
  TmuxSession tmux(dir.path(), env, 80, 25, "notes.txt");
  EXPECT_TRUE(tmux.WaitFor("First line of the notes.")) << ::testing::PrintToString(tmux.Screen());
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire::testing
