/*
 * Supplies a fixed set of ANSI control strings and a small interpreter that fills in their
 * parameters, keeping no state between calls.
 */
#include "console/terminal_caps.h"

#include <string>

namespace quire {

TerminalCaps TerminalCaps::Ansi(bool utf8, bool truecolor) {
  TerminalCaps c;
  c.cup = "\x1b[%i%p1%d;%p2%dH";
  c.cuf = "\x1b[%p1%dC";
  c.clear = "\x1b[H\x1b[2J";
  c.sgr0 = "\x1b[m";
  c.bold = "\x1b[1m";
  c.blink = "\x1b[5m";
  c.reverse = "\x1b[7m";
  c.underline = "\x1b[4m";
  c.setaf = "\x1b[3%p1%dm";
  c.setab = "\x1b[4%p1%dm";
  c.civis = "\x1b[?25l";
  c.cnorm = "\x1b[?25h";
  c.smcup = "\x1b[?1049h";
  c.rmcup = "\x1b[?1049l";
  c.rmam = "\x1b[?7l";
  c.smam = "\x1b[?7h";
  c.bel = "\a";
  c.ech = "\x1b[%p1%dX";
  c.el = "\x1b[K";
  c.csr = "\x1b[%i%p1%d;%p2%dr";
  c.ind = "\n";
  c.ri = "\x1bM";
  c.bce = true;
  // The colour templates append one digit, so they hold for 0 to 7: red, 1, gives 31 as ink and 41
  // as paper.
  c.colors = 8;
  c.truecolor = truecolor;
  c.utf8 = utf8;
  c.glyphs = utf8 ? Utf8Glyphs() : AsciiGlyphs("");
  return c;
}

// For cup with a = 4 and b = 9, %i makes them 5 and 10, and the result is ESC [5;10H.
std::string FormatAnsi(const std::string& pattern, int a, int b) {
  // A stack of two is all these forms use; anything else they do not hold.
  int params[2] = {a, b};
  int stack[2] = {0, 0};
  int depth = 0;
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // A lone % at the end becomes a null, which matches no form and so yields the empty result.
    const char op = i + 1 < pattern.size() ? pattern[++i] : '\0';
    if (op == '%') {
      out += '%';
    } else if (op == 'i') {
      ++params[0];
      ++params[1];
    } else if (op == 'p' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2') && depth < 2) {
      stack[depth++] = params[pattern[++i] - '1'];
    } else if (op == 'd' && depth > 0) {
      out += std::to_string(stack[--depth]);
    } else {
      // Drops what was built so far, so half a control sequence is never returned.
      return {};
    }
  }
  return out;
}

}  // namespace quire
