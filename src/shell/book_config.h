// The book model: what BOOK.CFG says about the book, read once at start.
#pragma once

#include <cstdint>

#include "text/bounded_string.h"

namespace quire {

constexpr int MaxMenuEntries = 45;  // the chapters and QUIT

extern BoundedString<76> Titles[4];                         // 1..3, padded to one width
extern bool CenterEntries;                                  // the centring line said "center"
extern BoundedString<76> MenuEntries[MaxMenuEntries + 1];   // 1..EntryCount, QUIT last
extern uint8_t EntryCount;                                  // menu entries, QUIT included
extern BoundedString<12> ChapterFiles[MaxMenuEntries + 1];  // the file of each entry

// Reads BOOK.CFG from the current directory into the book model; when it is
// missing, shows a box and ends the program.
void LoadBookConfig();

}  // namespace quire
