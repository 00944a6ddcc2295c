// The reading state in a real terminal: a book opens again at the chapter
// and page where it was left, across runs and with two readers at once; a
// damaged state file is a warning; bookmarks last from one run to the
// next; with resume and bookmarks off nothing is kept or changed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

// A file that can't be opened gives an empty string, so a missing state file shows up as a failed
// expectation on its text. Binary mode keeps the bytes exactly as written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One state directory serves two books whose configuration and chapters are identical, so only the
// book's path tells their entries apart in the places file. Each run is a TmuxSession started with
// Env(), and Places() reads what the runs left behind.
class ReadingStateEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TempDir* book : {&book_a, &book_b}) {
      TestBook b;
      b.entries = Chapters(3);
      b.sound = "no sound";
      book->Write("BOOK.CFG", BookCfg(b));
      for (int c = 1; c <= 3; ++c) {
        std::string text;
        // The chapter number in each line shows which chapter is open. With 24 text rows, the last
        // page of 500 lines runs from 477 to 500.
        for (int i = 1; i <= 500; ++i) text += "C" + std::to_string(c) + " line " + std::to_string(i) + "\r\n";
        book->Write("CH" + std::to_string(c) + ".TXT", text);
      }
    }
  }
  // Runs given this environment share one places file inside the test's own directory, whatever
  // options they start with.
  std::vector<std::string> Env() { return {"QUIRE_SOUND=off", "XDG_STATE_HOME=" + state.path()}; }
  std::string Places() { return ReadFile(state.path() + "/quire/places"); }

  // Opens chapter 2 and leaves it with line 453 at the top of the page.
  static void ReadChapterTwo(TmuxSession& tmux) {
    ASSERT_TRUE(tmux.WaitFor("QUIT"));
    // QUIT shows before and after this key; it is the C2 text brought by Enter that proves the bar
    // had moved to the second entry.
    KeyBrings(tmux, "Down", "QUIT");
    KeyBrings(tmux, "Enter", "C2 line 24\n");
    KeyBrings(tmux, "End", "C2 line 500");
    // A page move is 23 lines, one less than the page: from 477 at the top to 454. Up then makes
    // it 453, a place that paging from either end would not reach.
    KeyBrings(tmux, "PageUp", "C2 line 454");
    KeyBrings(tmux, "Up", "C2 line 453");
    ASSERT_EQ(tmux.Screen()[0].substr(0, 11), "C2 line 453");
  }

  TempDir state;
  TempDir book_a;
  TempDir book_b;
};

TEST_F(ReadingStateEndToEnd, TheBookReopensOnTheChapterAndPageLastRead) {
  {
    TmuxSession tmux(book_a.path(), Env(), 80, 25, "--resume");
    ReadChapterTwo(tmux);
    KeyBrings(tmux, "Escape", "QUIT");
    tmux.SendKeys("Escape");
    // The file is read only after the program has exited, when its writing is done.
    ASSERT_EQ(tmux.WaitForExit(), 0);
  }
  // The fields after the book's path are the chapter number, its file and the line at the top of
  // the page.
  EXPECT_NE(Places().find("\t2\tCH2.TXT\t453\n"), std::string::npos) << Places();

  TmuxSession tmux(book_a.path(), Env(), 80, 25, "--resume");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  // 47 is the background of the menu bar and 42 that of the other entries, so the bar already
  // stands on the chapter last read.
  EXPECT_EQ(tmux.BackgroundAt("Chapter 2"), 47);
  EXPECT_EQ(tmux.BackgroundAt("Chapter 1"), 42);
  KeyBrings(tmux, "Enter", "C2 line 476");
  const std::vector<std::string> screen = tmux.Screen();
  EXPECT_EQ(screen[0].substr(0, 11), "C2 line 453");
  EXPECT_EQ(screen[23].substr(0, 11), "C2 line 476");
  // The window is where walking there leaves it: Home and End still work.
  KeyBrings(tmux, "Home", "C2 line 1\n");
  KeyBrings(tmux, "End", "C2 line 500");
  KeyBrings(tmux, "Escape", "QUIT");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  // The second run left from the last page, so its top line, 500 - 23 = 477, has replaced 453.
  EXPECT_NE(Places().find("\t2\tCH2.TXT\t477\n"), std::string::npos) << Places();
}

TEST_F(ReadingStateEndToEnd, WithResumeOffNothingIsKeptAndTheBookOpensAsAlways) {
  {
    TmuxSession tmux(book_a.path(), Env(), 80, 25, "--resume");
    ReadChapterTwo(tmux);
    KeyBrings(tmux, "Escape", "QUIT");
    tmux.SendKeys("Escape");
    ASSERT_EQ(tmux.WaitForExit(), 0);
  }
  const std::string kept = Places();
  // The state directory is the same and holds a place for this book; only the option is absent.
  TmuxSession tmux(book_a.path(), Env());
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  EXPECT_EQ(tmux.BackgroundAt("Chapter 1"), 47);
  KeyBrings(tmux, "Down", "QUIT");
  KeyBrings(tmux, "Enter", "C2 line 24\n");
  EXPECT_EQ(tmux.Screen()[0], "C2 line 1");
  // Moves the top line to 24, so a place saved by this run would differ from the kept 453.
  KeyBrings(tmux, "PageDown", "C2 line 47");
  KeyBrings(tmux, "Escape", "QUIT");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(Places(), kept);
}

TEST_F(ReadingStateEndToEnd, ADamagedStateFileIsAWarningAndIsMadeGoodAgain) {
  ::mkdir((state.path() + "/quire").c_str(), 0700);
  // The literal is split because E is a hex digit and would be taken into the \x7f escape. The
  // unnamed stream closes at the end of the statement, so the bytes are on file before the reader
  // starts.
  std::ofstream(state.path() + "/quire/places") << "\x7f"
                                                   "ELF garbage\n\n\x01\x02";
  TmuxSession tmux(book_a.path(), Env(), 80, 25, "--resume");
  ReadChapterTwo(tmux);
  KeyBrings(tmux, "Escape", "QUIT");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  // The warning came before the screen, so it stands above the prompt.
  EXPECT_TRUE(tmux.WaitFor("quire: " + state.path() + "/quire/places: not a reading state file; ignored"));
  // rfind from position 0 matches only at the start: the garbage is gone, and a header and this
  // book's entry stand in its place.
  EXPECT_EQ(Places().rfind("quire-state 1\nplace\t" + book_a.path(), 0), 0u) << Places();
}

TEST_F(ReadingStateEndToEnd, TwoReadersQuittingAtOnceBothKeepTheirPlace) {
  TmuxSession one(book_a.path(), Env(), 80, 25, "--resume");
  TmuxSession two(book_b.path(), Env(), 80, 25, "--resume");
  ReadChapterTwo(one);
  ASSERT_TRUE(two.WaitFor("QUIT"));
  KeyBrings(two, "Enter", "C1 line 24\n");
  KeyBrings(two, "PageDown", "C1 line 47");
  one.SendKeys("Escape");
  two.SendKeys("Escape");
  // Both menus are awaited first, so that the two final Escapes go out back to back and the exits
  // can overlap.
  ASSERT_TRUE(one.WaitFor("QUIT"));
  ASSERT_TRUE(two.WaitFor("QUIT"));
  one.SendKeys("Escape");
  two.SendKeys("Escape");
  EXPECT_EQ(one.WaitForExit(), 0);
  EXPECT_EQ(two.WaitForExit(), 0);
  const std::string places = Places();
  EXPECT_NE(places.find("place\t" + book_a.path() + "\t2\tCH2.TXT\t453\n"), std::string::npos) << places;
  EXPECT_NE(places.find("place\t" + book_b.path() + "\t1\tCH1.TXT\t24\n"), std::string::npos) << places;
}

TEST_F(ReadingStateEndToEnd, BookmarksLastFromOneRunToTheNextAndOffTheKeysDoNothing) {
  {
    TmuxSession tmux(book_a.path(), Env(), 80, 25, "--bookmarks");
    ASSERT_TRUE(tmux.WaitFor("QUIT"));
    KeyBrings(tmux, "Enter", "C1 line 24\n");
    KeyBrings(tmux, "PageDown", "C1 line 47");
    KeyBrings(tmux, "m", "Name this bookmark");
    // One key at a time: the line input drops keys typed ahead of it.
    std::string typed;
    for (char c : std::string("storm")) {
      typed += c;
      KeyBrings(tmux, std::string(1, c), typed);
    }
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitFor("C1 line 24\n"));
    KeyBrings(tmux, "Escape", "QUIT");
    tmux.SendKeys("Escape");
    ASSERT_EQ(tmux.WaitForExit(), 0);
  }
  {
    TmuxSession tmux(book_a.path(), Env(), 80, 25, "--bookmarks");
    ASSERT_TRUE(tmux.WaitFor("QUIT"));
    KeyBrings(tmux, "Enter", "C1 line 24\n");
    KeyBrings(tmux, "b", "Line 24: storm");
    const std::vector<std::string> screen = tmux.Screen();
    // The name line has 14 characters and a blank on either side, hence 16 bars between the
    // corners.
    EXPECT_EQ(screen[10].substr(30), Glyphs("\xc9" + std::string(16, '\xcd') + "\xbb"));
    // substr counts bytes: the box is 18 cells wide, and each of its two side bars takes three
    // bytes in UTF-8, two more than its cell.
    EXPECT_EQ(screen[11].substr(30, 18 + 2 * 2), Glyphs("\xba Line 24: storm \xba"));
    EXPECT_EQ(tmux.BackgroundAt("Line 24: storm"), 47);
    // Choosing the bookmark puts its line at the top, so the page runs from 24 to 47.
    KeyBrings(tmux, "Enter", "C1 line 47");
    EXPECT_EQ(tmux.Screen()[0], "C1 line 24");
    KeyBrings(tmux, "Escape", "QUIT");
    tmux.SendKeys("Escape");
    ASSERT_EQ(tmux.WaitForExit(), 0);
  }
  const std::string kept = Places();
  TmuxSession tmux(book_a.path(), Env());
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  KeyBrings(tmux, "Enter", "C1 line 24\n");
  const std::vector<std::string> page = tmux.Screen();
  // Each key given time to be read on its own: a box of theirs would take
  // the Down that follows.
  for (const char* key : {"b", "m"}) {
    tmux.SendKeys(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tmux.Screen(), page) << key;
  }
  KeyBrings(tmux, "Down", "C1 line 25");
  EXPECT_EQ(tmux.Screen()[0], "C1 line 2");
  // After one line down, the old last row stands one row higher, which shows that the key reached
  // the page and not a box.
  EXPECT_EQ(tmux.Screen()[22], page[23]);
  KeyBrings(tmux, "Escape", "QUIT");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(Places(), kept);
}

}  // namespace
}  // namespace quire::testing
