// What the reader turned on by a setting or an option. Everything here is
// off by default, and off the program behaves as it always has.
#pragma once

#include <optional>

#include "text/text_encoding.h"

namespace quire {

struct ReaderPreferences {
  bool resume = false;         // reopen each book where it was left
  bool bookmarks = false;      // M marks the page, B lists the chapter's marks
  bool cursor_follow = false;  // the hidden cursor rests where a braille display should look
  bool book_search = false;    // a search goes on through the following chapters
  bool cues = false;           // a text file opened alone plays the sound cues
  bool mono = false;           // no colour: the terminal's own, with bold and reverse for the attributes
  bool secure = false;         // no programs, no printing, no file written but the reading state
  bool contents = true;        // a text file whose chapters are found opens at its chapter menu
  // Columns of a fitted page's text (a text file's): 0 for 80.
  int reading_width = 0;
  bool wrap = false;  // a book's lines longer than 79 characters wrap on a fitted page
  // How every chapter is read; unset, each kind of book has its own way.
  std::optional<EncodingChoice> encoding;
};

extern ReaderPreferences Preferences;

}  // namespace quire
