// One value an option takes, as the table writes it: a literal word
// ("auto"), a literal prefix and a placeholder ("wav:PATH"), or a
// placeholder alone ("PRINTER"). Placeholders are upper-case words.
// Internal to docgen/: no other folder includes it.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

namespace quire::docgen {

struct ValueToken {
  std::string literal;      // "auto", "wav:", or empty
  std::string placeholder;  // "PATH", or empty for a literal word
};

inline std::vector<ValueToken> ValueTokens(const app::Option& option) {
  std::vector<ValueToken> tokens;
  for (const char* value : option.values) {
    if (value == nullptr) break;
    const std::string text = value;
    size_t upper = 0;
    while (upper < text.size() && !(text[upper] >= 'A' && text[upper] <= 'Z')) ++upper;
    tokens.push_back({text.substr(0, upper), text.substr(upper)});
  }
  return tokens;
}

// Whether the option is given a value (--name=VALUE or --name VALUE).
inline bool TakesValue(const app::Option& option) {
  return option.kind == app::OptionKind::Choice || option.kind == app::OptionKind::Text;
}

}  // namespace quire::docgen
