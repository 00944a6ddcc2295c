// The line rule of a book's texts (BOOK.CFG, its chapters, and what is
// printed of them): a CR ends a line, a LF straight after that CR belongs
// to the line end (a LF anywhere else is an ordinary character), and byte
// 26 ends the text. Every reader of such a text finds its lines here.
#pragma once

#include <cstddef>
#include <cstring>

namespace quire {

constexpr char LineEndByte = 13;      // CR: the line ends here
constexpr char LineEndFollower = 10;  // LF: belongs to the line end when it comes straight after the CR
constexpr char TextEndByte = 26;      // nothing after it is text

// What ends the line text at the start of a stretch of bytes.
enum class LineStop {
  None,     // the stretch holds neither: the line goes on past it
  LineEnd,  // a CR
  TextEnd,  // a 26
};

// The length of the line text that starts the `size` bytes at `data`: up to
// its CR or 26, or all of them; `stop` says which.
inline size_t LineTextLength(const char* data, size_t size, LineStop* stop) {
  const void* cr = std::memchr(data, LineEndByte, size);
  size_t length = cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : size;
  const void* eot = std::memchr(data, TextEndByte, length);
  if (eot) {
    *stop = LineStop::TextEnd;
    return static_cast<size_t>(static_cast<const char*>(eot) - data);
  }
  *stop = cr ? LineStop::LineEnd : LineStop::None;
  return length;
}

}  // namespace quire
