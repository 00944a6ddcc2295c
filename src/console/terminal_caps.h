// What differs between terminals: control strings and abilities, read from
// terminfo (ncurses' tinfo) or, without an entry, the ANSI defaults.
// Internal to console/: no other folder includes it.
#pragma once

#include <string>

#include "text/cp437.h"

namespace quire {

// The terminal's control strings (terminfo templates where they take
// parameters, padding removed) and what it can show. An empty string is a
// capability the terminal does not have.
struct TerminalCaps {
  std::string cup;    // move the cursor: row, column (0-based)
  std::string cuf;    // move the cursor right n columns
  std::string clear;  // home the cursor and clear the screen
  std::string sgr0;   // all attributes off
  std::string bold, blink, reverse, underline;
  std::string setaf, setab;         // ink and paper by ANSI colour number
  std::string civis, cnorm;         // hide and show the cursor
  std::string smcup, rmcup;         // enter and leave the alternate screen
  std::string rmam, smam;           // automatic margins off and on
  std::string smacs, rmacs, enacs;  // line-drawing set on, off, enable
  std::string bel;
  std::string ech;      // erase n characters from the cursor on
  std::string el;       // erase from the cursor to the end of the line
  std::string csr;      // scroll region: top, bottom row (0-based)
  std::string ind, ri;  // scroll the region up, down one line
  bool bce = false;     // erasing fills with the current background
  int colors = 8;
  bool truecolor = false;  // 24-bit colour by the ISO 8613-6 SGR form
  // The terminal takes UTF-8 (the locale says so): it is sent the cells'
  // own characters, beyond code page 437's glyphs.
  bool utf8 = false;
  GlyphTable glyphs;

  // Whether the terminal can show colours: 24-bit, or eight or more with
  // the strings that set them. One that cannot gets the rendering of a
  // reader who asked for no colour.
  bool ShowsColour() const { return truecolor || (colors >= 8 && !setaf.empty() && !setab.empty()); }

  // The terminfo entry of `term`, read for output on `fd`; missing
  // essentials take their ANSI forms. A terminal without an entry (or an
  // empty name) gets Ansi.
  static TerminalCaps Load(const std::string& term, int fd, bool utf8, bool truecolor);
  // ANSI/VT100 defaults, for a terminal without a terminfo entry.
  static TerminalCaps Ansi(bool utf8, bool truecolor);

  // A parameterised string (cup, setaf...) filled in; empty when the
  // pattern is. Through terminfo where the build has it, else FormatAnsi.
  static std::string Format(const std::string& pattern, int a, int b = 0);

 private:
  // From the entry setupterm has just loaded.
  static TerminalCaps FromEntry(bool utf8, bool truecolor);
};

// Fills in the parameter forms the ANSI defaults use (%i, %p1, %p2, %d,
// %%) without terminfo; empty for any other form.
std::string FormatAnsi(const std::string& pattern, int a, int b = 0);

}  // namespace quire
