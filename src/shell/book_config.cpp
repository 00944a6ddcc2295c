#include "shell/book_config.h"

#include "book/book.h"
#include "console/text_file.h"
#include "shell/startup.h"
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

void ReadConfiguration();

}  // namespace

void LoadBookConfig() {
  CurrentKey = NoKey;
  if (!OpenBookText("book.cfg", ChapterFile)) ConfigurationMissing();
  try {
    ReadConfiguration();
  } catch (const UnreadableText&) {
    ChapterFile.Close();  // a damaged one in an archive
    ConfigurationMissing();
  }
}

namespace {

void ReadConfiguration() {
  for (int i = 1; i <= 3; ++i) ChapterFile.ReadLine(Titles[i]);
  PadTitles();

  BoundedString<255> line;
  ChapterFile.ReadLine(line);
  SoundOn = !(line == "no sound");
  ChapterFile.ReadLine(line);
  CenterEntries = line == "center";

  // 45 entry lines are always read; an empty one is skipped. The menu has
  // room for 44 chapters beside QUIT, so a 45th non-empty line is read but
  // not kept.
  EntryCount = 0;
  for (int i = 0; i < EntryLines; ++i) {
    ChapterFile.ReadLine(line);
    if (line.empty() || EntryCount >= MaxMenuEntries - 1) continue;
    ++EntryCount;
    MenuEntries[EntryCount].Assign(line.view());
  }
  for (int i = 1; i <= EntryCount; ++i) ChapterFile.ReadLine(ChapterFiles[i]);
  ChapterFile.Close();

  ++EntryCount;
  MenuEntries[EntryCount].Assign("QUIT");
  ChapterFiles[EntryCount].Clear();
}

}  // namespace

}  // namespace quire
