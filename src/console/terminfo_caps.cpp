/*
 * Fills a TerminalCaps from the system's terminfo entry, or takes the ANSI set when the terminal
 * has no name or setupterm fails. Load makes the entry current, FromEntry copies its strings out
 * through Terminfo, and Load then frees it, so FromEntry works only while an entry is current.
 * Format puts numbers into a copied pattern later.
 */
#include "console/terminal_caps.h"

// term.h defines capability names (columns, lines, buttons...) as macros:
// it is included here and nowhere else.
#include <curses.h>
#include <term.h>

#include <cstring>

namespace quire {

namespace {

// Removes terminfo delay padding ($<5>, $<100/>): tputs would turn it into
// waiting, and a terminal would show it as text.
std::string StripPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      // Only a closing > makes this padding: "$<5>" vanishes, while "$<x" stays as text. The test
      // of *q comes first because strchr also finds the terminating zero.
      const char* q = p + 2;
      while (*q && (std::strchr("0123456789.*/", *q) != nullptr)) ++q;
      if (*q == '>') {
        p = q;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string Terminfo(const char* name) {
  const char* value = tigetstr(name);
  // Null means the entry lacks the string, -1 that the name is no string capability; both become
  // empty, which callers read as missing.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return StripPadding(value);
}

}  // namespace

std::string TerminalCaps::Format(const std::string& pattern, int a, int b) {
  if (pattern.empty()) return {};
  // tiparm reuses its buffer, so the result is copied at once. A cup pattern that counts from 1
  // turns (4, 9) into row 5, column 10.
  const char* s = tiparm(pattern.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

TerminalCaps TerminalCaps::Load(const std::string& term, int fd, bool utf8, bool truecolor) {
  int status = 0;
  // With a status pointer given, setupterm returns its error instead of printing it and exiting.
  if (term.empty() || setupterm(term.c_str(), fd, &status) != OK) return Ansi(utf8, truecolor);
  TerminalCaps caps = FromEntry(utf8, truecolor);
  // Everything is copied out: the entry is not needed any more.
  del_curterm(cur_term);
  return caps;
}

TerminalCaps TerminalCaps::FromEntry(bool utf8, bool truecolor) {
  const TerminalCaps ansi = Ansi(utf8, truecolor);
  TerminalCaps c;
  auto essential = [](const std::string& value, const std::string& fallback) {
    return value.empty() ? fallback : value;
  };
  c.cup = essential(Terminfo("cup"), ansi.cup);
  c.clear = essential(Terminfo("clear"), ansi.clear);
  c.sgr0 = essential(Terminfo("sgr0"), ansi.sgr0);
  c.bel = essential(Terminfo("bel"), ansi.bel);
  // From here on a missing string stays empty, with no ANSI form put in its place.
  c.cuf = Terminfo("cuf");
  c.bold = Terminfo("bold");
  c.blink = Terminfo("blink");
  c.reverse = Terminfo("rev");
  c.underline = Terminfo("smul");
  c.setaf = Terminfo("setaf");
  c.setab = Terminfo("setab");
  c.civis = Terminfo("civis");
  c.cnorm = Terminfo("cnorm");
  c.smcup = Terminfo("smcup");
  c.rmcup = Terminfo("rmcup");
  c.rmam = Terminfo("rmam");
  c.smam = Terminfo("smam");
  c.ech = Terminfo("ech");
  c.el = Terminfo("el");
  c.csr = Terminfo("csr");
  c.ind = Terminfo("ind");
  c.ri = Terminfo("ri");
  c.bce = tigetflag("bce") > 0;
  // tigetnum gives a negative number when the count is missing, stored as 0.
  const int colors = tigetnum("colors");
  c.colors = colors > 0 ? colors : 0;
  c.truecolor = truecolor;
  c.utf8 = utf8;
  if (utf8) {
    c.glyphs = Utf8Glyphs();
  } else {
    c.smacs = Terminfo("smacs");
    c.rmacs = Terminfo("rmacs");
    c.enacs = Terminfo("enacs");
    // Line drawing needs both the string that enters it and the one that leaves it; without
    // either, acsc is ignored.
    const bool acs = !c.smacs.empty() && !c.rmacs.empty();
    c.glyphs = AsciiGlyphs(acs ? Terminfo("acsc") : std::string());
  }
  return c;
}

}  // namespace quire
