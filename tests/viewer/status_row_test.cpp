// The status row, cell by cell: the blinking loading line and the steady key
// help, and the console state both leave behind.
#include "viewer/status_row.h"
#include "toolkit/state.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

struct RowCase {
  const char* name;
  void (*draw)();
  const char* text;
  bool blink;
};

class StatusRow : public ViewerTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(StatusRow, DrawsRow25AndLeavesTheTextRegion) {
  const RowCase& c = GetParam();
  struct Colours {
    int bar_ink, bar_paper;
  };
  for (const Colours colours : {Colours{0, 15}, Colours{14, 4}}) {
    BarInk = static_cast<int16_t>(colours.bar_ink);
    BarPaper = static_cast<int16_t>(colours.bar_paper);
    // Something on the row before, to see it replaced whole.
    for (int i = 0; i < 80; ++i) CellMemory[(24 * 80 + i) * 2] = '#';
    c.draw();
    EXPECT_EQ(RowText(25), Padded(c.text));
    const uint8_t want = Attr(colours.bar_ink, colours.bar_paper, c.blink);
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(AttrAt(col, 25), want) << "column " << col;

    const Region r = ActiveRegion();
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 80);
    EXPECT_EQ(r.bottom, 24);
    EXPECT_EQ(TextAttribute, Attr(TextInk, TextPaper));
    EXPECT_EQ(CursorColumn(), 2) << "cursor hidden";
    EXPECT_EQ(CursorRow(), 26);
    // Writing now starts in row 1 and never reaches row 25.
    PlaceCursor(1, 24);
    PutText(std::string(80, 'z'));
    EXPECT_EQ(RowText(25), Padded(c.text));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, StatusRow,
                         ::testing::Values(RowCase{"Loading", &ShowLoadingLine,
                                                   "                      Loading file, please wait one moment", true},
                                           // The full stop stands at column 24, one blank after "print".
                                           RowCase{"KeyHelp", &ShowStatusLine, KeyHelpRow, false}),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST_F(ViewerTest, KeyHelpFullStopAtColumn24AndNothingAfterColumn70) {
  ShowStatusLine();
  EXPECT_EQ(RowText(25, 18, 24), "print .");
  EXPECT_EQ(CharAt(24, 25), '.');
  EXPECT_EQ(RowText(25, 64, 70), "o Quit.");
  EXPECT_EQ(RowText(25, 71, 80), std::string(10, ' '));
}

TEST_F(ViewerTest, LoadingMessageStartsAtColumn23) {
  ShowLoadingLine();
  EXPECT_EQ(RowText(25, 1, 22), std::string(22, ' '));
  EXPECT_EQ(RowText(25, 23, 29), "Loading");
  EXPECT_EQ(AttrAt(23, 25), 0x80 | 0x70) << "black blinking on light grey";
}

}  // namespace
}  // namespace quire::testing
