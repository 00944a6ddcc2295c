/*
 * Parses the command line and writes the help text, both from one constant table of options.
 * ParseCommandLine goes through argv once: NameOption matches a word to a table row, AcceptsValue
 * checks the value against that row, and the accepted text is stored under the row's setting name.
 * Settings stay strings here, and only those given on the command line are stored; defaults are
 * left to the code that merges them. The option pointers handed out point into the table, so they
 * stay valid for the whole run.
 */
#include "app/options.h"

#include <array>
#include <cctype>

namespace quire::app {
namespace {

// clang-format off
constexpr std::array<Option, 19> Table{{
    {"help", 'h', OptionKind::Action, {}, nullptr, nullptr, nullptr, VariableRule::None, "show this help and exit", nullptr, false},
    {"version", '\0', OptionKind::Action, {}, nullptr, nullptr, nullptr, VariableRule::None,
     "show the version and the files in use, and exit", nullptr, false},
    {"check", '\0', OptionKind::Action, {}, nullptr, nullptr, nullptr, VariableRule::None,
     "check the book's files for its author, and exit", nullptr, true},
    {"sample", '\0', OptionKind::Action, {}, nullptr, nullptr, nullptr, VariableRule::None,
     "read the sample book installed with the program", nullptr, false},
    {"sound", '\0', OptionKind::Choice, {"auto", "off", "wav:PATH"}, "auto", "sound", "QUIRE_SOUND", VariableRule::Value,
     "the sound cues: the sound card, off, or a WAV file", nullptr, false},
    {"printer", '\0', OptionKind::Text, {"PRINTER"}, "", "printer", "QUIRE_PRINTER", VariableRule::Value,
     "|COMMAND, a file or a device; unset: |lp -o raw", nullptr, false},
    {"mouse", '\0', OptionKind::Switch, {"on", "off"}, "on", "mouse", "QUIRE_MOUSE", VariableRule::OffElseOn, "use the mouse",
     "ignore the mouse", false},
    {"resume", '\0', OptionKind::Switch, {"on", "off"}, "off", "resume", nullptr, VariableRule::None,
     "open each book at the chapter and page last read", "open each book at its menu", false},
    {"bookmarks", '\0', OptionKind::Switch, {"on", "off"}, "off", "bookmarks", nullptr, VariableRule::None,
     "M marks the page; B lists the marks, D deletes one", "no bookmarks: the viewer ignores M and B", false},
    {"book-search", '\0', OptionKind::Switch, {"on", "off"}, "off", "book-search", nullptr, VariableRule::None,
     "a search goes on through the next chapters", "a search stays in its chapter", false},
    {"contents", '\0', OptionKind::Switch, {"on", "off"}, "on", "contents", nullptr, VariableRule::None,
     "a text file of chapters opens at their menu", "open every text file straight in the viewer", false},
    {"width", '\0', OptionKind::Choice, {"N"}, "80", "width", nullptr, VariableRule::None,
     "columns of a text file's page, 20 to 400", nullptr, false},
    {"wrap", '\0', OptionKind::Switch, {"on", "off"}, "off", "wrap", nullptr, VariableRule::None,
     "a book's lines longer than 79 characters wrap", "a book's lines are cut at 79 characters", false},
    {"cues", '\0', OptionKind::Switch, {"on", "off"}, "off", "cues", nullptr, VariableRule::None,
     "a text file opened alone plays the sound cues", "a text file plays no cue; a book's own sound line decides", false},
    {"cursor", '\0', OptionKind::Choice, {"hidden", "follow"}, "hidden", "cursor", nullptr, VariableRule::None,
     "follow: park the hidden cursor for braille", nullptr, false},
    {"alternate-screen", '\0', OptionKind::Switch, {"on", "off"}, "on", "alternate-screen", nullptr, VariableRule::None,
     "draw on a screen of its own, not the scroll-back", "draw on the terminal's own screen, into the scroll-back",
     false},
    {"colour", '\0', OptionKind::Choice, {"auto", "mono"}, "auto", "colour", "NO_COLOR", VariableRule::MonoUnlessEmpty,
     "mono: no colour (so does NO_COLOR)", nullptr, false},
    {"encoding", '\0', OptionKind::Choice, {"cp437", "utf-8", "latin1", "auto"}, "", "encoding", nullptr, VariableRule::None,
     "unset: cp437 in books, auto in text files", nullptr, false},
    {"secure", '\0', OptionKind::Switch, {"on", "off"}, "off", "secure", "QUIRE_SECURE", VariableRule::OnUnlessEmptyOrZero,
     "no programs, printing, sound file (QUIRE_SECURE=1)",
     "secure mode off; QUIRE_SECURE=1 still turns it on", false},
}};
// clang-format on

bool IsPlaceholderStart(char c) { return c >= 'A' && c <= 'Z'; }

// "--name" or "--name=value" split at the '='.
struct Word {
  std::string_view name;
  // Nullopt without an '=', but empty when the word ends in one: "--mouse" and "--mouse=" are told
  // apart.
  std::optional<std::string_view> value;
};

// The argument must start with "--", since two characters are dropped unchecked. Only the first
// '=' splits, so "--printer=a=b" gives the name "printer" and the value "a=b".
Word SplitLong(std::string_view arg) {
  arg.remove_prefix(2);
  const size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return {arg, std::nullopt};
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

// The option an argument names, its value after '=', and whether it is a
// switch's --no-NAME; no option when it names none.
struct Named {
  const Option* option = nullptr;
  std::optional<std::string_view> value;
  bool negated = false;
};

// The whole name is looked up before "no-" is read as a negation, so a row whose own name began
// with "no-" would win. "--no-mouse" gives the mouse row with negated set; "--no-width" gives no
// option, because width is not a switch.
Named NameOption(std::string_view arg) {
  Named named;
  if (arg.substr(0, 2) == "--") {
    const Word word = SplitLong(arg);
    named.value = word.value;
    named.option = FindOption(word.name);
    if (!named.option && word.name.substr(0, 3) == "no-") {
      named.option = FindOption(word.name.substr(3));
      named.negated = named.option && named.option->kind == OptionKind::Switch;
      if (!named.negated) named.option = nullptr;
    }
  } else if (arg.size() == 2) {
    // Rows without a short name hold '\0', which cannot match, as an argv word never contains that
    // character. Short options are neither bundled nor given values here: "-hx" has three
    // characters and names nothing.
    for (const Option& candidate : Table) {
      if (candidate.short_name == arg[1]) named.option = &candidate;
    }
  }
  return named;
}

// For example "--mouse takes on|off, not 'maybe'".
std::string ValueError(const Option& option, std::string_view value) {
  return "--" + std::string(option.name) + " takes " + ValuesText(option) + ", not '" + std::string(value) + "'";
}

}  // namespace

std::span<const Option> Options() { return Table; }

const Option* FindOption(std::string_view name) {
  for (const Option& option : Table) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const Option* FindSetting(std::string_view name) {
  for (const Option& option : Table) {
    // Actions have a null setting, which must be skipped before the comparison: a string_view
    // cannot be made from a null pointer.
    if (option.setting && name == option.setting) return &option;
  }
  return nullptr;
}

// A value with no placeholder must match whole; one with a placeholder needs the same prefix and
// at least one character after it. With "wav:PATH" the prefix is 4 long, so "wav:a" passes and
// "wav:" does not. "N" and "PRINTER" have a prefix of 0 and take any text but the empty one, so
// the range of a width has to be checked later.
bool AcceptsValue(const Option& option, std::string_view value) {
  if (option.kind == OptionKind::Action) return false;
  for (const char* allowed : option.values) {
    if (allowed == nullptr) break;
    const std::string_view token(allowed);
    size_t prefix = 0;
    while (prefix < token.size() && !IsPlaceholderStart(token[prefix])) ++prefix;
    if (prefix == token.size()) {
      if (value == token) return true;
    } else if (value.size() > prefix && value.substr(0, prefix) == token.substr(0, prefix)) {
      return true;
    }
  }
  return false;
}

std::string ValuesText(const Option& option) {
  std::string text;
  for (const char* allowed : option.values) {
    if (allowed == nullptr) break;
    if (!text.empty()) text += '|';
    text += allowed;
  }
  return text;
}

bool VariableDecidesEitherWay(const Option& option) {
  return option.variable_rule == VariableRule::Value || option.variable_rule == VariableRule::OffElseOn;
}

// The words are read left to right and the first error ends the parse. Actions are only noted on
// the way, so "--help --bogus" is still an error.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string* error) {
  CommandLine line;
  bool help = false, version = false, check = false, options_done = false, have_path = false;
  auto fail = [error](std::string reason) {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" and an empty word count as a PATH, and so does every word after "--". As a PATH
    // may thus be empty, have_path and not line.path tells whether one was given.
    const bool is_option = !options_done && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      if (have_path) return fail("more than one PATH: " + std::string(arg));
      line.path = arg;
      have_path = true;
      continue;
    }
    // Caught before NameOption, which would find no option for the empty name and fail.
    if (arg == "--") {
      options_done = true;
      continue;
    }
    auto [option, value, negated] = NameOption(arg);
    if (!option) return fail("unknown option " + std::string(arg));

    const std::string name = option->name;
    if (option->kind == OptionKind::Action) {
      if (value) return fail("--" + name + " takes no value");
      help = help || name == "help";
      version = version || name == "version";
      check = check || name == "check";
      line.sample = line.sample || name == "sample";
      continue;
    }
    if (option->kind == OptionKind::Switch) {
      if (negated && value) return fail("--no-" + name + " takes no value");
      // A bare switch gets its value from its form: "--wrap" stores "on" and "--no-wrap" stores
      // "off", while "--wrap=off" keeps the value it came with.
      if (!value) value = negated ? "off" : "on";
    } else if (!value) {
      if (i + 1 >= argc) return fail("--" + name + " needs a value: " + ValuesText(*option));
      // The next word is taken as the value even if it starts with a dash. Moving i on keeps the
      // loop from reading it again as an option or PATH: "--width 72" uses up two words.
      value = argv[++i];
    }
    if (!AcceptsValue(*option, *value)) return fail(ValueError(*option, *value));
    // Each row that is not an action must have a setting name, as it is the key here.
    line.settings[option->setting] = std::string(*value);
  }
  // Tested after the loop so that "--sample PATH" and "PATH --sample" are refused alike.
  if (line.sample && have_path) return fail("--sample reads the sample book: give no PATH with it");
  // Several actions may be given together; help wins over version, and version over check,
  // whatever their order.
  line.action = help ? Action::Help : version ? Action::Version : check ? Action::Check : Action::Read;
  return line;
}

std::string HelpText() {
  std::string text = UsageLine;
  text +=
      "Reads PATH (default: the current directory, as a book directory):\n"
      "  a book directory    a BOOK.CFG and the chapter files it names;\n"
      "  a ZIP archive       a book zipped, BOOK.CFG at its root or in its one\n"
      "                      top folder, read in place;\n"
      "  a shelf             a directory of book directories and ZIP archives:\n"
      "                      a menu of their titles; Esc in a book's menu comes\n"
      "                      back to it;\n"
      "  a text file         shown in the viewer as a book of one chapter;\n"
      "                      leaving it ends the program.\n\nOptions:\n";
  for (const Option& option : Table) {
    // The four blanks are as wide as "-h, ", so the long names line up with or without a short
    // one.
    std::string left = option.short_name ? std::string("-") + option.short_name + ", " : "    ";
    if (option.kind == OptionKind::Switch) {
      left += "--[no-]" + std::string(option.name);
    } else {
      left += "--" + std::string(option.name);
      if (option.kind != OptionKind::Action) left += "=" + ValuesText(option);
    }
    // The help starts 30 columns in: two blanks of margin and 28 for the option. An option of 28
    // characters or more puts its help on the next line; "    --sound=auto|off|wav:PATH" has 29.
    if (left.size() < 28) left.resize(28, ' ');
    else left += "\n" + std::string(30, ' ');
    text += "  " + left + option.help + "\n";
  }
  text +=
      "\nSettings, as NAME = VALUE lines in the settings file (quire --version\n"
      "names it); an option given wins over its setting, and a variable named\n"
      "here wins over both:\n";
  for (const Option& option : Table) {
    if (!option.setting) continue;
    // Without a default the option's own help says what unset means.
    std::string right;
    // Each row with a setting needs a default that is not null, since its first character is read
    // here; an empty string stands for no default.
    if (*option.default_value) right = "default " + std::string(option.default_value);
    // Sound ends up with "default auto, QUIRE_SOUND wins", and printer, without a default, with
    // "QUIRE_PRINTER wins" alone.
    if (VariableDecidesEitherWay(option))
      right += (right.empty() ? "" : ", ") + std::string(option.environment) + " wins";
    std::string left = std::string(option.setting) + " = " + ValuesText(option);
    // With nothing to put on the right, as for encoding, the line is not padded and so has no
    // trailing blanks.
    if (!right.empty()) {
      if (left.size() < 30) left.resize(30, ' ');
      else left += "  ";
    }
    text += "  " + left + right + "\n";
  }
  return text;
}

}  // namespace quire::app
