// A small file read whole, through the system's calls alone (the stream
// library would more than double the size of the web page's program).
#pragma once

#include <string>

namespace quire {

// The file's bytes into *text. False when it cannot be opened or read,
// with errno saying why.
bool ReadWholeFile(const std::string& path, std::string* text);

}  // namespace quire
