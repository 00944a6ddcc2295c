// Secure mode and an archive's programs, in a real terminal: every way of
// turning secure mode on keeps a book's program from running and says so,
// QUIRE_SECURE wins over every way of turning it off, printing and a sound
// file are refused; out of secure mode an archive's program runs only after
// the reader says yes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "../book/zip_fixture.h"
#include "../shell/book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The book has one text entry and one program entry, and the program's only effect is a file named
// ran in the temporary directory. The tests tell whether it ran from that file, not from the
// screen.
class SecureEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TestBook b;
    b.sound = "no sound";
    b.entries = {"Read it", "Run it"};
    b.files = {"READ.TXT", "RUN.EXE"};
    config_ = BookCfg(b);
    // The path is absolute, so the mark lands in the same place whatever directory the program is
    // started in.
    script_ = "#!/bin/sh\necho ran >> " + dir.path() + "/ran\n";
    dir.Write("book/BOOK.CFG", config_);
    dir.Write("book/READ.TXT", "A line to print.\r\n");
    dir.Write("book/RUN.EXE", script_);
    ::chmod((dir.path() + "/book/RUN.EXE").c_str(), 0755);
    // Env() points at this file, so secure mode is switched off by a setting unless a case names
    // another configuration directory. A variable that turns it on therefore has a contrary
    // setting to beat.
    dir.Write("home/.config/quire/quire.conf", "secure = off\n");
  }
  // True once the program has run at least once since the file was last removed; it does not count
  // runs.
  bool Ran() { return std::filesystem::exists(dir.path() + "/ran"); }
  // The test's environment, then `more`: with env(1) a later assignment of
  // a name wins.
  std::vector<std::string> Env(const std::vector<std::string>& more) {
    std::vector<std::string> env = {"QUIRE_SOUND=off",
                                    "QUIRE_MOUSE=off",
                                    "TERM=xterm-256color",
                                    "LANG=C.UTF-8",
                                    "HOME=" + dir.path() + "/home",
                                    "XDG_CONFIG_HOME=" + dir.path() + "/home/.config"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }
  // Chooses the program entry; true when the screen then shows `then`.
  bool RunEntryShows(TmuxSession& tmux, const std::string& then) {
    if (!tmux.WaitFor("QUIT")) return false;
    // One Down takes the bar from "Read it" to "Run it", so this works only on a menu whose bar is
    // still on the first entry.
    tmux.SendKeys("Down");
    tmux.SendKeys("Enter");
    return tmux.WaitFor(then);
  }

  TempDir dir;
  std::string config_, script_;
};

TEST_F(SecureEndToEnd, EveryWayOnRunsNoProgramAndNoWayOffUndoesTheVariable) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string args;
  } cases[] = {
      {"--secure", {}, "--secure book"},
      {"the setting", {"XDG_CONFIG_HOME=" + dir.path() + "/on"}, "book"},
      {"QUIRE_SECURE=1", {"QUIRE_SECURE=1"}, "book"},
      {"QUIRE_SECURE=1 against --no-secure and secure = off", {"QUIRE_SECURE=1"}, "--no-secure book"},
      {"QUIRE_SECURE=yes against --secure=off", {"QUIRE_SECURE=yes"}, "--secure=off book"},
  };
  // Read only in the second case, whose XDG_CONFIG_HOME comes after the fixture's in Env() and so
  // replaces the directory holding secure = off.
  dir.Write("on/quire/quire.conf", "secure = on\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxSession tmux(dir.path(), Env(c.env), 80, 25, c.args);
    ASSERT_TRUE(RunEntryShows(tmux, "PROGRAMS ARE OFF IN SECURE MODE: RUN.EXE")) << Join(tmux.Screen());
    EXPECT_TRUE(tmux.WaitFor("Press any key to return to menu."));
    KeyBrings(tmux, "x", "QUIT");
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    // Checked after the reader has ended. The mark is not removed between cases, so a run in one
    // case fails the later ones too.
    EXPECT_FALSE(Ran());
  }
}

TEST_F(SecureEndToEnd, OutOfSecureModeABookDirectoryRunsItsProgram) {
  for (const char* secure : {"QUIRE_SECURE=", "QUIRE_SECURE=0"}) {
    SCOPED_TRACE(secure);
    // Without this the mark from the first round would satisfy the second.
    std::filesystem::remove(dir.path() + "/ran");
    TmuxSession tmux(dir.path(), Env({secure}), 80, 25, "book");
    ASSERT_TRUE(RunEntryShows(tmux, "QUIT"));
    // The menu shows QUIT before the program is chosen as well, so seeing it proves no run. The
    // mark is polled for up to 50 rounds, with a wait for absent text as the pause.
    for (int i = 0; i < 50 && !Ran(); ++i) tmux.WaitFor("never shown", 100);
    EXPECT_TRUE(Ran());
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

TEST_F(SecureEndToEnd, SecureModePrintsNothingAndWritesNoSoundFile) {
  const std::string printed = dir.path() + "/printed.prn";
  const std::string sound = dir.path() + "/cues.wav";
  // A plain file and a command fed through a pipe. Both would create the same file, so one check
  // below covers either.
  const std::string printers[] = {printed, "|cat > " + printed};
  for (const std::string& printer : printers) {
    SCOPED_TRACE(printer);
    TmuxSession tmux(dir.path(), Env({"QUIRE_SECURE=1", "QUIRE_PRINTER=" + printer, "QUIRE_SOUND=wav:" + sound}), 80,
                     25, "book");
    ASSERT_TRUE(tmux.WaitFor("QUIT")) << Join(tmux.Screen());
    KeyBrings(tmux, "Enter", "A line to print.");
    KeyBrings(tmux, "p", "Do you want a paper copy?");
    // The answer is yes, so it is secure mode that stops the printing and not the reader's choice.
    KeyBrings(tmux, "y", "Printing is off in secure mode.");
    KeyBrings(tmux, "x", "A line to print.");
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitFor("QUIT"));
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    EXPECT_TRUE(tmux.WaitFor("quire: secure mode writes no sound file"));
    EXPECT_FALSE(std::filesystem::exists(printed));
    EXPECT_FALSE(std::filesystem::exists(sound));
  }
}

TEST_F(SecureEndToEnd, AnArchiveAsksBeforeItsProgramRunsAndSecureModeAsksNothing) {
  // The same configuration and program as in the book directory, here at the top level of the
  // archive.
  WriteZip(dir.path() + "/book.zip",
           {{"BOOK.CFG", config_}, {"READ.TXT", "A line to print.\r\n"}, {"RUN.EXE", script_, true, 0755}});
  {
    TmuxSession tmux(dir.path(), Env({}), 80, 25, "book.zip");
    ASSERT_TRUE(RunEntryShows(tmux, "RUN PROGRAMS FROM THIS ZIP ARCHIVE?")) << Join(tmux.Screen());
    EXPECT_TRUE(tmux.WaitFor("Press [Y] to run it, any other key to return to menu."));
    KeyBrings(tmux, "n", "QUIT");
    EXPECT_FALSE(Ran());
    // No Down here: the bar is still on the program entry after the refusal. The question coming
    // up again shows that a no is not remembered as an answer.
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitFor("RUN PROGRAMS FROM THIS ZIP ARCHIVE?"));
    KeyBrings(tmux, "y", "QUIT");
    for (int i = 0; i < 50 && !Ran(); ++i) tmux.WaitFor("never shown", 100);
    EXPECT_TRUE(Ran());
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
  // The yes above left the mark, which would fail the last check.
  std::filesystem::remove(dir.path() + "/ran");
  TmuxSession tmux(dir.path(), Env({"QUIRE_SECURE=1"}), 80, 25, "book.zip");
  ASSERT_TRUE(RunEntryShows(tmux, "PROGRAMS ARE OFF IN SECURE MODE: RUN.EXE")) << Join(tmux.Screen());
  for (const std::string& line : tmux.Screen()) EXPECT_EQ(line.find("RUN PROGRAMS"), std::string::npos);
  // Even the key that would have agreed to the run only leads back to the menu.
  KeyBrings(tmux, "y", "QUIT");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_FALSE(Ran());
}

}  // namespace
}  // namespace quire::testing
