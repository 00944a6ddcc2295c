#include "epub/source_files.h"

namespace quire::epub {

bool SourceFiles::Read(std::string_view name, std::string& bytes, std::string& error) {
  const std::unique_ptr<ChapterSource> source = open_(name);
  if (!source) {
    error = "no such file in the book";
    return false;
  }
  bytes.clear();
  constexpr size_t Piece = size_t{64} << 10;
  try {
    for (;;) {
      const size_t at = bytes.size();
      bytes.resize(at + Piece);
      const size_t got = source->ReadAt(at, bytes.data() + at, Piece);
      bytes.resize(at + got);
      if (got == 0) break;
    }
  } catch (const UnreadableText& damage) {
    error = damage.what();
    return false;
  }
  return true;
}

}  // namespace quire::epub
