// Dispatch of a chosen menu entry: the configuration, a program, or a text
// chapter shown in the viewer.
#pragma once

#include <cstdint>
#include <string>

namespace quire {

extern int16_t ChapterIndex;  // the menu entry being opened

void OpenChapter();
// A text file given by its path, shown in the viewer as a chapter of its own.
void ViewTextFile(const std::string& path);
// The failure box for ChapterFiles[ChapterIndex]; waits for one key.
void ShowCannotRead();
// The same box for a file given by its name.
void ShowCannotReadFile(const std::string& name);

}  // namespace quire
