// A print job that cannot finish, seen through a real terminal: a command
// that never ends is cancelled by Esc, a print file past the file size
// limit is a failed write; either way the box says why and the viewer goes
// on as before. A signal that ends the reader meanwhile ends the job too.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "vterm_harness.h"

namespace quire::testing {
namespace {

// A silent book of one chapter longer than a pipe holds, so that a print
// job waits on its command.
void WriteLongChapterBook(TempDir& dir) {
  TestBook b;
  b.entries = {"Chapter 1"};
  b.sound = "no sound";
  dir.Write("BOOK.CFG", BookCfg(b));
  std::string text;
  for (int i = 1; i <= 10000; ++i) text += "Line " + std::to_string(i) + "\r\n";
  dir.Write("CH1.TXT", text);
}

TEST(PrintEndToEnd, AJobThatCannotFinishIsReportedAndTheViewerGoesOn) {
  std::string why;
  ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
  TempDir dir;
  WriteLongChapterBook(dir);
  const std::string pid_file = dir.path() + "/job.pid";
  const std::string print_file = dir.path() + "/out.prn";
  struct Case {
    const char* what;
    std::string printer;
    std::vector<std::string> argv;
    bool esc;  // typed while the job waits
    std::string problem;
  } cases[] = {
      {"a command that never reads",
       "|echo $$ > " + pid_file + "; exec sleep 777",
       {QUIRE_BINARY, dir.path()},
       true,
       "Printing was cancelled."},
      {"a command that reads it all and never ends",
       "|echo $$ > " + pid_file + "; cat >/dev/null; sleep 777",
       {QUIRE_BINARY, dir.path()},
       true,
       "Printing was cancelled."},
      {"a print file past the file size limit",
       print_file,
       {"/usr/bin/prlimit", "--fsize=8192", QUIRE_BINARY, dir.path()},
       false,
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(pid_file.c_str());
    VtermSession s(80, 25, c.argv,
                   {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off", "QUIRE_MOUSE=off",
                    "COLORTERM=", "QUIRE_PRINTER=" + c.printer});
    ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
    s.Type("\r");
    ASSERT_TRUE(s.WaitForText("[Esc] to Quit.")) << s.ScreenText();
    s.Type("p");
    ASSERT_TRUE(s.WaitForText("Do you want a paper copy?")) << s.ScreenText();
    s.Type("y");
    if (c.esc) s.Type("\x1b");
    ASSERT_TRUE(s.WaitForText("The chapter could not be printed.")) << s.ScreenText();
    EXPECT_NE(s.ScreenText().find(c.problem), std::string::npos) << s.ScreenText();
    if (c.esc) {
      // The command is gone, reaped by the reader.
      std::ifstream pid_in(pid_file);
      pid_t job = 0;
      ASSERT_TRUE(pid_in >> job);
      EXPECT_TRUE(::kill(job, 0) != 0 && errno == ESRCH) << "the print command still runs";
    }
    s.Type("x");
    ASSERT_TRUE(s.WaitForText("[Esc] to Quit.")) << s.ScreenText();
    EXPECT_EQ(s.RowText(0).substr(0, 7), "Line 1 ");
    s.Type("\x1b[6~");  // PgDn
    EXPECT_TRUE(s.WaitUntil([&] { return s.RowText(0).substr(0, 8) == "Line 24 "; })) << s.ScreenText();
    s.Type("\x1b");
    ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
    s.Type("\x1b");
    const int status = s.WaitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// A signal that ends the reader while a job waits on its command ends the
// job as Esc would: no command left running, nor a part of the chapter
// printed when the reader's end closes the pipe.
TEST(PrintEndToEnd, ASignalWhileAJobWaitsEndsTheJobToo) {
  std::string why;
  ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
  TempDir dir;
  WriteLongChapterBook(dir);
  const std::string pid_file = dir.path() + "/job.pid";
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    std::remove(pid_file.c_str());
    VtermSession s(80, 25, {QUIRE_BINARY, dir.path()},
                   {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off", "QUIRE_MOUSE=off",
                    "COLORTERM=", "QUIRE_PRINTER=|echo $$ > " + pid_file + "; exec sleep 777"});
    ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
    s.Type("\r");
    ASSERT_TRUE(s.WaitForText("[Esc] to Quit.")) << s.ScreenText();
    s.Type("p");
    ASSERT_TRUE(s.WaitForText("Do you want a paper copy?")) << s.ScreenText();
    s.Type("y");
    pid_t job = 0;
    for (int i = 0; i < 250 && job == 0; ++i) {
      s.WaitUntil([] { return false; }, 20);
      std::ifstream(pid_file) >> job;
    }
    ASSERT_GT(job, 0) << "the print command did not start";
    ASSERT_EQ(::kill(s.pid(), sig), 0);
    const int status = s.WaitExit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(::kill(job, 0) != 0 && errno == ESRCH) << "the print command still runs";
    if (::kill(job, 0) == 0) ::kill(job, SIGKILL);
  }
}

}  // namespace
}  // namespace quire::testing
