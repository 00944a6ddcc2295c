// What a single text file opens as, for its author: the title lines and the
// chapters the reader's menu will list, or word that it opens straight in
// the viewer.
#pragma once

#include <string>
#include <vector>

namespace quire {

// True when `path` is a text file (no directory and no ZIP archive), so
// that --check lists what it holds instead of looking it over as a book.
bool IsTextFile(const std::string& path);

// The listing of the text file at `path`, one line each, every byte from
// the text made safe to print. False, with the reason in *error, when it
// cannot be read.
bool ListTextContents(const std::string& path, std::vector<std::string>* lines, std::string* error);

}  // namespace quire
