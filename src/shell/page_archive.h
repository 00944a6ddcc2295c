// A shelf's archives on the web page, which reads them for the program
// (no ZIP reader is built there). Only the web build has it.
#pragma once

#include <memory>
#include <string>

#include "book/shelf.h"

namespace quire {

// The archive at `path`, a file of the program's file system; null when
// the page cannot read it as a ZIP archive.
std::unique_ptr<ShelfArchive> OpenPageArchive(const std::string& path);

}  // namespace quire
