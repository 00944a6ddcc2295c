// The BOOK.CFG loader over any file, held against the file's lines read by
// the reading rule on their own. Input: one byte that picks how the file's
// name is written (the loader finds it without regard to case), then the
// file.
//
// Properties: the titles are the first three lines, cut to 76 and padded
// to one width (at least 4) with the odd blank behind; the sound and
// centring lines are matched exactly; the 45 entry lines give the non-empty
// ones, at most 44, cut to 76, then QUIT; each entry's file is the line
// after the entry block in its order, cut to 12; the file is closed after.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "book/config_file.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "shell/book_config.h"
#include "text/text_file.h"
#include "toolkit/state.h"

namespace {

using namespace quire;

// Line n (from 0) as a field of capacity `cut` reads it: empty past the end.
std::string Field(const fuzz::LineModel& m, size_t n, size_t cut) {
  return n < m.count() ? m.lines[n].substr(0, cut) : std::string();
}

std::string Padded(const std::string& title, size_t width) {
  const size_t surplus = width - title.size();
  return std::string(surplus / 2, ' ') + title + std::string(surplus - surplus / 2, ' ');
}

void CheckAgainst(const fuzz::LineModel& m) {
  size_t width = 4;
  for (size_t i = 0; i < 3; ++i) width = std::max(width, Field(m, i, 76).size());
  for (size_t i = 0; i < 3; ++i) {
    const std::string want = Padded(Field(m, i, 76), width);
    FUZZ_CHECK(Titles[i + 1].view() == want, "title %zu is \"%s\", want \"%s\"", i + 1, Titles[i + 1].str().c_str(),
               want.c_str());
  }
  FUZZ_CHECK(SoundOn == (Field(m, 3, 255) != "no sound"), "sound switch %d for \"%s\"", SoundOn,
             Field(m, 3, 255).c_str());
  FUZZ_CHECK(CenterEntries == (Field(m, 4, 255) == "center"), "centring %d for \"%s\"", CenterEntries,
             Field(m, 4, 255).c_str());

  std::vector<std::string> entries;
  for (size_t i = 5; i < 5 + ConfigEntryLines; ++i) {
    const std::string line = Field(m, i, 255);
    if (!line.empty() && entries.size() < MaxMenuEntries - 1) entries.push_back(line.substr(0, 76));
  }
  FUZZ_CHECK(EntryCount == entries.size() + 1, "%u entries, want %zu and QUIT", EntryCount, entries.size());
  for (size_t k = 1; k <= entries.size(); ++k) {
    FUZZ_CHECK(MenuEntries[k].view() == entries[k - 1], "entry %zu is \"%s\", want \"%s\"", k,
               MenuEntries[k].str().c_str(), entries[k - 1].c_str());
    const std::string file = Field(m, 5 + ConfigEntryLines + k - 1, 12);
    FUZZ_CHECK(ChapterFiles[k].view() == file, "file of entry %zu is \"%s\", want \"%s\"", k,
               ChapterFiles[k].str().c_str(), file.c_str());
  }
  FUZZ_CHECK(MenuEntries[EntryCount] == "QUIT" && ChapterFiles[EntryCount].empty(), "the last entry is not QUIT");
  FUZZ_CHECK(!ChapterFile.is_open(), "BOOK.CFG left open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Choices in(data, size);
  static const char* const kNames[] = {"BOOK.CFG", "book.cfg", "Book.Cfg", "BOOK.cfg"};
  const char* name = kNames[in.Byte() % 4];
  const std::string_view bytes = in.Rest();

  // The loader reads from the current directory; libFuzzer's own files are
  // named relative to the one it started in, so come back to it.
  const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(home >= 0, "cannot open the current directory");
  for (const char* other : kNames) std::filesystem::remove(fuzz::ScratchDir() + "/" + other);
  fuzz::WriteScratch(name, bytes);
  FUZZ_CHECK(::chdir(fuzz::ScratchDir().c_str()) == 0, "cannot enter %s", fuzz::ScratchDir().c_str());

  // Whatever a book before left in the model is replaced.
  EntryCount = 0;
  for (auto& title : Titles) title.Assign("left over");
  LoadBookConfig();
  CheckAgainst(fuzz::ModelLines(bytes));

  FUZZ_CHECK(::fchdir(home) == 0, "cannot go back");
  ::close(home);
  return 0;
}
