#include "book/config_file.h"

#include <algorithm>

namespace quire {

BookConfigFile ReadBookConfigFile(TextFile& file) {
  BookConfigFile config;
  for (BoundedString<76>& title : config.titles) file.ReadLine(title);

  BoundedString<255> line;
  file.ReadLine(line);
  config.sound_on = !(line == "no sound");
  file.ReadLine(line);
  config.center_entries = line == "center";

  // All 45 entry lines are read, an empty one skipped, whatever the menu
  // has room for.
  for (int i = 0; i < ConfigEntryLines; ++i) {
    file.ReadLine(line);
    if (!line.empty()) config.entries.emplace_back().Assign(line.view());
  }
  config.files.resize(std::min(config.entries.size(), MenuRoom));
  for (BoundedString<255>& name : config.files) file.ReadLine(name);
  return config;
}

}  // namespace quire
