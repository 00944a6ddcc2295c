/*
 * Sends requests for the book's files to ActiveBook, or serves them from the current directory
 * while that is null.
 */
#include "book/book.h"

namespace quire {

const Book* ActiveBook = nullptr;

bool OpenBookText(std::string_view name, TextFile& file) {
  if (ActiveBook) return ActiveBook->OpenText(name, file);
  return file.Open(name);
}

bool WithBookFilesOnDisk(const std::function<void()>& run, const CopyMeter& meter) {
  if (ActiveBook) return ActiveBook->WithFilesOnDisk(run, meter);
  run();
  return true;
}

}  // namespace quire
