// How the bytes of a chapter become the code page 437 characters the screen
// shows. A chapter in the screen's own code page is shown byte for byte; a
// UTF-8 or Latin-1 one is decoded, each character shown as its code page
// 437 glyph where there is one, else as the nearest plain text (o for o
// with double acute, "..." for the ellipsis), else as '?'. Marks and format
// characters that take no room (a byte order mark, a soft hyphen, an accent
// written after its letter) show as nothing.
//
// Only the characters change: CR, LF and 26 are single bytes in all three,
// so lines are found, counted and cut in the file's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quire {

class ChapterSource;

enum class TextEncoding : uint8_t { Cp437, Utf8, Latin1 };

// How the reader asked for chapters to be read; Auto decides per chapter.
enum class EncodingChoice : uint8_t { Cp437, Utf8, Latin1, Auto };

// "cp437", "utf-8", "latin1", "auto"; nullopt for any other name.
std::optional<EncodingChoice> EncodingChoiceNamed(std::string_view name);

// Auto's decision: UTF-8 when the text starts with a byte order mark, or
// when its first MiB (up to a 26) is valid UTF-8 holding at least one
// character of more than one byte; code page 437 otherwise.
TextEncoding DetectEncoding(ChapterSource& source);
TextEncoding ChosenEncoding(EncodingChoice choice, ChapterSource& source);
// The encoding a choice names by itself; none for Auto, which looks at the
// text.
std::optional<TextEncoding> FixedEncoding(EncodingChoice choice);

// The cells that stand for a character: up to three bytes, none for one
// that takes no room. Code points below 128 are themselves.
struct ShownCells {
  uint8_t count;
  char bytes[3];
};
ShownCells ShownFor(char32_t code_point);

// Turns bytes of an encoding into shown cells, a piece at a time: a UTF-8
// character split between pieces is finished in the next one. A malformed
// sequence shows as one '?', and the byte that broke it starts afresh; so
// a CR (or any byte below 128) always ends what came before it, and a line
// decodes alike on its own and within the stream around it.
class TextDecoder {
 public:
  static constexpr size_t MostCellsPerByte = 3;

  explicit TextDecoder(TextEncoding encoding) : encoding_(encoding) {}
  TextEncoding encoding() const { return encoding_; }
  void Reset() { needed_ = 0; }
  bool between_characters() const { return needed_ == 0; }

  // Decodes one byte into `out` (room for 6), returning the cells written.
  size_t Step(uint8_t byte, char* out);
  // Decodes `size` bytes into `out` (room for MostCellsPerByte * size + 3).
  size_t Decode(const char* in, size_t size, char* out);
  // Ends the text: an unfinished sequence shows as '?'. Returns the cells.
  size_t Finish(char* out);
  // Malformed sequences met so far.
  uint64_t malformed() const { return malformed_; }

 private:
  TextEncoding encoding_;
  char32_t code_point_ = 0;
  uint8_t needed_ = 0;  // continuation bytes still to come
  uint8_t low_ = 0x80;  // the range of the next continuation byte
  uint8_t high_ = 0xBF;
  uint64_t malformed_ = 0;
};

// A whole text decoded (a file name, say).
std::string DecodeText(std::string_view bytes, TextEncoding encoding);

}  // namespace quire
