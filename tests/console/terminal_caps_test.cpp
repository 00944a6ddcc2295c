// The ANSI defaults' parameter forms filled in without terminfo give what
// terminfo gives: the web build draws through them.
#include <gtest/gtest.h>

#include "console/terminal_caps.h"

namespace quire {
namespace {

TEST(TerminalCaps, AnsiFormsFilledInWithoutTerminfoMatchTerminfo) {
  const TerminalCaps c = TerminalCaps::Ansi(true, true);
  const struct {
    const std::string& pattern;
    int a, b;
    const char* want;
  } cases[] = {
      {c.cup, 0, 0, "\x1b[1;1H"},   {c.cup, 24, 79, "\x1b[25;80H"}, {c.cuf, 3, 0, "\x1b[3C"},
      {c.setaf, 7, 0, "\x1b[37m"},  {c.setab, 1, 0, "\x1b[41m"},    {c.ech, 12, 0, "\x1b[12X"},
      {c.csr, 0, 23, "\x1b[1;24r"},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(FormatAnsi(t.pattern, t.a, t.b), t.want) << t.pattern;
    EXPECT_EQ(TerminalCaps::Format(t.pattern, t.a, t.b), t.want) << t.pattern;
  }
}

TEST(TerminalCaps, FormsBeyondTheAnsiOnesAreRefusedNotGuessed) {
  EXPECT_EQ(FormatAnsi("\x1b[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", 1), "");
  EXPECT_EQ(FormatAnsi("%d", 1), "");  // nothing pushed
  EXPECT_EQ(FormatAnsi("100%%", 1), "100%");
  EXPECT_EQ(FormatAnsi("", 1), "");
}

// Whether a terminal shows colours, from its terminfo entry: eight or more
// and the strings that set them, or 24-bit colour that the environment
// says the terminal has. A terminal without an entry is taken as ANSI.
TEST(TerminalCaps, ShowsColourWithEightColoursAndTheirStringsOr24Bit) {
  const struct {
    const char* term;
    bool truecolor;
    bool colour;
  } cases[] = {
      {"vt100", false, false},
      {"vt220", false, false},
      {"xterm-mono", false, false},
      {"dumb", false, false},
      {"xterm", false, true},
      {"xterm-256color", false, true},
      {"linux", false, true},
      {"screen", false, true},
      {"vt100", true, true},
      {"", false, true},
      {"no-such-terminal", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalCaps::Load(c.term, -1, true, c.truecolor).ShowsColour(), c.colour)
        << c.term << (c.truecolor ? " with 24-bit colour" : "");
  }
  TerminalCaps counted = TerminalCaps::Ansi(true, false);
  counted.setab.clear();  // colours counted, but no way to set the paper
  EXPECT_FALSE(counted.ShowsColour());
  TerminalCaps few = TerminalCaps::Ansi(true, false);
  few.colors = 2;
  EXPECT_FALSE(few.ShowsColour());
}

// Whether the terminal is sent the cells' own characters follows the
// locale, with a terminfo entry, without one, and for the ANSI defaults.
TEST(TerminalCaps, Utf8FollowsTheLocale) {
  for (const bool utf8 : {true, false}) {
    for (const char* term : {"xterm-256color", "vt100", "no-such-terminal", ""}) {
      EXPECT_EQ(TerminalCaps::Load(term, -1, utf8, false).utf8, utf8) << term;
    }
    EXPECT_EQ(TerminalCaps::Ansi(utf8, true).utf8, utf8);
  }
}

}  // namespace
}  // namespace quire
