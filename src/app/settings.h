// The reader's settings: the table's defaults, then the settings file, then
// the options given. Where the files live, by the XDG base directories.
#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace quire::app {

// $XDG_CONFIG_HOME/quire/quire.conf, else ~/.config/quire/quire.conf;
// empty when neither variable says where home is.
std::string SettingsFilePath();
// $XDG_STATE_HOME/quire, else ~/.local/state/quire; empty likewise.
std::string StateDirectoryPath();

class Settings {
 public:
  // Every setting at its default.
  Settings();

  // Reads NAME = VALUE lines; '#' starts a comment at a line's start or
  // after a blank. A missing file is no settings. An unreadable file, an
  // unknown name or a bad value is a one-line warning on `warnings`
  // naming the file, the line and the setting; the setting keeps its value.
  void ReadFile(const std::string& path, std::FILE* warnings);
  // Values already checked, such as those of the command line.
  void Apply(const std::map<std::string, std::string>& values);

  const std::string& Get(const std::string& name) const;
  bool On(const std::string& name) const { return Get(name) == "on"; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace quire::app
