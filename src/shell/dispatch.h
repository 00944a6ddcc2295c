// Dispatch of a chosen menu entry: the configuration, a program, or a text
// chapter shown in the viewer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "viewer/viewer.h"

namespace quire {

extern int16_t ChapterIndex;  // the menu entry being opened

void OpenChapter();
// Shows the text open in ChapterFile in the viewer; false when its bytes
// turned out damaged on the way, in which case the view is taken down (the
// file closed, its boxes gone) instead of showing a shorter text. When the
// program ends inside the view, `keep_place` keeps the page it showed.
bool ViewOpenChapter(const ChapterView& view, const std::function<void(int64_t top_line)>& keep_place);
// A text file given by its path, shown in the viewer as a chapter of its own.
void ViewTextFile(const std::string& path);
// The failure box for ChapterFiles[ChapterIndex]; waits for one key.
void ShowCannotRead();
// The same box for a file given by its name: a book's name as its bytes,
// or (`utf8`) a decoded one, a text's or an e-book's, in its own characters.
void ShowCannotReadFile(const std::string& name, bool utf8 = false);

}  // namespace quire
