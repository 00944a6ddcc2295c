// Directories through the system's calls alone: the file system library of
// the C++ runtime brings its stream and locale machinery into the program
// (about half its code) for these two needs.
#pragma once

#include <string>

namespace quire {

// Removes `path` and everything under it, following no symbolic link;
// a path that does not exist is already removed.
void RemoveTree(const std::string& path);

// The process's current directory, or "" when it cannot be named.
std::string CurrentDirectory();

}  // namespace quire
