/*
 * Reads one member of an unpacked book from disk: the name is checked first, the path must lead to
 * a regular file, and the bytes are then gathered in pieces.
 */
#include "epub/directory_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quire::epub {
namespace {

// A name inside the folder: relative, and no part of it "..".
bool StaysInside(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find('/', at);
    if (end == std::string_view::npos) end = name.size();
    // Whole parts are compared, so "a/../b" is refused while "a..b" passes.
    if (name.substr(at, end - at) == "..") return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

bool DirectoryFiles::Read(std::string_view name, std::string& bytes, std::string& error) {
  bytes.clear();
  const std::string path = root_ + "/" + std::string(name);
  struct stat st;
  if (!StaysInside(name) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "no such file in the book";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  bytes.reserve(static_cast<size_t>(st.st_size));
  char piece[1 << 16];
  size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) bytes.append(piece, got);
  // fread gives 0 both at the end and on an error, so ferror has to tell them apart while the file
  // is still open.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "the file cannot be read";
    return false;
  }
  return true;
}

}  // namespace quire::epub
