// What `quire PATH` opens, in a real terminal: the sample book zipped in
// every way shows what the unpacked one shows, a broken archive is told, a
// shelf leads into its books and back, and a text file opens by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../book/zip_fixture.h"
#include "../shell/book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

// The sample book with its sound cues off: a cue takes its time even when
// no sound is heard, and the viewer drops keys typed while one plays.
std::string QuietSample(const TempDir& dir) {
  const std::string book = dir.path() + "/sample";
  std::filesystem::copy(std::string(QUIRE_SOURCE_DIR) + "/examples/sample", book);
  std::string config = ReadWhole(book + "/BOOK.CFG");
  size_t line4 = 0;
  for (int i = 0; i < 3; ++i) line4 = config.find("\r\n", line4) + 2;
  config.replace(line4, config.find("\r\n", line4) - line4, "no sound");
  WriteWhole(book + "/BOOK.CFG", config);
  return book;
}

// The keys of a walk through the sample book: a long chapter to its end and
// a page back, out, the second column's first chapter, out, and Esc.
const std::vector<std::string> Tour = {"Down",  "Enter", "End",    "PageUp", "Escape",
                                       "Right", "Enter", "Escape", "Escape"};

// The screen, colours included, once it has stopped changing and differs
// from `before`.
std::string SettledScreen(TmuxSession& tmux, const std::string& before) {
  std::string last = tmux.ScreenWithEscapes();
  for (int waited = 0; waited < 5000; waited += 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string now = tmux.ScreenWithEscapes();
    if (now == last && now != before) return now;
    last = now;
  }
  return last;
}

// Waits until the screen is `expected`, cell and colour alike.
bool ShowsExactly(TmuxSession& tmux, const std::string& expected) {
  for (int waited = 0; waited < 5000; waited += 20) {
    if (tmux.ScreenWithEscapes() == expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Sends a key that changes the screen (a menu bar moving, say) and waits
// until the change is drawn, so the next key is not typed ahead of it.
void Press(TmuxSession& tmux, const std::string& key) {
  const std::string before = tmux.ScreenWithEscapes();
  tmux.SendKeys(key);
  SettledScreen(tmux, before);
}

const std::vector<std::string> Quiet = {"QUIRE_SOUND=off", "QUIRE_MOUSE=off"};

TEST(BooksEndToEnd, TheZippedSampleBookShowsWhatTheUnpackedOneShows) {
  TempDir dir;
  const std::string sample = QuietSample(dir);
  std::vector<std::string> unpacked;
  {
    TmuxSession tmux(dir.path(), Quiet, 80, 25, "sample");
    ASSERT_TRUE(tmux.WaitFor("QUIT"));
    unpacked.push_back(SettledScreen(tmux, ""));
    for (size_t i = 0; i + 1 < Tour.size(); ++i) {
      tmux.SendKeys(Tour[i]);
      unpacked.push_back(SettledScreen(tmux, unpacked.back()));
    }
    tmux.SendKeys(Tour.back());
    ASSERT_EQ(tmux.WaitForExit(), 0);
  }
  struct Case {
    const char* prefix;
    bool deflate;
  } cases[] = {{"", false}, {"", true}, {"sample/", false}, {"sample/", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + (c.deflate ? " deflated" : " stored"));
    WriteZip(dir.path() + "/sample.zip", TreeMembers(sample, c.prefix, c.deflate));
    TmuxSession tmux(dir.path(), Quiet, 80, 25, "sample.zip");
    EXPECT_TRUE(ShowsExactly(tmux, unpacked[0])) << tmux.ScreenWithEscapes();
    for (size_t i = 0; i + 1 < Tour.size(); ++i) {
      tmux.SendKeys(Tour[i]);
      EXPECT_TRUE(ShowsExactly(tmux, unpacked[i + 1])) << "after " << Tour[i] << " (key " << i + 1 << ")\n"
                                                       << tmux.ScreenWithEscapes();
    }
    tmux.SendKeys(Tour.back());
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

TEST(BooksEndToEnd, ABrokenArchiveIsTold) {
  TempDir dir;
  const std::string sample = QuietSample(dir);
  WriteZip(dir.path() + "/sample.zip", TreeMembers(sample, "", true));
  const std::string whole = ReadWhole(dir.path() + "/sample.zip");
  // Cut short: no archive to read, said on the terminal with exit code 2.
  WriteWhole(dir.path() + "/cut.zip", whole.substr(0, whole.size() / 2));
  {
    TmuxSession tmux(dir.path(), Quiet, 80, 25, "cut.zip");
    EXPECT_EQ(tmux.WaitForExit(), 2);
    EXPECT_TRUE(tmux.WaitFor("quire: cannot read the archive cut.zip:")) << ::testing::PrintToString(tmux.Screen());
  }
  // One member spoilt inside a whole archive: its entry gets the failure box
  // and the menu comes back.
  WriteZipSpoiling(dir.path() + "/spoilt.zip", TreeMembers(sample, "", true), "WELCOME.TXT", 40);
  TmuxSession tmux(dir.path(), Quiet, 80, 25, "spoilt.zip");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  KeyBrings(tmux, "Enter", "CANNOT READ FILE: WELCOME.TXT");
  KeyBrings(tmux, "Space", "The log of the light");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(BooksEndToEnd, AShelfOfThreeBooksLeadsIntoOneAndBack) {
  TempDir dir;
  const std::string shelf = dir.path() + "/shelf";
  auto write_book = [](const std::string& at, const std::string& title, const std::string& text) {
    std::filesystem::create_directories(at);
    TestBook b;
    b.title1 = title;
    b.sound = "no sound";
    b.entries = {"The only chapter"};
    WriteWhole(at + "/BOOK.CFG", BookCfg(b));
    WriteWhole(at + "/CH1.TXT", text);
  };
  write_book(shelf + "/first", "First Book", "In the first book.\r\n");
  write_book(shelf + "/second", "Second Book", "In the second book.\r\n");
  write_book(dir.path() + "/third", "Third Book", "In the third book.\r\n");
  WriteZip(shelf + "/third.zip", TreeMembers(dir.path() + "/third", "", true));

  TmuxSession tmux(dir.path(), Quiet, 80, 25, "shelf");
  ASSERT_TRUE(tmux.WaitFor("3 books")) << ::testing::PrintToString(tmux.Screen());
  std::vector<std::string> screen = tmux.Screen();
  ASSERT_GE(screen.size(), 14u);
  EXPECT_NE(screen[2].find(Glyphs("\xba  shelf  \xba")), std::string::npos) << screen[2];
  EXPECT_NE(screen[3].find(Glyphs("\xba 3 books \xba")), std::string::npos) << screen[3];
  EXPECT_NE(screen[9].find(Glyphs("\xba First Book  \xba")), std::string::npos) << screen[9];
  EXPECT_NE(screen[10].find(Glyphs("\xba Second Book \xba")), std::string::npos);
  EXPECT_NE(screen[11].find(Glyphs("\xba Third Book  \xba")), std::string::npos);
  EXPECT_NE(screen[12].find(Glyphs("\xba QUIT        \xba")), std::string::npos);

  // Into the zipped book, its chapter, back to its menu, back to the shelf.
  Press(tmux, "Down");
  Press(tmux, "Down");
  KeyBrings(tmux, "Enter", "The only chapter");
  EXPECT_NE(tmux.Screen()[2].find(Glyphs("\xba Third Book \xba")), std::string::npos);
  KeyBrings(tmux, "Enter", "In the third book.");
  KeyBrings(tmux, "Escape", "The only chapter");
  KeyBrings(tmux, "Escape", "3 books");
  // And into a directory's book from there.
  Press(tmux, "Up");
  KeyBrings(tmux, "Enter", "The only chapter");
  KeyBrings(tmux, "Enter", "In the second book.");
  KeyBrings(tmux, "Escape", "The only chapter");
  KeyBrings(tmux, "Escape", "3 books");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(BooksEndToEnd, ATextFileOpensInTheViewerAndLeavingItEnds) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "Line " + std::to_string(i) + " of a plain story.\n";
  dir.Write("story.txt", text);
  TmuxSession tmux(dir.path(), Quiet, 80, 25, "story.txt");
  ASSERT_TRUE(tmux.WaitFor("Line 24 of a plain story.")) << ::testing::PrintToString(tmux.Screen());
  EXPECT_EQ(tmux.Screen()[0].rfind("Line 1 of a plain story.", 0), 0u);
  // The first page's cue plays (a quarter of a second, heard or not), and
  // the viewer drops what is typed meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  KeyBrings(tmux, "PageDown", "Line 47 of a plain story.");
  EXPECT_EQ(tmux.Screen()[0], "Line 24 of a plain story.");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_TRUE(tmux.WaitFor("BEFORE-QUIRE"));
  EXPECT_EQ(tmux.PaneFlag("alternate_on"), "0");
}

// With resume on, a text file opens again on the page where it was left, as
// a book's chapter does.
TEST(BooksEndToEnd, ATextFileOpensAgainWhereItWasLeft) {
  TempDir dir, state;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "Line " + std::to_string(i) + " of a plain story.\n";
  dir.Write("a long story name.txt", text);
  const std::vector<std::string> env = {"QUIRE_SOUND=off", "QUIRE_MOUSE=off", "XDG_STATE_HOME=" + state.path()};
  {
    TmuxSession tmux(dir.path(), env, 80, 25, "--resume 'a long story name.txt'");
    ASSERT_TRUE(tmux.WaitFor("Line 24 of a plain story.")) << ::testing::PrintToString(tmux.Screen());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the first page's cue
    KeyBrings(tmux, "PageDown", "Line 47 of a plain story.");
    tmux.SendKeys("Escape");
    ASSERT_EQ(tmux.WaitForExit(), 0);
  }
  TmuxSession tmux(dir.path(), env, 80, 25, "--resume 'a long story name.txt'");
  ASSERT_TRUE(tmux.WaitFor("Line 47 of a plain story.")) << ::testing::PrintToString(tmux.Screen());
  EXPECT_EQ(tmux.Screen()[0], "Line 24 of a plain story.");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A directory that holds neither a book nor books keeps the box it always
// had.
TEST(BooksEndToEnd, ADirectoryWithNoBookSaysSo) {
  TempDir dir;
  dir.Write("notes.txt", "not a book\r\n");
  TmuxSession tmux(dir.path(), Quiet, 80, 25, ".");
  EXPECT_TRUE(tmux.WaitFor("Cannot find BOOK.CFG, an essential file.")) << ::testing::PrintToString(tmux.Screen());
  tmux.SendKeys("Enter");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire::testing
