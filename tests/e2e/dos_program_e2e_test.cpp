// A DOS program in a book, run for real: a .COM entry chosen from the
// chapter menu starts DOSBox headless, the program makes a file through
// DOS, and the reader is back at its menu afterwards. Without DOSBox the
// same entry gets the failure box.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "vterm_harness.h"

namespace quire::testing {
namespace {

// A DOS program, assembled by hand: creates MADE.TXT in the current
// directory, writes "DOS" into it and ends with exit code 0.
//   mov ah,3Ch; xor cx,cx; mov dx,name; int 21h; jc done
//   mov bx,ax; mov ah,40h; mov cx,3; mov dx,text; int 21h
//   mov ah,3Eh; int 21h
//   done: mov ax,4C00h; int 21h
//   name db 'MADE.TXT',0; text db 'DOS'
const std::string MakeFileCom(
    "\xb4\x3c\x31\xc9\xba\x20\x01\xcd\x21\x72\x10"
    "\x89\xc3\xb4\x40\xb9\x03\x00\xba\x29\x01\xcd\x21"
    "\xb4\x3e\xcd\x21"
    "\xb8\x00\x4c\xcd\x21"
    "MADE.TXT\0DOS",
    44);

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DosProgramEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
    TestBook b;
    b.entries = {"Make a file", "Chapter 2"};
    b.files = {"MAKE.COM", "CH2.TXT"};
    b.sound = "no sound";
    dir.Write("BOOK.CFG", BookCfg(b));
    dir.Write("MAKE.COM", MakeFileCom);
    dir.Write("CH2.TXT", "Second chapter\r\n");
    std::filesystem::create_directory(home);
  }

  // The reader on the book; DOSBox, should it start, draws nowhere and
  // keeps its settings in a home of the test's own.
  std::unique_ptr<VtermSession> Reader(const std::string& path) {
    return std::make_unique<VtermSession>(
        80, 25, std::vector<std::string>{QUIRE_BINARY, dir.path()},
        std::vector<std::string>{"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off", "QUIRE_MOUSE=off",
                                 "COLORTERM=", "PATH=" + path, "HOME=" + home, "SDL_VIDEODRIVER=dummy",
                                 "SDL_AUDIODRIVER=dummy"});
  }

  TempDir dir;
  const std::string home = dir.path() + "/home";
};

TEST_F(DosProgramEndToEnd, AComEntryRunsInDosBoxAndTheMenuComesBack) {
  ASSERT_EQ(::access("/usr/bin/dosbox", X_OK), 0) << "DOSBox is missing: run tools/install-deps.sh";
  auto s = Reader("/usr/bin:/bin");
  ASSERT_TRUE(s->WaitForText("QUIT")) << s->ScreenText();
  s->Type("\r");
  // DOSBox starts in well under a second here; the bound only keeps a
  // hung emulator from holding the run up.
  ASSERT_TRUE(s->WaitUntil([&] { return Contents(dir.path() + "/MADE.TXT") == "DOS"; }, 30000)) << s->ScreenText();
  ASSERT_TRUE(
      s->WaitUntil([&] { return s->alternate_screen() && s->ScreenText().find("QUIT") != std::string::npos; }, 30000))
      << s->ScreenText();
  EXPECT_NE(s->RowText(9).find("Make a file"), std::string::npos) << s->ScreenText();
  EXPECT_EQ(s->ScreenText().find("CANNOT READ FILE"), std::string::npos) << s->ScreenText();
  // The menu takes keys again: down to Chapter 2 and into it.
  s->Type("\x1b[B");
  s->Type("\r");
  EXPECT_TRUE(s->WaitForText("Second chapter")) << s->ScreenText();
}

TEST_F(DosProgramEndToEnd, WithoutDosBoxTheEntryGetsTheFailureBox) {
  auto s = Reader("/nonexistent");
  ASSERT_TRUE(s->WaitForText("QUIT")) << s->ScreenText();
  s->Type("\r");
  ASSERT_TRUE(s->WaitForText("CANNOT READ FILE: MAKE.COM")) << s->ScreenText();
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/MADE.TXT"));
  s->Type("x");
  EXPECT_TRUE(s->WaitUntil([&] {
    return s->ScreenText().find("CANNOT READ FILE") == std::string::npos &&
           s->ScreenText().find("QUIT") != std::string::npos;
  })) << s->ScreenText();
  s->Type("\x1b");
  const int status = s->WaitExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quire::testing
