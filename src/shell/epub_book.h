// An EPUB book read in the reader's own screens: the title box from its
// metadata over a paged menu of its table of contents, each entry opening
// its chapter (at the place inside it that the entry names), and a book
// whose text is encrypted refused with a box that says so.
#pragma once

#include <memory>
#include <string>

#include "epub/epub.h"
// The web page unpacks an archive before the program starts: no ZIP reader
// is built there, and a book comes as a folder (src/web_main.cpp).
#ifndef __EMSCRIPTEN__
#include "book/zip_book.h"
#endif

namespace quire {

#ifndef __EMSCRIPTEN__
// The book in an archive that IsEpubArchive says is one; null, with a
// one-line reason, when its container or package cannot be read.
std::unique_ptr<epub::EpubBook> OpenEpubArchive(std::unique_ptr<ZipBook> archive, std::string* error);
#endif

// What a shelf lists the EPUB book at `path` by: its title (UTF-8, cut to
// the width of a title line), else its file's name (and so when `book`,
// the book opened, is null).
std::string EpubShelfTitle(const epub::EpubBook* book, const std::string& path);

// The book at `path` until Esc in its menu (or its refusal box), the
// reading state keyed by BookKey; QUIT ends the program.
void ReadEpub(const epub::EpubBook& book, const std::string& path);

// Start-up, ReadEpub, the closing sweep and ShutDown.
[[noreturn]] void RunEpub(const epub::EpubBook& book, const std::string& path);

}  // namespace quire
