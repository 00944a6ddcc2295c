#include "shell/book_config.h"

#include "book/book.h"
#include "book/config_file.h"
#include "shell/startup.h"
#include "text/text_file.h"
#include "toolkit/boxes.h"
#include "toolkit/state.h"

namespace quire {

BoundedString<76> Titles[4];
bool CenterEntries = false;
BoundedString<76> MenuEntries[MaxMenuEntries + 1];
uint8_t EntryCount = 0;
BoundedString<12> ChapterFiles[MaxMenuEntries + 1];

namespace {

// Pads every title to the widest (at least 4): one blank behind, then one in
// front, until it is wide enough, so an odd surplus goes behind.
void PadTitles() {
  size_t width = 4;
  for (int i = 1; i <= 3; ++i) width = std::max(width, Titles[i].length());
  for (int i = 1; i <= 3; ++i) {
    while (Titles[i].length() < width) {
      Titles[i].Append(' ');
      if (Titles[i].length() < width) Titles[i].Prepend(' ');
    }
  }
}

// A book without a readable BOOK.CFG cannot be shown: a box, then the end.
[[noreturn]] void ConfigurationMissing() {
  MessageLines[1].Assign("Cannot find BOOK.CFG, an essential file.");
  MessageLines[2].Assign("Press any key to return to DOS...");
  MessageAndWait(-1, 1);
  ShutDown();
}

}  // namespace

void LoadBookConfig() {
  CurrentKey = NoKey;
  if (!OpenBookText(BookConfigName, ChapterFile)) ConfigurationMissing();
  BookConfigFile config;
  try {
    config = ReadBookConfigFile(ChapterFile);
  } catch (const UnreadableText&) {
    ChapterFile.Close();  // a damaged one in an archive
    ConfigurationMissing();
  }
  ChapterFile.Close();

  for (int i = 1; i <= 3; ++i) Titles[i] = config.titles[static_cast<size_t>(i - 1)];
  PadTitles();
  SoundOn = config.sound_on;
  CenterEntries = config.center_entries;
  EntryCount = 0;
  for (size_t i = 0; i < config.files.size(); ++i) {
    ++EntryCount;
    MenuEntries[EntryCount] = config.entries[i];
    ChapterFiles[EntryCount].Assign(config.files[i].view());
  }
  ++EntryCount;
  MenuEntries[EntryCount].Assign("QUIT");
  ChapterFiles[EntryCount].Clear();
}

}  // namespace quire
