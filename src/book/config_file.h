// BOOK.CFG as a value: what the file says, read by the program's line rule,
// before the shell puts it into the book model or the author's check looks
// it over.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "text/bounded_string.h"
#include "text/text_file.h"

namespace quire {

// The configuration's name, matched without regard to case.
constexpr std::string_view BookConfigName = "book.cfg";

constexpr int ConfigEntryLines = 45;  // entry lines BOOK.CFG always holds
constexpr size_t MenuRoom = 44;       // chapters the menu shows beside QUIT

struct BookConfigFile {
  std::array<BoundedString<76>, 3> titles;  // as written, not yet padded
  bool sound_on = true;                     // the sound line was not "no sound"
  bool center_entries = false;              // the centring line said "center"
  // Every entry line that is not empty, in order; only the first MenuRoom
  // reach the menu.
  std::vector<BoundedString<76>> entries;
  // The file line of each entry the menu keeps, as long as a line is read.
  std::vector<BoundedString<255>> files;
};

// Reads an open BOOK.CFG to its last file line. A damaged text in an archive
// raises UnreadableText, as every read of it does.
BookConfigFile ReadBookConfigFile(TextFile& file);

}  // namespace quire
