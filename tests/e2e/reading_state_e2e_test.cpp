// The reading state in a real terminal: a book opens again at the chapter
// and page where it was left, across runs, with two readers at once and
// when a signal ends the reader on any screen of the viewer; a state file
// not understood is a warning and is never written over; bookmarks last
// from one run to the next; with resume and bookmarks off nothing is kept
// or changed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "../shell/book_fixture.h"
#include "support/pty.h"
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

// A state file this version cannot read (a newer version's, or no state
// file at all) is a warning and is never written over: the run keeps its
// place in memory and says so once the terminal is back.
TEST_F(ReadingStateEndToEnd, AStateFileNotUnderstoodIsAWarningAndIsLeftAsItIs) {
  const std::vector<std::string> files = {
      "\x7f"
      "ELF garbage\n\n\x01\x02",
      "quire-state 2\nplace\t" + book_b.path() + "\t3\tCH3.TXT\t120\nmark\t" + book_b.path() + "\tCH3.TXT\t120\tx\n",
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes);
    ::mkdir((state.path() + "/quire").c_str(), 0700);
    std::ofstream(state.path() + "/quire/places") << bytes;
    TmuxSession tmux(book_a.path(), Env(), 80, 25, "--resume");
    ReadChapterTwo(tmux);
    KeyBrings(tmux, "Escape", "QUIT");
    // Within the run the place is kept.
    EXPECT_EQ(tmux.BackgroundAt("Chapter 2"), 47);
    KeyBrings(tmux, "Enter", "C2 line 476");
    EXPECT_EQ(tmux.Screen()[0].substr(0, 11), "C2 line 453");
    KeyBrings(tmux, "Escape", "QUIT");
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    // The warning came before the screen, so it stands above the prompt;
    // the note after the screen is gone, below it. Long lines wrap.
    const std::string file = state.path() + "/quire/places";
    EXPECT_TRUE(tmux.WaitFor("quire: " + file + ": not a reading state file; ignored"));
    std::string shown;
    for (const std::string& line : tmux.Screen()) shown += line;
    EXPECT_NE(shown.find("quire: " + file +
                         ": not a reading state file; left as it is, so places and bookmarks were kept only until "
                         "quire ended"),
              std::string::npos)
        << shown;
    EXPECT_EQ(Places(), bytes);
  }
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

// The terminal window closed under the viewer: the reader, hung up, keeps
// the page shown and ends by the hang-up.
TEST_F(ReadingStateEndToEnd, AClosedTerminalKeepsThePlace) {
  Pty pty(80, 25);
  PtyProgram program;
  program.argv = {QUIRE_BINARY, "--resume"};
  program.cwd = book_a.path();
  program.env = Env();
  for (const char* e : {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_MOUSE=off"}) program.env.push_back(e);
  std::string error;
  ASSERT_TRUE(pty.Start(program, &error)) << error;
  // What the reader has sent from the last key on, until it shows `text`
  // and waits for the next.
  std::string out;
  auto shows = [&](const std::string& text) {
    for (int i = 0; i < 250; ++i) {
      pty.Read(out, 20);
      if (out.find(text) != std::string::npos && pty.ProgramWaitsForInput()) return true;
    }
    return false;
  };
  auto key = [&](const std::string& bytes) {
    out.clear();
    EXPECT_TRUE(pty.Write(bytes, [] { return false; }));
  };
  ASSERT_TRUE(shows("QUIT")) << out;
  key("\r");
  ASSERT_TRUE(shows("C1 line 24")) << out;
  key("\x1b[6~");  // PgDn: line 24 at the top, line 47 at the bottom
  ASSERT_TRUE(shows("47")) << out;
  pty.CloseController();
  for (int i = 0; i < 250 && !pty.Reap(false); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(pty.running());
  EXPECT_TRUE(WIFSIGNALED(pty.status()) && WTERMSIG(pty.status()) == SIGHUP) << pty.status();
  EXPECT_NE(Places().find("place\t" + book_a.path() + "\t1\tCH1.TXT\t24\n"), std::string::npos) << Places();
}

// A screen of the viewer a signal may find the reader in: the keys that
// open it from the viewer and what it then shows.
struct ViewerScreen {
  const char* name;
  const char* keys;
  const char* shows;
  int64_t top_line;  // the page's top line then
  std::string args = "--resume";
};

void PrintTo(const ViewerScreen& screen, std::ostream* out) { *out << screen.name; }

class SignalsEndToEnd : public ReadingStateEndToEnd, public ::testing::WithParamInterface<ViewerScreen> {};

// Every signal that ends the reader, on each screen of the viewer: the page
// shown is kept before the program ends as the signal would have it (the
// break key as always: "^C" and exit code 255), the terminal given back.
TEST_P(SignalsEndToEnd, EverySignalKeepsThePlaceOnTheWayOut) {
  const ViewerScreen& screen = GetParam();
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(strsignal(sig));
    std::remove((state.path() + "/quire/places").c_str());
    TmuxSession tmux(book_a.path(), Env(), 80, 25, screen.args);
    ReadChapterTwo(tmux);
    if (*screen.keys) KeyBrings(tmux, screen.keys, screen.shows);
    const pid_t quire = tmux.ProgramPid();
    ASSERT_GT(quire, 0);
    ASSERT_EQ(::kill(quire, sig), 0);
    EXPECT_EQ(tmux.WaitForExit(), sig == SIGINT ? 255 : 128 + sig);
    EXPECT_EQ(tmux.PaneFlag("alternate_on"), "0");
    const std::string kept = "place\t" + book_a.path() + "\t2\tCH2.TXT\t" + std::to_string(screen.top_line) + "\n";
    EXPECT_NE(Places().find(kept), std::string::npos) << Places();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SignalsEndToEnd,
    ::testing::Values(ViewerScreen{"Viewer", "", "", 453},
                      ViewerScreen{"SearchBox", "s", "What are you looking for?", 453},
                      ViewerScreen{"PrintBox", "p", "Do you want a paper copy?", 453},
                      // The slowest speed: one line on, then five seconds' pause.
                      ViewerScreen{"Autoscroll", "1", "C2 line 477", 454},
                      ViewerScreen{"Help", "F1", "The Following keys do:", 453},
                      ViewerScreen{"BookmarkName", "m", "Name this bookmark", 453, "--resume --bookmarks"},
                      ViewerScreen{"BookmarkList", "b", "No bookmarks in this chapter.", 453, "--resume --bookmarks"}),
    [](const ::testing::TestParamInfo<ViewerScreen>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire::testing
