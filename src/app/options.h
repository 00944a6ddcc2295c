// The one table of command-line options and settings, and the parser of
// `quire [OPTIONS] [PATH]` built on it. The table is plain data so that
// help, completions and the manual page can all be made from it.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quire::app {

enum class OptionKind {
  Action,  // does something instead of reading: --help, --version, --check PATH
  Switch,  // on or off: --NAME turns it on, --no-NAME off
  Choice,  // --NAME=VALUE, VALUE one of `values`
  Text,    // --NAME=VALUE, any non-empty VALUE (a path, a command)
};

// How an option's environment variable, when it is set, decides the setting.
enum class VariableRule {
  None,                 // the option has no variable
  Value,                // its value is the setting's; a choice must be one of the values
  OffElseOn,            // "off" turns the switch off, any other value on
  OnUnlessEmptyOrZero,  // turns the switch on for good, unless empty or "0"
  MonoUnlessEmpty,      // any value but the empty one means "mono"
};

struct Option {
  const char* name;  // the long option, --name
  char short_name;   // -x, or '\0' when there is none
  OptionKind kind;
  // The values it takes, in the order help lists them (nullptr-ended).
  // Upper-case words are placeholders: "wav:PATH" takes any text after
  // "wav:". A Switch takes "on" and "off".
  const char* values[5];
  const char* default_value;  // nullptr for actions
  // The name in the settings file, or nullptr when only the command line
  // has it.
  const char* setting;
  // An environment variable that wins over both, or nullptr, and how it
  // is read.
  const char* environment;
  VariableRule variable_rule;
  const char* help;  // one line
  // A Switch: what --no-NAME does, one line; nullptr for the others.
  const char* off_help;
  // An action whose PATH must be a book directory or a ZIP archive, so
  // completion offers no other file after it.
  bool takes_book;
};

// Every option, in the order --help shows them.
std::span<const Option> Options();
// The option of a long name (without the dashes), or null.
const Option* FindOption(std::string_view name);
// The option a settings-file name belongs to, or null.
const Option* FindSetting(std::string_view name);
// Whether `value` is one the option takes.
bool AcceptsValue(const Option& option, std::string_view value);
// The values as help shows them: "on|off", "auto|off|wav:PATH".
std::string ValuesText(const Option& option);
// Whether the option's variable decides its setting either way, as help
// and the manual page say of it ("QUIRE_SOUND wins"); QUIRE_SECURE and
// NO_COLOR only ever turn one value on.
bool VariableDecidesEitherWay(const Option& option);

enum class Action { Read, Help, Version, Check };

struct CommandLine {
  Action action = Action::Read;
  std::string path;     // the book; empty: the current directory
  bool sample = false;  // --sample: the sample book installed with the program
  // Settings given as options, by setting name; the last one given wins.
  std::map<std::string, std::string> settings;
};

// The command line, or nullopt with a one-line reason in *error (without
// the program name or a line end).
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string* error);

constexpr const char* UsageLine = "usage: quire [OPTIONS] [PATH]\n";

// The whole --help text.
std::string HelpText();

}  // namespace quire::app
