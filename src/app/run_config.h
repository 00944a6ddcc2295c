// The run's configuration, resolved once: each setting's default, then the
// settings file, then the options given, then the environment variable the
// table names for it. Everything else reads the typed value made here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/settings.h"
#include "text/text_encoding.h"

namespace quire::app {

enum class SoundChoice {
  Card,  // the sound card when one opens, else silence
  Off,
  File,  // a WAV file, RunConfiguration::sound_file
};

struct RunConfiguration {
  SoundChoice sound = SoundChoice::Card;
  std::string sound_file;  // absolute, for SoundChoice::File
  // "|COMMAND", or a file or device made absolute; unset: the default
  // printer. An empty QUIRE_PRINTER is an empty value: no printer.
  std::optional<std::string> printer;
  bool mouse = true;
  bool resume = false;
  bool bookmarks = false;
  bool book_search = false;
  bool cues = false;
  bool contents = true;
  int reading_width = 80;  // a text file's page, in columns
  bool wrap = false;       // a book's long lines wrap instead of being cut
  bool cursor_follow = false;
  bool alternate_screen = true;
  bool mono = false;
  // Unset, each kind of book has its own way.
  std::optional<EncodingChoice> encoding;
  // No programs of a book, no printing, no file written but the reading
  // state. QUIRE_SECURE turns it on for good.
  bool secure = false;
};

// An environment variable's value, or null when it is not set: std::getenv,
// or a table in tests.
using EnvironmentLookup = std::function<const char*(const char*)>;
// The process's own environment.
const char* ProcessEnvironment(const char* name);

// The configuration from the settings file's values (`file`, already
// checked), the command line's settings and the environment, with relative
// paths found from `start_directory`. Nullopt, with a one-line reason in
// *error, when a variable holds a value its setting does not take. Things
// the reader should hear of that do not stop the run go to *warnings, one
// line each.
std::optional<RunConfiguration> ResolveRunConfiguration(const Settings& file, const CommandLine& line,
                                                        const EnvironmentLookup& environment,
                                                        const std::string& start_directory,
                                                        std::vector<std::string>* warnings, std::string* error);

}  // namespace quire::app
