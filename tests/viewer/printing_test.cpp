// Printing: the confirmation box, the bytes that reach the printer, the
// window's reading left where it was, and a printer that fails.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/keyboard.h"
#include "console/printer.h"
#include "toolkit/state.h"
#include "viewer/page.h"
#include "viewer/printing.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

class PrintTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    out_path = dir.path() + "/out.prn";
    PrinterChannel.Open(out_path.c_str());
  }
  std::string Printed() const {
    std::ifstream in(out_path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string out_path;
};

TEST_F(PrintTest, YesPrintsEachLinesFirst255CharactersAndALineEnd) {
  const std::string l300(300, 'a');
  const std::string l100(100, 'b');
  Chapter("first\r\n" + l300 + "\r\n" + l100 + "\r\n\r\nlf\nin line\r\nlast\x1a" "after\r\n");
  for (const uint8_t yes : {uint8_t{'y'}, uint8_t{'Y'}}) {
    std::filesystem::remove(out_path);
    PrinterChannel.Open(out_path.c_str());
    Press({C(yes)});
    PrintChapter();
    EXPECT_EQ(Printed(), "first\r\n" + std::string(255, 'a') + "\r\n" + l100 + "\r\n\r\nlf\nin line\r\nlast\r\n");
    EXPECT_EQ(CurrentKey, 'Y');
  }
}

TEST_F(PrintTest, AnyOtherAnswerPrintsNothing) {
  Chapter(NumberedLines(10));
  backend.set_mouse_present(true);
  for (const uint8_t no : {uint8_t{'n'}, uint8_t{'N'}, uint8_t{27}, uint8_t{13}, uint8_t{'x'}}) {
    Press({C(no)});
    PrintChapter();
    EXPECT_EQ(CurrentKey, UpperAscii(no));
  }
  backend.Click(1);
  PrintChapter();
  EXPECT_EQ(CurrentKey, NavAccept);
  backend.Click(2);
  PrintChapter();
  EXPECT_EQ(CurrentKey, NavCancel);
  backend.MoveMouse(40, 0);
  PrintChapter();
  EXPECT_EQ(CurrentKey, NavRight);
  EXPECT_EQ(Printed(), "");
}

TEST_F(PrintTest, EmptyChapterPrintsNothing) {
  Chapter("");
  Press({C('y')});
  PrintChapter();
  EXPECT_EQ(Printed(), "");
}

// The box stands over the page while it waits; afterwards the text rows are
// as before and the key help is on the status row.
TEST_F(PrintTest, ConfirmationBoxAndTheScreenAfterIt) {
  CapturingBackend capturing;
  UseBackend(capturing);
  Chapter(NumberedLines(100));
  LoadFromStart();
  BottomLine = 24;
  DrawPage();
  const std::vector<std::string> before = ScreenText();
  capturing.capture_at = next_key_ms + 1000;
  Press({C('n')});
  PrintChapter();
  ASSERT_FALSE(capturing.cells.empty());
  const std::vector<uint8_t> after(CellMemory, CellMemory + CellBytes);
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  // Frame columns 13..66, rows 9..14; the lines from column 15.
  EXPECT_EQ(RowText(9, 13, 66), "\xC9" + std::string(52, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(10, 13, 66), "\xBA " + Padded("You have selected the Print option ([P]).", 50) + " \xBA");
  EXPECT_EQ(RowText(11, 15, 64), Padded("Do you want a paper copy?", 50));
  EXPECT_EQ(RowText(12, 15, 64), "If printer is ready, on line and has enough paper,");
  EXPECT_EQ(RowText(13, 15, 64), Padded("press [Y]. Press [N] to abort.", 50));
  EXPECT_EQ(RowText(14, 13, 66), "\xC8" + std::string(52, '\xCD') + "\xBC");
  EXPECT_EQ(AttrAt(15, 10), Attr(BoxInk, BoxPaper));
  EXPECT_EQ(AttrAt(13, 9), Attr(FrameInk, BoxPaper));
  std::copy(after.begin(), after.end(), CellMemory);
  const std::vector<std::string> now = ScreenText();
  for (int row = 0; row < 24; ++row) EXPECT_EQ(now[row], before[row]) << "row " << row + 1;
  ExpectStatusLine();
  EXPECT_EQ(ActiveRegion().bottom, 24);
  EXPECT_EQ(TextAttribute, Attr(TextInk, TextPaper));
}

// Printing reads through a position of its own: afterwards the window pages
// on to the end of a long chapter as before.
TEST_F(PrintTest, WindowStillPagesToTheEndAfterPrinting) {
  SoundOn = false;
  Chapter(NumberedLines(1000));
  Press({C('p'), C('y'), X(ScanEnd), C(27)});
  View();
  ASSERT_EQ(passes.size(), 3u);
  ExpectPage(Pass(1), 977, 24);
  EXPECT_EQ(Printed(), NumberedLines(1000));
  EXPECT_EQ(Pass(0).key, NoKey) << "the viewer drops the answer after the command";
}

// A printer that cannot be opened or fails a write: the reader is told in a
// box, the command ends and the viewer goes on as before.
TEST_F(PrintTest, FailingPrinterIsReportedAndTheViewerGoesOn) {
  struct Case {
    const char* setting;
    const char* problem_start;
  };
  for (const Case c : {Case{"/nonexistent-dir/lpt1", "The printer /nonexistent-dir/lpt1 cannot be"},
                       Case{"/dev/full", "Writing to the printer failed:"}}) {
    SCOPED_TRACE(c.setting);
    CapturingBackend capturing;
    UseBackend(capturing);
    PrinterChannel.Open(c.setting);
    SoundOn = false;
    Chapter(NumberedLines(500));
    passes.clear();
    Press({C('p'), C('y')});
    capturing.capture_at = next_key_ms + 1000;
    Press({C('z'), X(ScanPgDn), C(27)});
    View();
    ASSERT_FALSE(capturing.cells.empty());
    const std::vector<uint8_t> after(CellMemory, CellMemory + CellBytes);
    std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
    std::string box;
    for (int row = 1; row <= 25; ++row) box += RowText(row) + "\n";
    EXPECT_NE(box.find("The chapter could not be printed."), std::string::npos) << box;
    EXPECT_NE(box.find(c.problem_start), std::string::npos) << box;
    EXPECT_NE(box.find("Press any key to continue."), std::string::npos) << box;
    std::copy(after.begin(), after.end(), CellMemory);
    ASSERT_EQ(passes.size(), 3u);
    ExpectPage(Pass(0), 1, 24);
    ExpectPage(Pass(1), 24, 24);
    EXPECT_EQ(FileLineOfSlot(Pass(1).bottom), 47);
  }
  UseBackend(backend);
  PrinterChannel.Open(out_path.c_str());
}

// The chapter file gone from the disk: printing says so and ends.
TEST_F(PrintTest, ChapterRemovedBeforePrinting) {
  CapturingBackend capturing;
  UseBackend(capturing);
  Chapter(NumberedLines(50));
  LoadFromStart();
  std::filesystem::remove(ChapterFile.path());
  Press({C('y')});
  capturing.capture_at = next_key_ms + 1000;
  Press({C('z')});
  PrintChapter();
  ASSERT_FALSE(capturing.cells.empty());
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  std::string box;
  for (int row = 1; row <= 25; ++row) box += RowText(row) + "\n";
  EXPECT_NE(box.find("The chapter file cannot be read any more."), std::string::npos) << box;
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(CurrentKey, 'Y');
}

}  // namespace
}  // namespace quire::testing
