// Reading text files by the program's one line rule: a line ends at CR (13),
// an LF (10) directly after it belongs to the line end, an LF anywhere else
// is an ordinary character, and the byte 26 or the physical end of the file
// ends the text. Names are found without regard to case, and a backslash in
// a name separates directories.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/page_allocator.h"
#include "text/bounded_string.h"
#include "text/chapter_source.h"
#include "text/text_encoding.h"

namespace quire {

// Finds the file that a book's name stands for, matching each path piece
// without regard to case (an exact match wins). Empty when there is none.
// Relative names are looked up in base_dir ("" for the current directory).
std::string ResolveBookPath(std::string_view name, const std::string& base_dir = "");

class TextFile {
 public:
  TextFile() = default;
  ~TextFile() { Close(); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens the named file for reading from its first byte, replacing whatever
  // was open. False when no such file can be opened (directories included).
  bool Open(std::string_view name);
  // Reads from `source` instead, replacing whatever was open; `path` names
  // the file on disk that holds its bytes (an archive for a member of one).
  void Open(std::unique_ptr<ChapterSource> source, std::string path);
  // A second, independent reading position over the same text; false when
  // its source cannot be opened again.
  bool OpenCopyOf(const TextFile& other);
  void Close();
  bool is_open() const { return source_ != nullptr; }
  const std::string& path() const { return path_; }
  // Where the bytes come from; null while closed.
  ChapterSource* source() const { return source_.get(); }

  // How lines read from now on become shown characters: code page 437,
  // byte for byte, from each Open until set otherwise.
  void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }
  TextEncoding encoding() const { return encoding_; }

  // Back to the first byte: the source is opened again, so a file replaced
  // on disk is read anew; when that fails the old one is rewound.
  void Rewind();

  // True at the physical end of the file or before a byte 26.
  bool AtEnd();

  // Reads one line into a text of capacity N: its first N characters are
  // taken and the rest of the line, its line end included, is skipped.
  // Decoded, they are the first N characters shown.
  template <size_t N>
  void ReadLine(BoundedString<N>& line) {
    static_assert(N <= 256);
    line.Clear();
    char* out = scratch_;
    const size_t taken = encoding_ == TextEncoding::Cp437 ? TakeText(out, N) : TakeShown(out, N);
    line.Assign(std::string_view(out, taken));
    SkipLine();
  }

  // Skips the rest of the current line, its line end included.
  void SkipLine();

  // Skips up to n lines exactly as n rounds of "stop at the end, else
  // SkipLine" would, and returns how many it skipped. Lines are counted a
  // buffer at a time, not read one by one. `seen`, when given, is shown
  // every byte passed over, in pieces.
  uint64_t SkipLines(uint64_t n, const std::function<void(std::string_view)>& seen = {});

  // Byte offset of the read position, and a jump back to one seen before.
  uint64_t Position() const { return file_offset_ - (buffer_end_ - buffer_pos_); }
  void Seek(uint64_t offset);

 private:
  // Takes up to max characters before a CR, a 26 or the end; returns how many.
  size_t TakeText(char* out, size_t max);
  // The same for the characters shown of a decoded text.
  size_t TakeShown(char* out, size_t max);
  // Makes at least one byte available; false at the physical end.
  bool Fill();

  std::unique_ptr<ChapterSource> source_;
  std::string path_;
  bool ended_ = false;                                   // a 26 was met: the text is over
  PageVector<char> buffer_ = PageVector<char>(1 << 15);  // 32 KiB: a slide of 300 lines in one read
  size_t buffer_pos_ = 0;                                // next byte to read in buffer_
  size_t buffer_end_ = 0;                                // bytes valid in buffer_
  uint64_t file_offset_ = 0;                             // source offset just after buffer_end_
  TextEncoding encoding_ = TextEncoding::Cp437;
  // A line's characters; a decoded one may overrun by a character's cells.
  char scratch_[256 + 6];
};

}  // namespace quire

namespace quire {
// The program's one text file for reading: the configuration, then the
// chapter being shown.
extern TextFile ChapterFile;
}  // namespace quire
