// The browser terminal has no terminfo entry: it takes the ANSI forms.
#include "console/terminal_caps.h"

namespace quire {

std::string TerminalCaps::Format(const std::string& pattern, int a, int b) { return FormatAnsi(pattern, a, b); }

}  // namespace quire
