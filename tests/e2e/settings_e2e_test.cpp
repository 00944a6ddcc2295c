// The settings file as the program reads it: settings take effect, options
// win over them, the environment wins over both, and a bad line is a
// warning, never a refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

class SettingsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TestBook b;
    b.entries = Chapters(2);
    b.sound = "no sound";
    book.Write("BOOK.CFG", BookCfg(b));
    book.Write("CH1.TXT", "One\r\n");
    ::mkdir((home.path() + "/quire").c_str(), 0700);
  }
  void Settings(const std::string& text) { std::ofstream(home.path() + "/quire/quire.conf") << text; }
  std::string Config() { return "XDG_CONFIG_HOME=" + home.path(); }

  // A session started in `dir` that prints the first chapter and leaves.
  static void PrintChapterOne(const std::string& dir, const std::vector<std::string>& env,
                              const std::string& args = "") {
    TmuxSession tmux(dir, env, 80, 25, args);
    ASSERT_TRUE(tmux.WaitFor("QUIT"));
    KeyBrings(tmux, "Enter", "One");
    KeyBrings(tmux, "p", "Do you want a paper copy?");
    KeyBrings(tmux, "y", "Press [P] for print");
    KeyBrings(tmux, "Escape", "QUIT");
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }

  // The mouse reporting the terminal is asked for while the menu shows.
  std::string MouseFlag(const std::vector<std::string>& env, const std::string& args = "") {
    TmuxSession tmux(book.path(), env, 80, 25, args);
    if (!tmux.WaitFor("QUIT")) return "no menu";
    const std::string flag = tmux.PaneFlag("mouse_any_flag");
    tmux.SendKeys("Escape");
    tmux.WaitForExit();
    return flag;
  }

  TempDir home;
  TempDir book;
};

TEST_F(SettingsEndToEnd, OptionWinsOverSettingAndVariableOverBoth) {
  EXPECT_EQ(MouseFlag({"QUIRE_SOUND=off", Config()}), "1");
  Settings("# the reader's own\nmouse = off\n");
  EXPECT_EQ(MouseFlag({"QUIRE_SOUND=off", Config()}), "0");
  EXPECT_EQ(MouseFlag({"QUIRE_SOUND=off", Config()}, "--mouse"), "1");
  EXPECT_EQ(MouseFlag({"QUIRE_SOUND=off", Config(), "QUIRE_MOUSE=on"}), "1");
  Settings("mouse = on\n");
  EXPECT_EQ(MouseFlag({"QUIRE_SOUND=off", Config(), "QUIRE_MOUSE=off"}), "0");
}

TEST_F(SettingsEndToEnd, BadLinesWarnAndTheProgramStillStarts) {
  Settings("sound = off\nresolution = high\nmouse = perhaps\n");
  // Not on a terminal the program stops after reading its settings, so the
  // warnings are all that it prints before the reason it stops.
  const std::string command =
      "cd " + book.path() + " && env " + Config() + " " + QUIRE_BINARY + " </dev/null 2>&1 >/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::array<char, 4096> buffer{};
  const std::string text(buffer.data(), std::fread(buffer.data(), 1, buffer.size(), out));
  ::pclose(out);
  const std::string file = home.path() + "/quire/quire.conf";
  EXPECT_EQ(text, "quire: " + file + ":2: unknown setting resolution\n" + "quire: " + file +
                      ":3: setting mouse takes on|off, not 'perhaps'; ignored\n" +
                      "quire: standard input is not a terminal\n");
  EXPECT_EQ(MouseFlag({Config()}), "1");
}

TEST_F(SettingsEndToEnd, SoundSettingWritesTheWaveFileUnlessTheVariableSaysOff) {
  const std::string wav = home.path() + "/cues.wav";
  Settings("sound = wav:" + wav + "\n");
  EXPECT_EQ(MouseFlag({"QUIRE_SOUND=off", Config()}), "1");
  struct stat info {};
  EXPECT_NE(::stat(wav.c_str(), &info), 0);
  EXPECT_EQ(MouseFlag({Config()}), "1");
  EXPECT_EQ(::stat(wav.c_str(), &info), 0);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SettingsEndToEnd, PrinterSettingTakesThePrintUnlessTheVariableNamesAnother) {
  const std::string by_setting = home.path() + "/by-setting.txt", by_variable = home.path() + "/by-variable.txt";
  Settings("printer = " + by_setting + "\n");
  PrintChapterOne(book.path(), {"QUIRE_SOUND=off", Config()});
  EXPECT_EQ(ReadWhole(by_setting), "One\r\n");
  PrintChapterOne(book.path(), {"QUIRE_SOUND=off", Config(), "QUIRE_PRINTER=" + by_variable});
  EXPECT_EQ(ReadWhole(by_variable), "One\r\n");
  EXPECT_EQ(ReadWhole(by_setting), "One\r\n");
}

// quire changes into the book's directory; a sound file or printer file
// named without a leading /, and a print command, still work from where it
// was started, and nothing is written into the book.
TEST_F(SettingsEndToEnd, RelativeFilesAreFoundFromWhereQuireWasStarted) {
  struct Case {
    std::vector<std::string> env;
    std::string args;
  };
  for (const Case& c : {Case{{"QUIRE_PRINTER=printed.txt"}, "--sound=wav:cues.wav"},
                        Case{{"QUIRE_SOUND=wav:cues.wav"}, "--printer=printed.txt"},
                        Case{{"QUIRE_SOUND=wav:cues.wav"}, "'--printer=|cat >>printed.txt'"}}) {
    SCOPED_TRACE(c.args);
    TempDir start;
    std::vector<std::string> env = c.env;
    env.push_back(Config());
    PrintChapterOne(start.path(), env, c.args + " " + book.path());
    EXPECT_EQ(ReadWhole(start.path() + "/printed.txt"), "One\r\n");
    EXPECT_EQ(ReadWhole(start.path() + "/cues.wav").substr(0, 4), "RIFF");
    struct stat info;
    EXPECT_NE(::stat((book.path() + "/printed.txt").c_str(), &info), 0);
    EXPECT_NE(::stat((book.path() + "/cues.wav").c_str(), &info), 0);
  }
}

TEST_F(SettingsEndToEnd, VersionNamesTheSettingsAndStateFilesInUse) {
  auto version = [](const std::string& env) {
    const std::string command = "env -u XDG_CONFIG_HOME -u XDG_STATE_HOME " + env + " " + QUIRE_BINARY + " --version";
    FILE* out = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    const std::string text(buffer.data(), std::fread(buffer.data(), 1, buffer.size(), out));
    ::pclose(out);
    return text.substr(text.find('\n') + 1);
  };
  EXPECT_EQ(version("HOME=/home/r"),
            "settings: /home/r/.config/quire/quire.conf\nstate: /home/r/.local/state/quire/places\n");
  EXPECT_EQ(version("HOME=/home/r XDG_CONFIG_HOME=/c XDG_STATE_HOME=/s"),
            "settings: /c/quire/quire.conf\nstate: /s/quire/places\n");
  EXPECT_EQ(version("-u HOME"), "settings: none (HOME is not set)\nstate: none (HOME is not set)\n");
}

}  // namespace
}  // namespace quire::testing
