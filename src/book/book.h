// The book being read: where BOOK.CFG and the files it names come from. A
// book in a directory is read from the current directory, as always; a book
// in an archive is read from inside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text/text_file.h"

namespace quire {

// Told, while a book's files are copied, how many bytes of how many are.
using CopyMeter = std::function<void(uint64_t copied, uint64_t total)>;

class Book {
 public:
  virtual ~Book() = default;
  // Opens one of the book's texts (BOOK.CFG or a chapter) by the name the
  // book gives it; false when it is missing or cannot be read.
  virtual bool OpenText(std::string_view name, TextFile& file) const = 0;
  // Runs `run` with the current directory at the book's files on disk, for
  // its programs; false, without running it, when they cannot be laid out.
  // A book that copies them tells `meter` how far the copy has come.
  virtual bool WithFilesOnDisk(const std::function<void()>& run, const CopyMeter& meter) const = 0;
};

// The book being read; null for the book in the current directory.
extern const Book* ActiveBook;

bool OpenBookText(std::string_view name, TextFile& file);
bool WithBookFilesOnDisk(const std::function<void()>& run, const CopyMeter& meter = {});

}  // namespace quire
