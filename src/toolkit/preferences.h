// What the reader turned on by a setting or an option. Everything here is
// off by default, and off the program behaves as it always has.
#pragma once

namespace quire {

struct ReaderPreferences {
  bool resume = false;     // reopen each book where it was left
  bool bookmarks = false;  // M marks the page, B lists the chapter's marks
  bool cursor_follow = false;  // the hidden cursor rests where a braille display should look
  bool mono = false;  // no colour: the terminal's own, with bold and reverse for the attributes
};

extern ReaderPreferences Preferences;

}  // namespace quire
