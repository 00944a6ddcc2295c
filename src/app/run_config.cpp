/*
 * Turns the settings' strings into the typed RunConfiguration. ChooseValues lays the command line
 * and then the environment over the settings file's values, and ResolveRunConfiguration converts
 * the merged strings field by field. Secure mode has to be settled before the sound, because
 * ResolveSound reads it from the half-filled configuration. A bad variable or width ends the work
 * with nullopt; a sound file refused by secure mode only adds a warning.
 */
#include "app/run_config.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace quire::app {
namespace {

// Must agree with "wav:PATH" in the option table: a value accepted there but not matched here
// would leave the sound card chosen.
constexpr std::string_view SoundFilePrefix = "wav:";

// "auto, off or wav:PATH": the values a variable's error names.
std::string ValuesInWords(const Option& option) {
  std::string words;
  for (size_t i = 0; i < std::size(option.values) && option.values[i]; ++i) {
    // The array's end is tested first, so that a full array is not read past its last slot.
    const bool last = i + 1 == std::size(option.values) || !option.values[i + 1];
    if (i > 0) words += last ? " or " : ", ";
    words += option.values[i];
  }
  return words;
}

// The setting's value as the variable decides it, or nullopt when the
// variable leaves it alone.
std::optional<std::string> VariableValue(const Option& option, const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  switch (option.variable_rule) {
    case VariableRule::None:
      return std::nullopt;
    case VariableRule::Value:
      // An empty variable counts as set. An empty QUIRE_PRINTER goes through, while an empty
      // QUIRE_SOUND is refused by ChooseValues, as it matches no value.
      return std::string(text);
    case VariableRule::OffElseOn:
      return text == "off" ? "off" : "on";
    case VariableRule::OnUnlessEmptyOrZero:
      // Nullopt rather than "off", so that QUIRE_SECURE=0 does not undo a --secure on the command
      // line.
      if (text.empty() || text == "0") return std::nullopt;
      return "on";
    case VariableRule::MonoUnlessEmpty:
      if (text.empty()) return std::nullopt;
      return "mono";
  }
  return std::nullopt;
}

// A file the reader names is found from the directory quire was started
// in, not from the book's directory, which the program changes into.
std::string FromStartDirectory(const std::string& path, const std::string& start_directory) {
  // "out.wav" started from "/home/me" becomes "/home/me/out.wav". Without a known start directory
  // the path stays relative.
  if (path.empty() || path[0] == '/' || start_directory.empty()) return path;
  return start_directory + "/" + path;
}

// A printer value naming a file or device, found as above; "|COMMAND" is
// left as it is.
std::string PrinterFrom(const std::string& value, const std::string& start_directory) {
  return value.empty() || value[0] == '|' ? value : FromStartDirectory(value, start_directory);
}

// The merged values of every setting, and which of them a variable decided.
struct ChosenValues {
  Settings values;
  // Setting names, kept so that an empty value set by a variable can be told from one nobody set.
  std::vector<std::string> by_variable;
  bool ByVariable(const std::string& name) const {
    for (const std::string& decided : by_variable) {
      if (decided == name) return true;
    }
    return false;
  }
};

// The options given win over the file, and the variables over both.
std::optional<ChosenValues> ChooseValues(const Settings& file, const CommandLine& line,
                                         const EnvironmentLookup& environment, std::string* error) {
  ChosenValues chosen{file, {}};
  // Applied before the loop, so that a variable overwrites the option given for the same setting.
  chosen.values.Apply(line.settings);
  for (const Option& option : Options()) {
    if (!option.setting || !option.environment) continue;
    const std::optional<std::string> value = VariableValue(option, environment(option.environment));
    if (!value) continue;
    // Only choices need the check: the switch rules yield just "on" or "off", and a text may be
    // empty here, which AcceptsValue would refuse.
    if (option.kind == OptionKind::Choice && !AcceptsValue(option, *value)) {
      if (error) *error = std::string(option.environment) + " must be " + ValuesInWords(option) + ", not " + *value;
      return std::nullopt;
    }
    chosen.values.Apply({{option.setting, *value}});
    chosen.by_variable.emplace_back(option.setting);
  }
  return chosen;
}

// Needs config->secure already set. "auto" matches neither branch and keeps the default, the sound
// card.
void ResolveSound(const Settings& values, const std::string& start_directory, RunConfiguration* config,
                  std::vector<std::string>* warnings) {
  const std::string& sound = values.Get("sound");
  if (sound == "off") {
    config->sound = SoundChoice::Off;
  } else if (sound.rfind(SoundFilePrefix, 0) == 0) {
    if (config->secure) {
      warnings->emplace_back("secure mode writes no sound file; the cues go to the sound card");
    } else {
      config->sound = SoundChoice::File;
      config->sound_file = FromStartDirectory(sound.substr(SoundFilePrefix.size()), start_directory);
    }
  }
}

// A page width in columns, 20 to 400.
bool ReadingWidth(const std::string& text, int* width, std::string* error) {
  constexpr int Narrowest = 20;
  constexpr int Widest = 400;
  int value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "80x" is caught by the end test.
  // Empty text and numbers too big for an int are reported in problem.
  if (problem != std::errc() || end != text.data() + text.size() || value < Narrowest || value > Widest) {
    *error = "width takes a number of columns from 20 to 400, not \"" + text + "\"";
    return false;
  }
  *width = value;
  return true;
}

}  // namespace

const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

std::optional<RunConfiguration> ResolveRunConfiguration(const Settings& file, const CommandLine& line,
                                                        const EnvironmentLookup& environment,
                                                        const std::string& start_directory,
                                                        std::vector<std::string>* warnings, std::string* error) {
  const std::optional<ChosenValues> chosen = ChooseValues(file, line, environment, error);
  if (!chosen) return std::nullopt;
  const Settings& values = chosen->values;
  RunConfiguration config;
  config.secure = values.On("secure");
  ResolveSound(values, start_directory, &config, warnings);
  const std::string& printer = values.Get("printer");
  // An empty printer leaves the field unset, meaning the default printer, unless a variable made
  // it empty; then the field holds an empty string, meaning no printer.
  if (!printer.empty() || chosen->ByVariable("printer")) config.printer = PrinterFrom(printer, start_directory);
  config.mouse = values.On("mouse");
  config.resume = values.On("resume");
  config.bookmarks = values.On("bookmarks");
  config.book_search = values.On("book-search");
  config.cues = values.On("cues");
  config.contents = values.On("contents");
  // The table takes any text for the width, so a bad one from the settings file or the command
  // line is first refused here.
  if (!ReadingWidth(values.Get("width"), &config.reading_width, error)) return std::nullopt;
  config.wrap = values.On("wrap");
  config.cursor_follow = values.Get("cursor") == "follow";
  config.alternate_screen = values.On("alternate-screen");
  config.mono = values.Get("colour") == "mono";
  if (!values.Get("encoding").empty()) config.encoding = EncodingChoiceNamed(values.Get("encoding"));
  return config;
}

}  // namespace quire::app
