/*
 * Runs the settings reader on real files in a temporary directory, and the path functions on a
 * changed environment. Warnings go to a temporary stream instead of the terminal, and the tests
 * compare all of its text, so a surplus warning fails a test just as a missing one does.
 */
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace quire::app {
namespace {

// SetUp makes the directory but no settings file, so a test that never calls Write starts without
// one.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/quire-settings-XXXXXX";
    dir_ = ::mkdtemp(templ);
    path_ = dir_ + "/quire.conf";
    warnings_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(warnings_);
    // The file has to go first, because rmdir removes only an empty directory.
    std::remove(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // ReadFile opens the path.
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  std::string Warnings() {
    std::string text(4096, '\0');
    std::rewind(warnings_);
    // Reads at most 4096 bytes and shrinks the string to what was there, so an untouched stream
    // gives "".
    text.resize(std::fread(text.data(), 1, text.size(), warnings_));
    return text;
  }

  std::string dir_, path_;
  std::FILE* warnings_ = nullptr;
};

TEST_F(SettingsFileTest, ReadsNameValueLinesWithComments) {
  // The # after blanks starts a comment, while the one inside a#b stays part of the printer
  // command.
  Write("# my settings\n\n  sound=off\nmouse = off   # no rodents\nprinter = |lp -d a#b\n");
  Settings settings;
  settings.ReadFile(path_, warnings_);
  EXPECT_EQ(settings.Get("sound"), "off");
  EXPECT_FALSE(settings.On("mouse"));
  EXPECT_EQ(settings.Get("printer"), "|lp -d a#b");
  EXPECT_EQ(Warnings(), "");
}

TEST_F(SettingsFileTest, AByteOrderMarkAndWindowsLineEndsAreNoPartOfTheSettings) {
  // Left in place, the mark would become part of the name resume and each carriage return part of
  // the value on.
  Write("\xEF\xBB\xBFresume = on\r\nbookmarks = on\r\n");
  Settings settings;
  settings.ReadFile(path_, warnings_);
  EXPECT_TRUE(settings.On("resume"));
  EXPECT_TRUE(settings.On("bookmarks"));
  EXPECT_EQ(Warnings(), "");
}

TEST_F(SettingsFileTest, BadLinesWarnWithFileLineAndSettingAndKeepTheDefault) {
  Write("sound = loud\ncolour\nfrobnicate = yes\nmouse = off\nmouse = sometimes\n");
  Settings settings;
  settings.ReadFile(path_, warnings_);
  EXPECT_EQ(settings.Get("sound"), "auto");
  EXPECT_FALSE(settings.On("mouse"));  // the good line counts, the bad one after it not
  EXPECT_EQ(Warnings(), "quire: " + path_ + ":1: setting sound takes auto|off|wav:PATH, not 'loud'; ignored\n" +
                            "quire: " + path_ + ":2: not a NAME = VALUE line: colour\n" + "quire: " + path_ +
                            ":3: unknown setting frobnicate\n" + "quire: " + path_ +
                            ":5: setting mouse takes on|off, not 'sometimes'; ignored\n");
}

TEST_F(SettingsFileTest, MissingFileIsSilentUnreadableOneWarns) {
  Settings settings;
  settings.ReadFile(path_, warnings_);
  EXPECT_EQ(Warnings(), "");
  ::mkdir(path_.c_str(), 0700);
  // A directory now stands at the path: it exists, yet reading it fails, even for root, whom file
  // permissions would not stop.
  settings.ReadFile(path_, warnings_);
  ::rmdir(path_.c_str());
  EXPECT_EQ(Warnings(), "quire: " + path_ + ": cannot read the settings: Is a directory\n");
  EXPECT_EQ(settings.Get("sound"), "auto");
}

TEST_F(SettingsFileTest, OptionsWinOverTheFile) {
  Write("sound = off\nmouse = off\n");
  Settings settings;
  settings.ReadFile(path_, warnings_);
  // Only mouse is given again, so sound must keep the file's value.
  settings.Apply({{"mouse", "on"}});
  EXPECT_TRUE(settings.On("mouse"));
  EXPECT_EQ(settings.Get("sound"), "off");
}

TEST(SettingsPathsTest, FollowTheBaseDirectoryVariables) {
  // The values are copied into strings because a later setenv may invalidate what getenv returned.
  const std::string config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  const std::string state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  ::setenv("HOME", "/home/reader", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  ::setenv("XDG_STATE_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(SettingsFilePath(), "/cfg/quire/quire.conf");
  // The relative XDG_STATE_HOME is passed over, so the path is built from HOME.
  EXPECT_EQ(StateDirectoryPath(), "/home/reader/.local/state/quire");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFilePath(), "/home/reader/.config/quire/quire.conf");
  ::unsetenv("HOME");
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(StateDirectoryPath(), "");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  if (home) ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace quire::app
