// A book's members as the files of a folder it was unpacked into (the web
// page unpacks an EPUB before the program starts), each member's name a
// path under the folder.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "epub/epub.h"

namespace quire::epub {

class DirectoryFiles final : public EpubFiles {
 public:
  explicit DirectoryFiles(std::string root) : root_(std::move(root)) {}

  // False when there is no such file under the folder: a name that starts
  // at the root or climbs out of the folder (..) names none.
  bool Read(std::string_view name, std::string& bytes, std::string& error) override;

 private:
  std::string root_;
};

}  // namespace quire::epub
