// The zsh completion function, for the completion system's _arguments.
#include "docgen/completions.h"
#include "docgen/value_token.h"

namespace quire::docgen {
namespace {

// For wav:PATH the literal is wav:. Once that is typed, compset moves it out of the word being
// matched, so _files completes the rest and the function returns without offering other words;
// until then it is offered with no space after it. The text ends inside the _arguments command,
// whose specifications follow one a line.
constexpr const char* Head = R"(#compdef quire
# zsh completion for quire(1).
# Written at build time from the program's table of options.

# _quire_value TOKEN...: literal words, or a literal prefix and an
# upper-case placeholder, which stands for a file name after the prefix.
_quire_value() {
  local token literal
  local -a words
  for token in "$@"; do
    literal=${token%%[A-Z]*}
    if [[ $literal == $token ]]; then
      words+=("$token")
    elif [[ -z $literal ]]; then
      _files
    elif compset -P "${(b)literal}"; then
      _files
      return
    else
      compadd -S '' -- "$literal"
    fi
  done
  (( $#words )) && compadd -a words
}

_arguments -s -S \
)";

// Text for inside a single-quoted _arguments option description: quotes closed and
// reopened, brackets and colons escaped.
std::string ArgumentText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else if (c == '[' || c == ']' || c == ':' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out;
}

// What an option that looks at a book offers: directories and ZIP archives.
constexpr const char* BookFiles = "_files -g \"*.(#i)zip(-.)\"";

}  // namespace

std::string ZshCompletion(std::span<const app::Option> options) {
  std::string script = Head;
  for (const app::Option& option : options) {
    const std::string name = std::string("--") + option.name;
    const std::string help = "[" + ArgumentText(option.help) + "]";
    if (option.kind == app::OptionKind::Switch) {
      const std::string both = "'(" + name + " --no-" + option.name + ")'";
      script += "  " + both + "'" + name + help + "' \\\n";
      script += "  " + both + "'--no-" + option.name + "[" + ArgumentText(option.off_help) + "]' \\\n";
    } else if (option.short_name) {
      const std::string both = std::string("-") + option.short_name + "," + name;
      script += "  '(" + std::string("-") + option.short_name + " " + name + ")'{" + both + "}'" + help;
    } else {
      script += "  '" + name;
      if (TakesValue(option)) script += "=";
      script += help;
    }
    if (option.kind == app::OptionKind::Switch) continue;
    if (option.takes_book) script += ":book:" + ArgumentText(BookFiles);
    if (TakesValue(option)) {
      // In braces the action is evaluated as written; a bare function
      // would be handed compadd options before its own words.
      script += ":" + ArgumentText(option.name) + ":{_quire_value";
      for (const char* value : option.values) {
        if (value == nullptr) break;
        script += " " + ArgumentText(value);
      }
      script += "}";
    }
    script += "' \\\n";
  }
  script += "  '1:book:_files -g \"*.(#i)(zip|txt)(-.)\"'\n";
  return script;
}

}  // namespace quire::docgen
