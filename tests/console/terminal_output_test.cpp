#include "console/terminal_output.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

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

// A terminal a few columns wider and no taller: the full draw starts from
// the home cell, in the left margin, and moves into the screen without
// writing anything on the way.
TEST(TerminalOutput, AFullDrawStartsInTheMarginWithAMove) {
  for (const int colours : {16, 0}) {
    for (const int columns : {82, 84, 88, 89}) {
      TerminalOutput out(MarkerCaps(colours));
      out.Resize(columns, 25);
      Frame frame;
      frame.Put(1, 1, 'A');
      const std::string bytes = out.Render(frame.image());
      const int margin = (columns - 80) / 2;
      EXPECT_EQ(bytes.rfind("<0><CLR><+" + std::to_string(margin) + ">", 0), 0u) << bytes.substr(0, 40);
      const std::string text = Unmarked(bytes);
      EXPECT_EQ(text.size(), 2000u) << columns << " columns, " << colours << " colours";
      EXPECT_EQ(text.front(), 'A') << columns << " columns, " << colours << " colours";
    }
  }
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

namespace quire {
namespace {

// A frame of any size whose cells may hold their own characters: the text
// plane beside the bytes, as the screen keeps them.
struct TextFrame {
  int columns, rows;
  std::vector<uint8_t> cells;
  std::vector<uint32_t> text;
  TextFrame(int columns = 80, int rows = 25)
      : columns(columns), rows(rows), cells(static_cast<size_t>(columns * rows) * 2), text(cells.size() / 2) {
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
  }
  size_t Index(int column, int row) const { return static_cast<size_t>((row - 1) * columns + column - 1); }
  // A character in its cell, the byte '?' as its nearest glyph; a wide one
  // with its right half in the next cell.
  void Put(int column, int row, char32_t ch, bool wide = false, uint8_t attr = 0x07) {
    cells[Index(column, row) * 2] = '?';
    cells[Index(column, row) * 2 + 1] = attr;
    text[Index(column, row)] = ch;
    if (wide) {
      cells[Index(column + 1, row) * 2] = ' ';
      cells[Index(column + 1, row) * 2 + 1] = attr;
      text[Index(column + 1, row)] = WideTail;
    }
  }
  // A byte of its own, shown by its glyph.
  void PutByte(int column, int row, uint8_t ch, uint8_t attr = 0x07) {
    cells[Index(column, row) * 2] = ch;
    cells[Index(column, row) * 2 + 1] = attr;
    text[Index(column, row)] = 0;
  }
  ScreenImage image() const { return ScreenImage{cells.data(), 1, rows + 1, false, columns, rows, text.data()}; }
};

TerminalCaps Utf8Caps() {
  TerminalCaps c = MarkerCaps();
  c.utf8 = true;
  return c;
}

// A renderer on a terminal of the given size that has drawn `frame`.
struct TextDrawn {
  TerminalOutput out;
  TextFrame frame;
  TextDrawn(TerminalCaps caps, TextFrame first, int columns = 80, int rows = 25)
      : out(std::move(caps)), frame(std::move(first)) {
    out.Resize(columns, rows);
    out.Render(frame.image());
  }
  std::string Render() { return out.Render(frame.image()); }
};

TEST(TerminalOutputText, ACellsOwnCharacterIsSentAsUtf8) {
  TextDrawn d(Utf8Caps(), TextFrame());
  d.frame.Put(1, 1, U'Ж');
  d.frame.Put(2, 1, U'σ');
  d.frame.Put(3, 1, U'ğ');
  d.frame.PutByte(4, 1, 0xC9);  // a byte of its own keeps its glyph
  EXPECT_EQ(d.Render(), "<0,0>Жσğ╔");
  // Changing only the character (the byte is '?' in both) is a change.
  d.frame.Put(2, 1, U'λ');
  EXPECT_EQ(d.Render(), "<0,1>λ");
  EXPECT_EQ(d.Render(), "");
}

TEST(TerminalOutputText, WithoutUtf8EachCellShowsItsBytesGlyph) {
  TextDrawn d(MarkerCaps(), TextFrame());  // the caps of a terminal without UTF-8
  d.frame.Put(1, 1, U'Ж');
  d.frame.Put(2, 1, U'中', true);
  EXPECT_EQ(d.Render(), "<0,0>??");  // the right half's byte is the blank it was
  d.frame.Put(1, 1, U'Щ');           // the same glyph: nothing to send
  EXPECT_EQ(d.Render(), "");
}

TEST(TerminalOutputText, AWideCharacterIsSentOnceForItsTwoColumns) {
  TextDrawn d(Utf8Caps(), TextFrame());
  d.frame.Put(1, 1, U'中', true);
  d.frame.PutByte(3, 1, 'x');
  d.frame.Put(79, 2, U'文', true);  // in the last two columns
  d.frame.PutByte(1, 3, 'y');
  // The terminal is two columns on after it: x follows without a move.
  EXPECT_EQ(d.Render(), "<0,0>中x<1,78>文<2,0>y");
}

// A wide character's halves go together: one whose right half was written
// over, or a right half whose character was, is sent as a blank.
TEST(TerminalOutputText, HalfAWideCharacterIsABlank) {
  struct Case {
    const char* name;
    std::function<void(TextFrame&)> change;
    std::string sent;
  };
  const Case cases[] = {
      {"right half written over", [](TextFrame& f) { f.PutByte(2, 1, 'x'); }, "<0,0> x"},
      {"character written over", [](TextFrame& f) { f.PutByte(1, 1, 'x'); }, "<0,0>x "},
      {"right half changed colour", [](TextFrame& f) { f.cells[3] = 0x1F; }, "<0,0>中"},
      {"another wide character", [](TextFrame& f) { f.Put(1, 1, U'国', true); }, "<0,0>国"},
      {"a narrow one on the right half", [](TextFrame& f) { f.Put(2, 1, U'ж'); }, "<0,0> ж"},
  };
  for (const Case& c : cases) {
    TextFrame first;
    first.Put(1, 1, U'中', true);
    TextDrawn d(Utf8Caps(), first);
    c.change(d.frame);
    EXPECT_EQ(d.Render(), c.sent) << c.name;
    EXPECT_EQ(d.Render(), "") << c.name;
  }
  // A wide character in a row's last cell has no right half: a blank.
  TextFrame edge;
  edge.Put(80, 1, U'中');
  TerminalOutput out(Utf8Caps());
  out.Resize(80, 25);
  EXPECT_EQ(Unmarked(out.Render(edge.image())).substr(0, 80), std::string(80, ' '));
}

// What no terminal may be sent as a character shows the cell's glyph.
TEST(TerminalOutputText, OnlyCharactersReachTheTerminal) {
  TextDrawn d(Utf8Caps(), TextFrame());
  const char32_t not_characters[] = {0x07, 0x1B, 0x9B, 0x7F, 0x0301, 0xD800, 0x110000, 0x7FFFFFFF};
  for (size_t k = 0; k < std::size(not_characters); ++k) d.frame.Put(static_cast<int>(k) + 1, 1, not_characters[k]);
  EXPECT_EQ(d.Render(), "<0,0>????????");
}

TEST(TerminalOutputText, TextCellsLeaveTheLineDrawingSet) {
  TerminalCaps caps = Utf8Caps();
  caps.smacs = "<A>";
  caps.rmacs = "<a>";
  caps.glyphs = AsciiGlyphs("qq");
  TextDrawn d(caps, TextFrame());
  d.frame.PutByte(1, 1, 0xC4);  // ─ from the set
  d.frame.Put(2, 1, U'ж');
  EXPECT_EQ(d.Render(), "<0,0><A>q<a>ж");
}

// Erasing a row's end and scrolling treat a cell with its own character,
// even a blank one, as text: only byte blanks are erased.
TEST(TerminalOutputText, ErasingLeavesCharactersAndScrollingCarriesThem) {
  TerminalCaps caps = Utf8Caps();
  caps.ech = "<X%p1%d>";
  caps.el = "<EL>";
  caps.csr = "<r%p1%d-%p2%d>";
  caps.ind = "<IND>";
  caps.ri = "<RI>";
  caps.bce = true;
  TextFrame page;
  for (int row = 1; row <= 24; ++row) page.Put(1, row, U'а' + static_cast<char32_t>(row));
  TextDrawn d(caps, page);
  // Rows move up a line: the characters move with them, one line is drawn.
  for (int row = 1; row <= 23; ++row) d.frame.text[d.frame.Index(1, row)] = d.frame.text[d.frame.Index(1, row + 1)];
  d.frame.Put(1, 24, U'я');
  const std::string up = d.Render();
  EXPECT_EQ(up.rfind("<r0-23><23,0><IND>", 0), 0u) << up;
  EXPECT_EQ(Unmarked(up), "я");
  // A row of blanks that are characters is sent, not erased.
  TextFrame blanks;
  for (int column = 1; column <= 80; ++column) blanks.Put(column, 3, U' ');
  TextDrawn e(caps, TextFrame());
  e.frame = blanks;
  const std::string sent = e.Render();
  EXPECT_EQ(sent.find("<EL>"), std::string::npos) << sent;
  EXPECT_EQ(Unmarked(sent), std::string(80, ' '));
}

TEST(TerminalOutputText, FittedFramesAreCentredAndNameTheirSizeWhenTooBig) {
  TextFrame small(40, 12);
  small.Put(1, 1, U'Ж');
  small.Put(39, 12, U'字', true);
  TerminalOutput out(Utf8Caps());
  out.Resize(80, 25);
  const std::string first = out.Render(small.image());
  EXPECT_EQ(out.origin_column(), 20);
  EXPECT_EQ(out.origin_row(), 6);
  EXPECT_EQ(first.rfind("<0><CLR><6,20><F7><P0>Ж", 0), 0u) << first;
  EXPECT_TRUE(first.ends_with("字<hide>")) << first;
  EXPECT_EQ(Unmarked(first).size(), 40u * 12 - 3 + std::string("Ж字").size());

  // A frame larger than the terminal: the notice names its size.
  TextFrame large(120, 50);
  EXPECT_EQ(out.Render(large.image()), "<0><CLR>Quire needs a terminal of at least 120 x 50<hide>");
  EXPECT_FALSE(out.Fits());
  out.Resize(120, 50);
  EXPECT_TRUE(out.Fits());
  const std::string full = out.Render(large.image());
  EXPECT_EQ(Unmarked(full).size(), 120u * 50);
  EXPECT_EQ(out.origin_column(), 0);
  // Back to the 80 x 25 screen: drawn afresh, centred as before.
  Frame book;
  book.Put(1, 1, 'A');
  const std::string again = out.Render(book.image());
  EXPECT_EQ(again.rfind("<0><CLR>", 0), 0u);
  EXPECT_NE(again.find("<12,20><F7><P0>A"), std::string::npos) << again.substr(0, 40);
  EXPECT_EQ(Unmarked(again).size(), 2000u);
}

TEST(TerminalOutputText, RedrawSendsTheCharactersAgain) {
  TextFrame f(40, 12);
  f.Put(1, 1, U'中', true);
  f.Put(3, 1, U'ж');
  TextDrawn d(Utf8Caps(), f, 40, 12);
  const std::string again = d.out.Redraw();
  EXPECT_EQ(Unmarked(again).substr(0, std::string("中ж").size()), "中ж");
  EXPECT_EQ(d.Render(), "");
}

}  // namespace
}  // namespace quire
