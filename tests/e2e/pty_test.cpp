// The pseudo-terminal the end-to-end tests and the benchmarks start
// programs on: what the program finds on it, and what comes back.
#include "support/pty.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace quire::testing {
namespace {

// Reads until the program has ended and its last output is in.
std::string OutputToEnd(Pty& pty) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pty.Read(out, 50) && std::chrono::steady_clock::now() < deadline) {
  }
  pty.Reap(true);
  return out;
}

TEST(Pty, TheProgramLeadsItsOwnSessionOnTheTerminalOfTheGivenSize) {
  Pty pty(91, 33);
  PtyProgram program;
  // A session leader (field 6 of its stat, the session, is its own pid)
  // with a controlling terminal (field 7).
  program.argv = {"sh", "-c",
                  "set -- $(cat /proc/$$/stat); [ \"$6\" = $$ ] && [ \"$7\" != 0 ] && echo leader; stty size; pwd; "
                  "exit 3"};
  program.cwd = "/tmp";
  std::string error;
  ASSERT_TRUE(pty.Start(program, &error)) << error;
  EXPECT_EQ(pty.terminal_fd(), -1);
  EXPECT_EQ(OutputToEnd(pty), "leader\r\n33 91\r\n/tmp\r\n");
  ASSERT_TRUE(WIFEXITED(pty.status()));
  EXPECT_EQ(WEXITSTATUS(pty.status()), 3);
  EXPECT_FALSE(pty.running());
}

// env itself prints the environment exactly as it was given.
TEST(Pty, SettingsReplaceOurVariablesOrAreTheWholeEnvironment) {
  ASSERT_NE(std::getenv("PATH"), nullptr);
  for (const bool only : {false, true}) {
    Pty pty(80, 25);
    PtyProgram program;
    program.argv = {"env"};
    program.env = {"PATH=/usr/bin:/bin", "QUIRE_PTY_TEST=set"};
    program.env_only = only;
    std::string error;
    ASSERT_TRUE(pty.Start(program, &error)) << error;
    const std::string out = "\n" + OutputToEnd(pty);
    if (only) {
      EXPECT_EQ(out, "\nPATH=/usr/bin:/bin\r\nQUIRE_PTY_TEST=set\r\n");
    } else {
      EXPECT_NE(out.find("\nPATH=/usr/bin:/bin\r\n"), std::string::npos) << out;
      EXPECT_EQ(out.find("\nPATH="), out.rfind("\nPATH=")) << "PATH twice: " << out;
      EXPECT_NE(out.find("\nQUIRE_PTY_TEST=set\r\n"), std::string::npos) << out;
    }
  }
}

TEST(Pty, AProgramThatCannotRunOrADirectoryThatCannotBeEnteredEndsTheChild) {
  struct Case {
    const char* program;
    const char* cwd;
    int exit_code;
  };
  for (const Case& c : {Case{"/nonexistent/program", "", 127}, Case{"sh", "/nonexistent", 126}}) {
    Pty pty(80, 25);
    PtyProgram program;
    program.argv = {c.program, "-c", "true"};
    program.cwd = c.cwd;
    std::string error;
    ASSERT_TRUE(pty.Start(program, &error)) << error;
    OutputToEnd(pty);
    ASSERT_TRUE(WIFEXITED(pty.status())) << c.program;
    EXPECT_EQ(WEXITSTATUS(pty.status()), c.exit_code) << c.program;
  }
}

// More than the terminal's input queue holds goes in while the program
// reads it, and all of it arrives.
TEST(Pty, ALongWriteGoesInAsTheProgramReads) {
  Pty pty(80, 25);
  PtyProgram program;
  program.argv = {"sh", "-c", "stty raw -echo; echo ready; head -c 100000 | wc -c"};
  std::string error;
  ASSERT_TRUE(pty.Start(program, &error)) << error;
  // Until stty has run, typed bytes would be echoed and cooked.
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out.find("ready") == std::string::npos && std::chrono::steady_clock::now() < deadline) pty.Read(out, 5);
  int full = 0;
  ASSERT_TRUE(pty.Write(std::string(100000, 'x'), [&] {
    ++full;
    return pty.Read(out, 5);
  }));
  out += OutputToEnd(pty);
  EXPECT_GT(full, 0);
  EXPECT_NE(out.find("100000"), std::string::npos) << out;
}

}  // namespace
}  // namespace quire::testing
