// Running menu entries that name programs.
#include "shell/program_launch.h"
#include "book/programs.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "book_fixture.h"
#include "shell/book_config.h"
#include "shell/dispatch.h"
#include "shell/startup.h"
#include "test_support.h"

namespace quire::testing {
namespace {

class LaunchTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    SoundOn = false;
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    ConsoleTest::TearDown();
  }
  // A shell script that leaves a marker file named after its argument list.
  void WriteScript(const std::string& name, const std::string& marker) {
    dir.Write(name, "#!/bin/sh\necho \"$#\" > " + dir.path() + "/" + marker + "\n");
    ::chmod((dir.path() + "/" + name).c_str(), 0755);
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir.path() + "/" + name); }
  std::string Read(const std::string& name) {
    std::ifstream in(dir.path() + "/" + name);
    std::string s;
    std::getline(in, s);
    return s;
  }
  TempDir dir;
  std::string old_path_;
};

TEST_F(LaunchTest, SearchesTheCurrentDirectoryThenPathWithoutRegardToCase) {
  std::filesystem::create_directories(dir.path() + "/one/GAME.EXE");  // a directory never matches
  std::filesystem::create_directories(dir.path() + "/two");
  WriteScript("three/game.exe", "ran");
  const std::string path = dir.path() + "/one:" + dir.path() + "/two:" + dir.path() + "/three";
  for (const char* name : {"GAME.EXE", "game.exe", "Game.Exe"}) {
    EXPECT_EQ(FindProgram(name, path.c_str()), dir.path() + "/three/game.exe") << name;
  }
  EXPECT_EQ(FindProgram("OTHER.EXE", path.c_str()), "");
  WriteScript("GAME.EXE", "here");  // the current directory comes first
  EXPECT_EQ(FindProgram("game.exe", path.c_str()), "GAME.EXE");
}

TEST_F(LaunchTest, ANativeProgramRunsWithNoArgumentsAndTheMenuScreenIsLeftAlone) {
  WriteScript("tools/a.com", "ran");
  ::setenv("PATH", (dir.path() + "/nowhere:" + dir.path() + "/tools:" + old_path_).c_str(), 1);
  LaunchProgram("A.COM");
  EXPECT_EQ(Read("ran"), "0");  // no arguments
  EXPECT_EQ(CurrentKey, NoKey);
  EXPECT_EQ(RowText(10).find("CANNOT"), std::string::npos);
}

// Asked to end by a signal before its program starts (while a long copy
// came first, say), the reader starts nothing only to end it.
TEST_F(LaunchTest, NothingStartsOnceASignalAskedTheReaderToEnd) {
  WriteScript("GAME.EXE", "ran");
  backend.Type('x');
  // A program started would not end by the signal passed on to it (the
  // child inherits it blocked), so only not starting it leaves no mark.
  sigset_t term, before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &term, &before);
  EndSignal = SIGTERM;
  LaunchProgram("GAME.EXE");
  EndSignal = 0;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  EXPECT_FALSE(Exists("ran"));
}

TEST_F(LaunchTest, WhatCannotBeStartedIsReported) {
  ::setenv("PATH", "/nonexistent", 1);
  dir.Write("DOSGAME.EXE", "MZ\x90\x00 a DOS program");
  dir.Write("PLAIN.COM", "\xb4\x09\xcd\x21");  // a DOS .COM: no header, not native
  for (const char* name : {"MISSING.EXE", "DOSGAME.EXE", "PLAIN.COM"}) {
    backend = HeadlessBackend();
    backend.record_frames(true);
    backend.Type('x');
    ChapterFiles[1].Assign(name);
    ChapterIndex = 1;
    OpenChapter();
    const auto& box = backend.frames_at_keys().front();
    EXPECT_NE(FrameRow(box, 11).find(std::string("CANNOT READ FILE: ") + name), std::string::npos) << name;
    EXPECT_EQ(CurrentKey, NoKey);
  }
}

TEST_F(LaunchTest, ABatchFileRunsThroughTheShellAndNoNameIsEverACommand) {
  ::setenv("PATH", "/nonexistent", 1);  // no dosbox; the script needs only the shell's own commands
  dir.Write("canary", "still here");
  WriteScript(";rm *;a.BAT", "batch");
  ChapterFiles[1].Assign(";rm *;a.BAT");
  ChapterIndex = 1;
  OpenChapter();
  EXPECT_EQ(Read("batch"), "0");
  EXPECT_TRUE(Exists("canary"));
  // Not found: still nothing runs.
  backend.Type('x');
  ChapterFiles[1].Assign(";rm *;b.bat");
  OpenChapter();
  EXPECT_TRUE(Exists("canary"));
}

// Without DOSBox the shell runs a batch file with its DOS line ends read as
// Unix ones: no CR sticks to a word, and the file on disk is left as it was.
TEST_F(LaunchTest, ABatchFileWithDosLineEndsRunsAsItReads) {
  ::setenv("PATH", "/nonexistent", 1);
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"CR LF", "echo one > out1.txt\r\necho two > out2.txt\r\n"},
      {"CR LF, the last line unended", "echo one > out1.txt\r\necho two > out2.txt\r"},
      {"LF", "echo one > out1.txt\necho two > out2.txt\n"},
      {"mixed", "echo one > out1.txt\necho two > out2.txt\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"out1.txt", "out2.txt", "out1.txt\r", "out2.txt\r"})
      std::filesystem::remove(dir.path() + "/" + f);
    dir.Write("SETUP.BAT", c.text);
    LaunchProgram("SETUP.BAT");
    EXPECT_EQ(Read("out1.txt"), "one");
    EXPECT_EQ(Read("out2.txt"), "two");
    EXPECT_FALSE(Exists("out1.txt\r"));
    EXPECT_FALSE(Exists("out2.txt\r"));
    std::ifstream in(dir.path() + "/SETUP.BAT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
    EXPECT_EQ(RowText(10).find("CANNOT"), std::string::npos);
  }
}

TEST_F(LaunchTest, AfterALaunchTheMenuIsBackWithTheBarOnTheEntry) {
  ::setenv("PATH", "/nonexistent", 1);  // the shell runs it, not DOSBox
  WriteScript("RUN.BAT", "ran");
  TestBook b;
  b.entries = {"Read", "Run it"};
  b.files = {"READ.TXT", "RUN.BAT"};
  b.sound = "no sound";
  dir.Write("BOOK.CFG", BookCfg(b));
  backend.record_frames(true);
  backend.TypeExtended(80);
  backend.Type(13);
  backend.Type(27);
  try {
    RunBook();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_EQ(Read("ran"), "0");
  const auto& menu = backend.frames_at_keys().back();
  EXPECT_EQ(FrameRow(menu, 11, 37, 42), "Run it");
  EXPECT_EQ(FrameAttr(menu, 36, 11), Attr(0, 7));
}

TEST_F(LaunchTest, FourCharacterNamesAreTextChapters) {
  // ".EXE" alone is not a program name: it opens in the viewer.
  dir.Write(".EXE", "text of a chapter\r\n");
  backend.record_frames(true);
  backend.Type(27);
  ChapterFiles[1].Assign(".EXE");
  ChapterIndex = 1;
  OpenChapter();
  EXPECT_EQ(FrameRow(backend.frames_at_keys().front(), 1, 1, 17), "text of a chapter");
}

}  // namespace
}  // namespace quire::testing
