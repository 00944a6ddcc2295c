/*
 * Builds the map of setting values in layers, where a later write replaces an earlier one. The
 * constructor fills in the table's defaults, ReadFile overwrites those that the file sets validly,
 * and Apply overwrites without checking. Command-line options win only if Apply is called after
 * ReadFile.
 */
#include "app/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "app/options.h"

namespace quire::app {
namespace {

// An XDG base directory: the variable when it holds an absolute path, else
// the fallback under HOME.
std::string BaseDirectory(const char* variable, const char* under_home) {
  // A relative path in the variable is ignored, as if it were unset. Callers must test for the
  // empty result before appending to it.
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/" + under_home;
  return "";
}

// Stripping '\r' lets files with CRLF line ends read the same as others.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A '#' inside a word is kept: "wav:a#b" stays whole, while "off # quiet" becomes "off ", whose
// blank Trim then removes.
std::string WithoutComment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

}  // namespace

std::string SettingsFilePath() {
  const std::string base = BaseDirectory("XDG_CONFIG_HOME", ".config");
  return base.empty() ? "" : base + "/quire/quire.conf";
}

std::string StateDirectoryPath() {
  const std::string base = BaseDirectory("XDG_STATE_HOME", ".local/state");
  return base.empty() ? "" : base + "/quire";
}

Settings::Settings() {
  for (const Option& option : Options()) {
    if (option.setting) values_[option.setting] = option.default_value;
  }
}

void Settings::ReadFile(const std::string& path, std::FILE* warnings) {
  // Read with stdio rather than a C++ stream: a stream sets up the C++
  // locale machinery, which costs the reader half a megabyte of memory for
  // a file of a few lines.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "r"), &std::fclose);
  struct stat info {};
  // On Linux fopen can open a directory for reading, so the mode is checked as well. If fopen
  // fails, stat is not run: info stays zeroed, S_ISDIR is false and errno still holds the reason
  // from fopen.
  if (!in || ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    const int why = S_ISDIR(info.st_mode) ? EISDIR : errno;
    if (why != ENOENT) {
      std::fprintf(warnings, "quire: %s: cannot read the settings: %s\n", path.c_str(), std::strerror(why));
    }
    return;
  }
  char* text = nullptr;
  size_t capacity = 0;
  // Holds the address of text, not its value, because getline may move the buffer as it grows; the
  // last pointer is the one freed.
  const std::unique_ptr<char*, void (*)(char**)> free_text(&text, [](char** held) { std::free(*held); });
  ssize_t length = 0;
  // The number goes up on skipped lines too, so warnings name the real line.
  for (int number = 1; (length = ::getline(&text, &capacity, in.get())) >= 0; ++number) {
    std::string raw(text, static_cast<size_t>(length));
    if (!raw.empty() && raw.back() == '\n') raw.pop_back();
    // Editors that save UTF-8 with a byte order mark put it before the
    // first name.
    if (number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    const std::string line = Trim(WithoutComment(raw));
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      std::fprintf(warnings, "quire: %s:%d: not a NAME = VALUE line: %s\n", path.c_str(), number, line.c_str());
      continue;
    }
    const std::string name = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    const Option* option = FindSetting(name);
    if (!option) {
      std::fprintf(warnings, "quire: %s:%d: unknown setting %s\n", path.c_str(), number, name.c_str());
    } else if (!AcceptsValue(*option, value)) {
      std::fprintf(warnings, "quire: %s:%d: setting %s takes %s, not '%s'; ignored\n", path.c_str(), number,
                   name.c_str(), ValuesText(*option).c_str(), value.c_str());
    } else {
      // If a name is repeated, the last valid value stays; a bad one leaves the earlier value
      // alone.
      values_[name] = value;
    }
  }
}

void Settings::Apply(const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) values_[name] = value;
}

// An unknown name gives a reference to a static empty string, so On is false for it.
const std::string& Settings::Get(const std::string& name) const {
  static const std::string none;
  const auto it = values_.find(name);
  return it == values_.end() ? none : it->second;
}

}  // namespace quire::app
