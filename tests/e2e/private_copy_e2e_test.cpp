// The private copy a ZIP book's program runs from, in a real terminal:
// removed when the reader is ended by a signal while the program runs (the
// program told to end too), and a copy that a reader killed outright left
// behind removed when the next reader starts.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../book/zip_fixture.h"
#include "../shell/book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

class PrivateCopyEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(tmp().c_str(), 0700), 0);
    TestBook b;
    b.entries = {"Read", "Run"};
    b.files = {"CH1.TXT", "RUN.EXE"};
    b.sound = "no sound";
    // The program says where it runs and as which process, then waits.
    const std::string program =
        "#!/bin/sh\npwd > \"$QUIRE_TEST_MARK.new\"\necho $$ >> \"$QUIRE_TEST_MARK.new\"\n"
        "mv \"$QUIRE_TEST_MARK.new\" \"$QUIRE_TEST_MARK\"\nexec sleep 30\n";
    WriteZip(dir.path() + "/book.zip",
             {{"BOOK.CFG", BookCfg(b)}, {"CH1.TXT", "The first chapter\r\n"}, {"RUN.EXE", program, true, 0755}});
  }
  std::string tmp() const { return dir.path() + "/tmp"; }
  std::string mark() const { return dir.path() + "/mark"; }
  std::vector<std::string> Env() const { return {"QUIRE_SOUND=off", "TMPDIR=" + tmp(), "QUIRE_TEST_MARK=" + mark()}; }
  // What the temporary folder holds.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp())) names.push_back(e.path().filename().string());
    return names;
  }

  TempDir dir;
};

// A process id that no process has any more: a child's, once reaped.
pid_t GonePid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(PrivateCopyEndToEnd, ASignalWhileTheProgramRunsRemovesTheCopyAndEndsTheProgram) {
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    std::remove(mark().c_str());
    TmuxSession tmux(dir.path(), Env(), 80, 25, "book.zip");
    ASSERT_TRUE(tmux.WaitFor("QUIT"));
    KeyBrings(tmux, "Down", "QUIT");
    KeyBrings(tmux, "Enter", "RUN PROGRAMS FROM THIS ZIP ARCHIVE?");
    tmux.SendKeys("y");
    std::string copy;
    pid_t program = 0;
    for (int i = 0; i < 250 && program == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::ifstream in(mark());
      in >> copy >> program;
    }
    ASSERT_GT(program, 0) << "the program did not run";
    EXPECT_TRUE(std::filesystem::exists(copy + "/RUN.EXE")) << copy;
    EXPECT_EQ(copy.rfind(tmp() + "/quire-book-", 0), 0u) << copy;

    const pid_t quire = tmux.ProgramPid();
    ASSERT_GT(quire, 0);
    ASSERT_EQ(::kill(quire, sig), 0);
    EXPECT_EQ(tmux.WaitForExit(), 128 + sig);
    EXPECT_EQ(tmux.PaneFlag("alternate_on"), "0");
    EXPECT_FALSE(std::filesystem::exists(copy)) << copy;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_TRUE(::kill(program, 0) != 0 && errno == ESRCH) << "the program still runs";
  }
}

// Only what is unmistakably a copy of a reader that is gone is removed: not
// a live reader's, nor anything else in the folder.
TEST_F(PrivateCopyEndToEnd, CopiesOfReadersThatAreGoneAreRemovedAtStart) {
  const std::string gone = std::to_string(GonePid());
  const std::string live = std::to_string(::getpid());
  auto folder = [&](const std::string& name) {
    ASSERT_EQ(::mkdir((tmp() + "/" + name).c_str(), 0700), 0);
    std::ofstream(tmp() + "/" + name + "/GAME.EXE") << "x";
  };
  folder("quire-book-" + gone + "-Ab12Cd");
  folder("quire-book-" + live + "-Ab12Cd");
  folder("quire-book-Ab12Cd");
  const std::string batch = tmp() + "/quire-batch-" + gone + "-Ab12Cd";
  std::ofstream(batch) << "echo hi\n";
  ASSERT_EQ(::chmod(batch.c_str(), 0600), 0);
  std::ofstream(tmp() + "/notes.txt") << "mine";

  TmuxSession tmux(dir.path(), Env(), 80, 25, "book.zip");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  std::vector<std::string> left = Leftovers();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "quire-book-" + live + "-Ab12Cd", "quire-book-Ab12Cd"}));
}

}  // namespace
}  // namespace quire::testing
