// The help screen row by row, what closes it, and the viewer after it.
#include "viewer/help.h"
#include "console/keyboard.h"
#include "toolkit/state.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

// Rows 1..25 of the help page as the reader sees them.
const std::vector<std::string> HelpPage = {
    "\xC9" + std::string(78, '\xCD') + "\xBB",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded("_______________________________ ", 77) + "\xBA",
    "\xBA " + Padded("The Following keys do:", 77) + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded("[Pg Up], [Pg Dn], [Home], [End], & arrow keys : Scrolling", 77) + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded("[Esc] : To Exit chapter or Exit to DOS", 77) + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded("[F1] : Help, This screen", 77) + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded("[S] : Search for a particular word or phrase", 77) + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded("[P] : Print file to paper", 77) + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded("[F3] through [F10] or Left & Right Arrows : Change colors", 77) + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded("[1] through [9]  Autoscroll at various speeds. (Try it!) Any key to stop", 77) + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded("[T] : Turn off/on sound", 77) + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA" + std::string(78, ' ') + "\xBA",
    "\xBA " + Padded(std::string(47, ' ') + "Press any key to continue", 77) + "\xBA",
    "\xC8" + std::string(78, '\xCD') + "\xBC",
    std::string(80, ' '),
};

TEST_F(ViewerTest, HelpPageRowByRow) {
  CapturingBackend capturing;
  UseBackend(capturing);
  TextInk = 14;
  TextPaper = 4;
  capturing.capture_at = next_key_ms + 1000;
  Press({C('z')});
  ShowHelp();
  ASSERT_FALSE(capturing.cells.empty());
  const std::vector<uint8_t> after(CellMemory, CellMemory + CellBytes);
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(row), HelpPage[row - 1]) << "row " << row;
    const uint8_t want = row == 25 ? Attr(14, 0) : Attr(14, 4);
    for (int c = 1; c <= 80; ++c) {
      if (AttrAt(c, row) != want) {
        ADD_FAILURE() << "row " << row << ": " << RowAttrs(row);
        break;
      }
    }
  }
  // The longest key line and the closing line end at column 74.
  EXPECT_EQ(CharAt(74, 18), 'p');
  EXPECT_EQ(CharAt(74, 23), 'e');
  EXPECT_EQ(CharAt(33, 3), '_');
  EXPECT_EQ(CharAt(34, 3), ' ');

  // Afterwards: rows 1..24 cleared in the text colours, the key help back.
  std::copy(after.begin(), after.end(), CellMemory);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(RowText(row), Padded("")) << "row " << row;
    EXPECT_EQ(AttrAt(80, row), Attr(14, 4));
  }
  ExpectStatusLine();
  const Region r = ActiveRegion();
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.bottom, 24);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.right, 80);
  EXPECT_EQ(CursorRow(), 26);
  EXPECT_EQ(CurrentKey, NoKey);
  EXPECT_EQ(InputText.view(), "z");
}

// F1 or J from the viewer; any key or a click closes it, a mouse move does
// not; an extended key's scan code is dropped by the next pass.
TEST_F(ViewerTest, HelpFromTheViewerAndWhatClosesIt) {
  SoundOn = false;
  backend.set_mouse_present(true);
  Chapter(NumberedLines(100));
  Press({X(ScanPgDn), X(ScanF1)});
  Press({X(ScanF1)});  // closes the help; its scan code goes nowhere
  Press({C('j')});
  backend.MoveMouse(100, 0);  // does not close it
  backend.Click(1);           // does
  Press({C(27)});
  View();
  ASSERT_EQ(passes.size(), 4u);
  ExpectPage(Pass(1), 24, 24);
  ExpectPage(Pass(2), 24, 24);
  EXPECT_EQ(Pass(1).bottom, 47);
  EXPECT_EQ(Pass(2).bottom, 47);
  EXPECT_EQ(TextInk, 15);
  EXPECT_EQ(TextPaper, 1);
  ExpectScreenPage(24, 24);
  ExpectStatusLine();
}

}  // namespace
}  // namespace quire::testing
