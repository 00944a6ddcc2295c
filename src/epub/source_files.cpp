#include "epub/source_files.h"

#include <algorithm>

namespace quire::epub {

bool SourceFiles::Read(std::string_view name, std::string& bytes, std::string& error) {
  const std::unique_ptr<ChapterSource> source = open_(name);
  if (!source) {
    error = "no such file in the book";
    return false;
  }
  bytes.clear();
  // Room for the whole member at once when its size is known (so that the
  // last piece read never doubles the buffer), within reason.
  constexpr uint64_t MostReserved = uint64_t{256} << 20;
  const uint64_t known = source->SizeNow();
  if (known < MostReserved) bytes.reserve(static_cast<size_t>(known) + 1);
  constexpr size_t Piece = size_t{64} << 10;
  try {
    for (;;) {
      const size_t at = bytes.size();
      const size_t room = bytes.capacity() - at;
      const size_t piece = room > 0 ? std::min(room, Piece) : Piece;
      bytes.resize(at + piece);
      const size_t got = source->ReadAt(at, bytes.data() + at, piece);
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
