// Dispatch of a chosen menu entry: the configuration, a program, or a text
// chapter shown in the viewer.
#pragma once

#include <cstdint>

namespace quire {

extern int16_t ChapterIndex;  // the menu entry being opened

void OpenChapter();
// The failure box for ChapterFiles[ChapterIndex]; waits for one key.
void ShowCannotRead();

}  // namespace quire
