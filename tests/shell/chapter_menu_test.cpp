// The book's main screen and the program's main loop around it.
#include "shell/chapter_menu.h"

#include "book_fixture.h"
#include "shell/book_config.h"
#include "shell/startup.h"
#include "test_support.h"
#include "toolkit/screen_stack.h"

namespace quire::testing {
namespace {

// Each test queues its keys first, then runs the whole book program until it throws ProgramEnd,
// because nothing can type while it runs. The backend keeps a frame for each wait for a key, and
// the tests read the menu, boxes and bar out of those frames by index. What happens after the last
// key is in no frame, so closing screens are read from the live screen and sounds from the
// recorded tones. FrameRow takes the row before the columns, but FrameAttr and AttrAt take the
// column before the row.
class ChapterMenuTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    backend.record_frames(true);
  }
  // Runs the whole program on the book until it ends; returns its exit code.
  int Run(const TestBook& book) {
    dir.Write("BOOK.CFG", BookCfg(book));
    return RunToEnd();
  }
  // Runs without writing BOOK.CFG, so a test can start with the file missing. The exit code comes
  // from the ProgramEnd that RunBook throws.
  int RunToEnd() {
    try {
      RunBook();
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
  }
  // Needs a finished run that waited for at least one key. The reference points into the backend,
  // so don't keep it past a new run or a replaced backend.
  const HeadlessBackend::Frame& FirstWait() { return backend.frames_at_keys().front(); }
  TempDir dir;
};

TEST_F(ChapterMenuTest, LayoutAndPlaceByEntryCount) {
  struct Case {
    int entries;  // QUIT included
    int columns, left, top;
  } cases[] = {
      {1, 1, 36, 9},  // only QUIT: W = 4
      {2, 1, 34, 9},  {14, 1, 33, 9}, {15, 2, 27, 9}, {26, 2, 27, 9},
      {27, 3, 20, 9}, {39, 3, 20, 9}, {40, 3, 20, 8}, {45, 3, 20, 8},
  };
  for (const Case& c : cases) {
    // A fresh backend drops the frames of the case before, so FirstWait sees this case's menu;
    // recording was set on the old one and must be set again.
    backend = HeadlessBackend();
    backend.record_frames(true);
    TestBook b;
    b.entries = Chapters(c.entries - 1);
    b.sound = "no sound";
    backend.Type(27);
    ASSERT_EQ(Run(b), 0);
    const auto& f = FirstWait();
    // The widest entry sets the column width: QUIT alone is 4, up to "Chapter 9" is 9, and from 11
    // entries on "Chapter 10" makes it 10.
    const int w = c.entries == 1 ? 4 : c.entries <= 10 ? 9 : 10;
    const int rows = (c.entries + c.columns - 1) / c.columns;
    // Each column has a blank on both sides of its text and a rule between neighbours. With 15
    // entries that is 27 + 2 * 10 + 3 + 3 = 53, and 8 rows put the bottom frame on row 9 + 8 + 1 =
    // 18.
    const int right = c.left + c.columns * w + 3 * (c.columns - 1) + 3;
    SCOPED_TRACE(c.entries);
    EXPECT_EQ(FrameRow(f, c.top, c.left, c.left), "\xc9");
    EXPECT_EQ(FrameRow(f, c.top, right, right), "\xbb");
    EXPECT_EQ(FrameRow(f, c.top + rows + 1, c.left, c.left), "\xc8");
    EXPECT_EQ(FrameRow(f, c.top + 1, c.left + 2, c.left + 1 + w),
              (c.entries == 1 ? std::string("QUIT") : std::string("Chapter 1") + std::string(w - 9, ' ')));
    // The bar begins one column before the text, on the blank beside the frame.
    EXPECT_EQ(FrameAttr(f, c.left + 1, c.top + 1), Attr(0, 7));  // the bar on entry 1
    EXPECT_EQ(FrameAttr(f, right + 1, c.top + 1), Attr(15, 0));  // the shadow
    // The title box stands above at 38 - 11 / 2 = 33, row 2.
    EXPECT_EQ(FrameRow(f, 3, 33, 47), "\xba A Test Book \xba");
  }
}

TEST_F(ChapterMenuTest, TwoColumnScreenAsTheReaderSeesIt) {
  TestBook b;
  b.title1 = "Twenty Characters!!!";
  b.title2 = "by";
  b.title3 = "Someone";
  b.entries = Chapters(14);
  backend.Type(27);
  Run(b);
  // Entries fill the first column downwards before the second: 15 entries make 8 rows, so QUIT is
  // seventh in column 2 and the last cell stays blank. The rows not listed here, 19 to 25, must be
  // blank too.
  const std::vector<std::string> expected = {
      "",
      "                           \xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb",
      "                           \xba Twenty Characters!!! \xba",
      "                           \xba          by          \xba",
      "                           \xba       Someone        \xba",
      "                           \xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc",
      "",
      "",
      "                          \xc9" + std::string(12, '\xcd') +
          "\xd1\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb",
      "                          \xba Chapter 1  \xb3 Chapter 9  \xba",
      "                          \xba Chapter 2  \xb3 Chapter 10 \xba",
      "                          \xba Chapter 3  \xb3 Chapter 11 \xba",
      "                          \xba Chapter 4  \xb3 Chapter 12 \xba",
      "                          \xba Chapter 5  \xb3 Chapter 13 \xba",
      "                          \xba Chapter 6  \xb3 Chapter 14 \xba",
      "                          \xba Chapter 7  \xb3 QUIT       \xba",
      "                          \xba Chapter 8  \xb3            \xba",
      "                          \xc8" + std::string(12, '\xcd') +
          "\xcf\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc",
  };
  const auto& f = FirstWait();
  for (int r = 1; r <= 25; ++r) {
    std::string want = r <= static_cast<int>(expected.size()) ? expected[r - 1] : "";
    want.resize(80, ' ');
    EXPECT_EQ(FrameRow(f, r), want) << "row " << r;
  }
  // Colours: blue screen, green boxes with yellow frames, black shadows.
  EXPECT_EQ(FrameAttr(f, 1, 1), Attr(15, 1));
  EXPECT_EQ(FrameAttr(f, 28, 2), Attr(14, 2));
  EXPECT_EQ(FrameAttr(f, 30, 3), Attr(15, 2));
  EXPECT_EQ(FrameAttr(f, 52, 3), Attr(15, 0));
  EXPECT_EQ(FrameAttr(f, 29, 7), Attr(15, 0));
  EXPECT_EQ(FrameAttr(f, 40, 12), Attr(14, 2));
  EXPECT_EQ(FrameAttr(f, 29, 10), Attr(0, 7));
  EXPECT_EQ(FrameAttr(f, 54, 10), Attr(15, 0));
}

TEST_F(ChapterMenuTest, EscEndsWithTheClosingSweepOnAClearedScreen) {
  TestBook b;
  b.entries = Chapters(3);
  backend.Type(27);
  EXPECT_EQ(Run(b), 0);
  // Opening sweep, the click of the Esc, the closing sweep.
  ASSERT_EQ(speaker.tones.size(), 121u);
  EXPECT_EQ(speaker.tones[0].hz, 100);
  EXPECT_EQ(speaker.tones[60].hz, 200);
  EXPECT_EQ(speaker.tones[61].hz, 6000);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(RowText(r), std::string(80, ' '));
    EXPECT_EQ(AttrAt(40, r), Attr(15, 0));
  }
}

TEST_F(ChapterMenuTest, QuitEndsAtOnceAndNoSoundIsSilent) {
  TestBook b;
  b.entries = Chapters(1);
  b.sound = "no sound";
  // Down moves the bar from the only chapter to QUIT, and Enter ends the program with no Esc.
  backend.TypeExtended(80);
  backend.Type(13);
  EXPECT_EQ(Run(b), 0);
  EXPECT_TRUE(speaker.tones.empty());
  EXPECT_EQ(AttrAt(1, 1), Attr(15, 0));
}

TEST_F(ChapterMenuTest, ABlankCellOpensNothingAndALetterRedrawsTheMenu) {
  TestBook b;
  b.entries = Chapters(16);  // 17 entries: a blank cell after QUIT
  b.sound = "no sound";
  // 17 entries in two columns make 9 rows and 18 cells; Up wraps to the last cell, not to the last
  // entry.
  backend.TypeExtended(72);  // up from entry 1: the blank entry 18
  backend.Type(13);
  backend.Type('z');
  backend.Type(27);
  EXPECT_EQ(Run(b), 0);
  const auto& frames = backend.frames_at_keys();
  // The waits: first menu, the scan code, the menu after the blank cell,
  // after the letter, and the Esc.
  ASSERT_GE(frames.size(), 4u);
  const auto& after_blank = frames[3];
  // The title box is back, and the bar stands on the blank cell in column 2.
  EXPECT_EQ(FrameRow(after_blank, 3, 33, 47), "\xba A Test Book \xba");
  // The second column's text starts at 27 + 2 + 10 + 3 = 42, so its bar starts at 41; the ninth
  // row is 9 + 9 = 18.
  EXPECT_EQ(FrameAttr(after_blank, 41, 18), Attr(0, 7));
  EXPECT_EQ(FrameRow(after_blank, 18, 42, 51), std::string(10, ' '));
  EXPECT_EQ(backend.frames_at_keys()[4], after_blank);  // a letter changes nothing
}

TEST_F(ChapterMenuTest, AMissingChapterShowsTheFailureBoxAndTheMenuComesBack) {
  TestBook b;
  b.entries = Chapters(3);
  // The empty name gives CH1.TXT, so only the second entry is named GONE.TXT.
  b.files = {"", "GONE.TXT"};
  b.sound = "no sound";
  backend.TypeExtended(80);
  backend.Type(13);
  backend.Type('k');
  backend.Type(27);
  EXPECT_EQ(Run(b), 0);
  // Down is read as two codes, so frames 0 to 2 are the menu waits and frame 3 is the box waiting
  // for the 'k', which only dismisses it.
  const auto& box = backend.frames_at_keys()[3];
  EXPECT_EQ(FrameRow(box, 10, 21, 59), "\xc9" + std::string(37, '\xcd') + "\xbb");
  EXPECT_EQ(FrameRow(box, 11, 21, 59), "\xba CANNOT READ FILE: GONE.TXT          \xba");
  EXPECT_EQ(FrameRow(box, 12, 21, 59), "\xba Perhaps it is missing or misplaced. \xba");
  EXPECT_EQ(FrameRow(box, 13, 21, 59), "\xba Press any key to return to menu.    \xba");
  EXPECT_EQ(FrameRow(box, 9, 1, 80), std::string(80, ' '));  // on a cleared screen
  // The menu is back with the bar on that chapter.
  const auto& menu = backend.frames_at_keys()[4];
  EXPECT_EQ(FrameAttr(menu, 35, 11), Attr(0, 7));
  EXPECT_EQ(FrameRow(menu, 11, 36, 44), "Chapter 2");
}

TEST_F(ChapterMenuTest, AMissingBookCfgIsReportedAndTheProgramEnds) {
  backend.Type('x');
  // Even without its essential file the program ends with exit code 0, after one key and before
  // any opening sweep.
  EXPECT_EQ(RunToEnd(), 0);
  const auto& f = FirstWait();
  // 40 characters wide, centred: column 38 - 20 = 18, row 11 - 1 = 10.
  EXPECT_EQ(FrameRow(f, 10, 18, 61), "\xc9" + std::string(42, '\xcd') + "\xbb");
  EXPECT_EQ(FrameRow(f, 11, 18, 61), "\xba Cannot find BOOK.CFG, an essential file. \xba");
  EXPECT_EQ(FrameRow(f, 12, 18, 61), "\xba Press any key to return to DOS...        \xba");
  EXPECT_TRUE(speaker.tones.empty());
  EXPECT_EQ(AttrAt(1, 1), Attr(15, 0));
}

}  // namespace
}  // namespace quire::testing
