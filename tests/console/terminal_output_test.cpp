#include "console/terminal_output.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>

namespace quire {
namespace {

// Control strings written as readable markers, so a test can read exactly
// what the renderer sends.
TerminalCaps MarkerCaps(int colors = 16) {
  TerminalCaps c;
  c.cup = "<%p1%d,%p2%d>";
  c.cuf = "<+%p1%d>";
  c.clear = "<CLR>";
  c.sgr0 = "<0>";
  c.bold = "<B>";
  c.blink = "<K>";
  c.reverse = "<R>";
  c.setaf = "<F%p1%d>";
  c.setab = "<P%p1%d>";
  c.civis = "<hide>";
  c.cnorm = "<show>";
  c.colors = colors;
  c.glyphs = Utf8Glyphs();
  return c;
}

// The text between the markers.
std::string Unmarked(const std::string& bytes) {
  std::string text;
  bool in_marker = false;
  for (char c : bytes) {
    if (c == '<' || c == '>') in_marker = c == '<';
    else if (!in_marker) text += c;
  }
  return text;
}

// A screen image the test writes into: blank light grey on black, cursor
// parked below the screen.
struct Frame {
  std::array<uint8_t, CellBytes> cells;
  int cursor_column = 1, cursor_row = 26;
  Frame() {
    for (int i = 0; i < CellBytes; i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
  }
  void Put(int column, int row, uint8_t ch, uint8_t attr = 0x07) {
    const int i = ((row - 1) * ScreenColumns + column - 1) * 2;
    cells[i] = ch;
    cells[i + 1] = attr;
  }
  ScreenImage image() const { return ScreenImage{cells.data(), cursor_column, cursor_row}; }
};

// A renderer that has already drawn `frame` in full.
struct Drawn {
  TerminalOutput out;
  Frame frame;
  explicit Drawn(TerminalCaps caps = MarkerCaps(), int columns = 80, int rows = 25) : out(std::move(caps)) {
    out.Resize(columns, rows);
    out.Render(frame.image());
  }
  std::string Render() { return out.Render(frame.image()); }
};

TEST(TerminalOutput, FirstFrameIsDrawnInFull) {
  TerminalOutput out(MarkerCaps());
  out.Resize(80, 25);
  Frame frame;
  frame.Put(1, 1, 'A');
  frame.Put(80, 25, 'Z');
  const std::string bytes = out.Render(frame.image());
  EXPECT_EQ(bytes.rfind("<0><CLR>", 0), 0u) << bytes.substr(0, 40);
  EXPECT_NE(bytes.find("<F7><P0>A"), std::string::npos);
  // Every cell is written: 2,000 glyphs, one cursor move a row at most.
  const std::string text = Unmarked(bytes);
  EXPECT_EQ(text.size(), 2000u);
  EXPECT_EQ(text.front(), 'A');
  EXPECT_EQ(text.back(), 'Z');
  EXPECT_TRUE(bytes.ends_with("<hide>"));
}

TEST(TerminalOutput, SendsOnlyTheCellsThatChanged) {
  Drawn d;
  EXPECT_EQ(d.Render(), "");  // nothing changed: nothing sent

  d.frame.Put(10, 5, 'X');
  EXPECT_EQ(d.Render(), "<4,9>X");
  EXPECT_EQ(d.Render(), "");

  // Neighbours go out in one run; a short gap of unchanged cells is written
  // again where that is shorter than moving over it, a longer one skipped.
  d.frame.Put(10, 5, 'a');
  d.frame.Put(11, 5, 'b');
  d.frame.Put(15, 5, 'c');
  d.frame.Put(30, 5, 'z');
  d.frame.Put(3, 20, 'd');
  EXPECT_EQ(d.Render(), "<4,9>ab   c<+14>z<19,2>d");

  // A cell written back to what the terminal shows is not sent.
  d.frame.Put(3, 20, 'd');
  d.frame.Put(40, 12, 'e');
  EXPECT_EQ(d.Render(), "<11,39>e");
}

TEST(TerminalOutput, ColourChangesOnlyWhenTheAttributeDoes) {
  Drawn d;
  d.frame.Put(1, 2, 'a', 0x1E);  // yellow on blue
  d.frame.Put(2, 2, 'b', 0x1E);
  d.frame.Put(3, 2, 'c', 0x1F);  // white on blue: the paper stays
  d.frame.Put(4, 2, 'd', 0x07);
  EXPECT_EQ(d.Render(), "<1,0><F11><P4>ab<F15>c<F7><P0>d");
}

TEST(TerminalOutput, DosColourNumbersBecomeAnsiNumbers) {
  // DOS puts blue in bit 0 and red in bit 2, ANSI the other way round.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int ink = 0; ink < 16; ++ink) {
    Drawn d;
    d.frame.Put(1, 1, 'x', static_cast<uint8_t>(ink | 0x70));
    const int paper = ansi[7];
    const std::string expected =
        "<0,0>" + (ink == 7 ? "" : "<F" + std::to_string(ansi[ink]) + ">") + "<P" + std::to_string(paper) + ">x";
    EXPECT_EQ(d.Render(), expected) << "ink " << ink;
  }
  for (int paper = 1; paper < 8; ++paper) {
    Drawn d;
    d.frame.Put(1, 1, 'x', static_cast<uint8_t>(7 | paper << 4));
    EXPECT_EQ(d.Render(), "<0,0><P" + std::to_string(ansi[paper]) + ">x") << "paper " << paper;
  }
}

TEST(TerminalOutput, BlinkIsTheBlinkAttributeAndGoesOffWithAReset) {
  Drawn d;
  d.frame.Put(1, 1, 'x', 0x8E);  // blinking yellow on black
  d.frame.Put(2, 1, 'y', 0x0E);
  EXPECT_EQ(d.Render(), "<0,0><K><F11>x<0><F11><P0>y");
}

TEST(TerminalOutput, EightColourTerminalsShowBrightInksInBold) {
  Drawn d(MarkerCaps(8));
  d.frame.Put(1, 1, 'a', 0x0E);  // yellow: bold brown
  d.frame.Put(2, 1, 'b', 0x06);  // brown
  d.frame.Put(3, 1, 'c', 0x09);  // light blue: bold blue
  EXPECT_EQ(d.Render(), "<0,0><B><F3>a<0><F3><P0>b<B><F4>c");
}

TEST(TerminalOutput, MonochromeTerminalsUseBoldAndReverse) {
  Drawn d(MarkerCaps(0));
  d.frame.Put(1, 1, 'a', 0x70);  // black on grey
  d.frame.Put(2, 1, 'b', 0x0F);  // white on black
  d.frame.Put(3, 1, 'c', 0x07);
  EXPECT_EQ(d.Render(), "<0,0><R>a<0><B>b<0>c");
}

TEST(TerminalOutput, TruecolorUsesTheVgaPalette) {
  TerminalCaps caps = MarkerCaps(256);
  caps.truecolor = true;
  Drawn d(caps);
  d.frame.Put(1, 1, 'x', 0x1E);  // yellow on blue
  d.frame.Put(2, 1, 'y', 0x46);  // brown on red
  d.frame.Put(3, 1, 'z', 0x08);  // dark grey on black
  EXPECT_EQ(d.Render(),
            "<0,0>\x1b[38;2;255;255;85m\x1b[48;2;0;0;170mx"
            "\x1b[38;2;170;85;0m\x1b[48;2;170;0;0my"
            "\x1b[38;2;85;85;85m\x1b[48;2;0;0;0mz");
}

// Bytes that a terminal would take as controls, or that start one.
std::string DangerousBytes() {
  std::string bytes;
  for (int b = 0; b < 32; ++b) bytes += static_cast<char>(b);
  bytes += '\x7f';
  bytes += '\x9b';  // CSI in 8-bit terminals
  for (int b = 0x80; b < 0xA0; ++b) bytes += static_cast<char>(b);
  bytes += '\xff';
  return bytes;
}

TEST(TerminalOutput, NoCellByteReachesTheTerminalAsAControl) {
  const std::string bytes = DangerousBytes();
  Frame frame;
  for (size_t i = 0; i < bytes.size(); ++i) {
    frame.Put(static_cast<int>(i % 80) + 1, static_cast<int>(i / 80) + 1, bytes[i]);
  }
  TerminalOutput out(MarkerCaps());
  out.Resize(80, 25);
  const std::string sent = out.Render(frame.image());
  for (unsigned char c : sent) ASSERT_TRUE(c >= 0x20 && c != 0x7F) << "control byte " << int(c);
  // What is left between the markers is the glyph of every cell, in order.
  const std::string text = Unmarked(sent);
  std::string expected;
  for (size_t i = 0; i < CellBytes; i += 2) {
    AppendUtf8(expected, Cp437ToUnicode(frame.cells[i]));
  }
  EXPECT_EQ(text, expected);
}

TEST(TerminalOutput, RealTerminfoOutputCarriesOnlyItsOwnSequences) {
  // On xterm's own control strings: every Esc sent starts a sequence of
  // the renderer's, and no other control byte is sent at all.
  TerminalOutput out(TerminalCaps::Load("xterm-256color", -1, true, false));
  out.Resize(80, 25);
  Frame frame;
  for (int i = 0; i < 2000; ++i) {
    frame.Put(i % 80 + 1, i / 80 + 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7));
  }
  const std::string sent = out.Render(frame.image());
  // Drops the CSI sequences and the character set selection xterm uses;
  // any other Esc stays in the text.
  std::string text;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent.compare(i, 3, "\x1b(B") == 0) {
      i += 2;
    } else if (sent.compare(i, 2, "\x1b[") == 0) {
      size_t j = i + 2;
      while (j < sent.size() && (std::isdigit(static_cast<unsigned char>(sent[j])) || sent[j] == ';' || sent[j] == '?'))
        ++j;
      if (j < sent.size() && std::isalpha(static_cast<unsigned char>(sent[j]))) {
        i = j;
      } else {
        text += sent[i];
      }
    } else {
      text += sent[i];
    }
  }
  for (unsigned char c : text) ASSERT_TRUE(c >= 0x20 && c != 0x7F) << "control byte " << int(c);
  std::string expected;
  for (size_t i = 0; i < CellBytes; i += 2) AppendUtf8(expected, Cp437ToUnicode(frame.cells[i]));
  EXPECT_EQ(text, expected);
}

TEST(TerminalOutput, WithoutUtf8BoxesUseTheLineDrawingSet) {
  TerminalCaps caps = MarkerCaps();
  caps.smacs = "<A>";
  caps.rmacs = "<a>";
  caps.glyphs = AsciiGlyphs("jjkkllmmqqxx");
  Drawn d(caps);
  d.frame.Put(1, 1, 0xC9);  // ╔
  d.frame.Put(2, 1, 0xCD);  // ═
  d.frame.Put(3, 1, 'x');
  d.frame.Put(4, 1, 0x82);  // é
  EXPECT_EQ(d.Render(), "<0,0><A>lq<a>xe");
}

TEST(TerminalOutput, CentresTheScreenInALargerTerminal) {
  Drawn d(MarkerCaps(), 100, 30);
  d.frame.Put(1, 1, 'a');
  d.frame.Put(80, 25, 'z');
  EXPECT_EQ(d.Render(), "<2,10>a<26,89>z");
  d.frame.cursor_column = 5;
  d.frame.cursor_row = 3;
  EXPECT_EQ(d.Render(), "<4,14><show>");
}

TEST(TerminalOutput, CursorShownWhereTheProgramPutsItAndHiddenWhenParked) {
  Drawn d;
  d.frame.cursor_column = 7;
  d.frame.cursor_row = 2;
  EXPECT_EQ(d.Render(), "<1,6><show>");
  d.frame.Put(1, 1, 'q');
  EXPECT_EQ(d.Render(), "<0,0>q<1,6>");  // back where it belongs
  d.frame.cursor_row = 26;
  EXPECT_EQ(d.Render(), "<hide>");
  EXPECT_EQ(d.Render(), "");
}

TEST(TerminalOutput, LastColumnWritesDoNotRelyOnWrapping) {
  Drawn d;
  d.frame.Put(80, 1, 'x');
  d.frame.Put(1, 2, 'y');
  EXPECT_EQ(d.Render(), "<0,79>x<1,0>y");
}

TEST(TerminalOutput, TooSmallTerminalShowsTheNoticeUntilItFits) {
  Drawn d;
  d.out.Resize(79, 30);
  std::string notice = d.Render();
  EXPECT_EQ(notice, std::string("<0><CLR>") + SizeNotice + "<hide>");
  d.frame.Put(1, 1, 'x');
  EXPECT_EQ(d.Render(), "");  // the notice stays, once
  d.out.Resize(40, 10);
  notice = d.Render();
  EXPECT_NE(notice.find(std::string(SizeNotice).substr(0, 39)), std::string::npos);
  EXPECT_EQ(notice.find(SizeNotice), std::string::npos);  // cut to the width
  d.out.Resize(80, 25);
  const std::string full = d.Render();
  EXPECT_EQ(Unmarked(full).size(), 2000u);
  EXPECT_EQ(full[full.find('x') - 1], '>');
}

TEST(TerminalOutput, RedrawSendsTheLastFrameAgain) {
  Drawn d;
  d.frame.Put(5, 5, 'r', 0x4F);
  d.Render();
  const std::string again = d.out.Redraw();
  EXPECT_EQ(again.rfind("<0><CLR>", 0), 0u);
  EXPECT_NE(again.find("<F15><P1>r"), std::string::npos);
  EXPECT_EQ(Unmarked(again).size(), 2000u);
  EXPECT_EQ(d.Render(), "");
}

}  // namespace
}  // namespace quire

namespace quire {
namespace {

TerminalCaps ScrollingCaps() {
  TerminalCaps c = MarkerCaps();
  c.ech = "<X%p1%d>";
  c.el = "<EL>";
  c.csr = "<r%p1%d-%p2%d>";
  c.ind = "<IND>";
  c.ri = "<RI>";
  c.bce = true;
  return c;
}

// A page of numbered text lines on rows 1..24 starting at line `first`.
void Page(Frame& f, int first) {
  for (int row = 1; row <= 24; ++row) {
    for (int c = 1; c <= 80; ++c) f.Put(c, row, ' ', 0x1F);
    const std::string text = "line " + std::to_string(first + row - 1);
    for (size_t k = 0; k < text.size(); ++k) f.Put(static_cast<int>(k) + 1, row, text[k], 0x1F);
  }
}

TEST(TerminalOutputScroll, AOneLineMoveScrollsTheTextRowsAndDrawsOneLine) {
  Drawn d(ScrollingCaps());
  Page(d.frame, 1);
  d.Render();
  Page(d.frame, 2);
  const std::string up = d.Render();
  // A region of rows 0..23, the scroll, then only the new bottom line.
  EXPECT_EQ(up.rfind("<r0-23><23,0><IND>", 0), 0u) << up;
  EXPECT_EQ(Unmarked(up), "line 25");
  EXPECT_NE(up.find("<EL>"), std::string::npos);  // its blank rest erased to the edge

  // The region stays set for the next scroll.
  Page(d.frame, 1);
  const std::string down = d.Render();
  EXPECT_EQ(down.rfind("<0,0><RI>", 0), 0u) << down;
  EXPECT_EQ(Unmarked(down), "line 1");
}

TEST(TerminalOutputScroll, CentredScreenScrollsItsOwnRowsAndErasesOnlyItsOwnCells) {
  Drawn d(ScrollingCaps(), 100, 30);  // origin at column 10, row 2
  Page(d.frame, 1);
  d.Render();
  Page(d.frame, 2);
  const std::string up = d.Render();
  // Default colours for the line scrolled in, so the margins stay blank.
  EXPECT_EQ(up.rfind("<0><r2-25><25,10><IND>", 0), 0u) << up;
  // Erasing counts cells, never reaching into the right margin.
  EXPECT_NE(up.find("<X73>"), std::string::npos);
  EXPECT_EQ(up.find("<X9"), std::string::npos);
}

// One spare column on the right and none on the left: the screen is not
// moved in, yet the column is a margin that a scroll must leave blank.
TEST(TerminalOutputScroll, AMarginOnlyOnTheRightStaysInTheDefaultColours) {
  Drawn d(ScrollingCaps(), 81, 25);
  Page(d.frame, 1);
  d.Render();
  Page(d.frame, 2);
  const std::string up = d.Render();
  EXPECT_EQ(up.rfind("<0><r0-23><23,0><IND>", 0), 0u) << up;
}

// Forgetting what the terminal shows does not take back the scroll region
// it was sent: a full redraw sets the whole terminal as the region again
// before it draws, or its line feeds would scroll the text rows.
TEST(TerminalOutputScroll, AFullRedrawAfterAScrollResetsTheRegionFirst) {
  Drawn d(ScrollingCaps());
  Page(d.frame, 1);
  d.Render();
  Page(d.frame, 2);
  d.Render();
  const std::string again = d.out.Redraw();
  EXPECT_EQ(again.rfind("<r0-24><0><CLR>", 0), 0u) << again.substr(0, 40);
  // Once reset, later full draws need not reset it again.
  EXPECT_EQ(d.out.Redraw().rfind("<0><CLR>", 0), 0u);
  // A resize that draws everything resets it for the new size.
  Page(d.frame, 3);
  d.Render();
  d.out.Resize(100, 30);
  EXPECT_EQ(d.Render().rfind("<r0-29><0><CLR>", 0), 0u);
}

TEST(TerminalOutputScroll, WithoutTheCapabilitiesEverythingIsRewritten) {
  Drawn d;  // no scroll region, no erase
  Page(d.frame, 1);
  d.Render();
  Page(d.frame, 2);
  const std::string up = d.Render();
  EXPECT_EQ(up.find("<IND>"), std::string::npos);
  // Each row's number changed in place: its changed digits are sent.
  EXPECT_EQ(Unmarked(up).substr(0, 9), "234567891");
}

}  // namespace
}  // namespace quire

namespace quire {
namespace {

TEST(TerminalOutput, ARestingCursorMovesThereUnseen) {
  Drawn d;
  ScreenImage resting{d.frame.cells.data(), 5, 3, true};
  EXPECT_EQ(d.out.Render(resting), "<2,4>");
  EXPECT_EQ(d.out.Render(resting), "");  // already there, already hidden
  ScreenImage shown{d.frame.cells.data(), 7, 3};
  EXPECT_EQ(d.out.Render(shown), "<+2><show>");
  EXPECT_EQ(d.out.Render(resting), "<2,4><hide>");
  EXPECT_EQ(d.Render(), "");  // parked below the screen: hidden as it is
}

}  // namespace
}  // namespace quire
