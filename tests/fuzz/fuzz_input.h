// Helpers the fuzz targets share: reading choices off the front of the
// input, a book file written for each input or a text held in memory, and
// a chapter's lines worked out by the reading rule on their own, to hold
// the readers against.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/chapter_source.h"

namespace quire::fuzz {

// Choices taken one at a time from the front of the input; once it is used
// up every choice is 0.
class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() << 8 | Byte()); }
  // A number in 0..n-1 (n > 0).
  size_t Below(size_t n) { return Word() % n; }
  // The next `n` bytes (fewer at the end), and the rest of the input.
  std::string_view Take(size_t n) {
    n = std::min(n, size_ - at_);
    const std::string_view s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }
  std::string_view Rest() { return Take(size_ - at_); }
  bool empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// `piece` repeated (and cut) to `length` bytes; empty when piece is.
inline std::string Tiled(std::string_view piece, size_t length) {
  std::string s;
  if (piece.empty()) return s;
  s.reserve(length);
  while (s.size() < length) s.append(piece.substr(0, std::min(piece.size(), length - s.size())));
  return s;
}

// A private directory for the files an input is written to, removed when
// the program ends. In memory where the machine allows.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::string templ = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    templ += "/quire-fuzz-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) std::abort();
    static std::string made(buf.data());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return made;
  }();
  return dir;
}

// Writes `bytes` as file `name` of the scratch directory; returns its path.
inline std::string WriteScratch(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
  return path;
}

// A text read from memory: no file at all.
class MemorySource : public ChapterSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t ReadAt(uint64_t offset, char* into, size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const size_t n = std::min<size_t>(size, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(into, bytes_.data() + offset, n);
    return n;
  }
  std::unique_ptr<ChapterSource> Reopened() const override { return std::make_unique<MemorySource>(bytes_); }
  uint64_t SizeNow() const override { return bytes_.size(); }

 private:
  std::string bytes_;
};

// The text's lines by the reading rule: a line ends at CR, one LF right
// after it belongs to the line end, a 26 or the end of the bytes ends the
// text, and a last line without a CR is a line too.
struct LineModel {
  std::vector<std::string> lines;  // whole, [0] is line 1
  std::vector<uint64_t> start;     // offset of each line's first byte
  std::vector<uint64_t> after;     // offset just after each line's end
  uint64_t text_end = 0;

  size_t count() const { return lines.size(); }
  // Where the read position stands with `read` lines read.
  uint64_t PositionAfter(size_t read) const { return read == 0 ? 0 : after[read - 1]; }
};

inline LineModel ModelLines(std::string_view bytes) {
  LineModel m;
  const size_t end = std::min(bytes.find('\x1a'), bytes.size());
  m.text_end = end;
  size_t pos = 0;
  while (pos < end) {
    size_t cr = bytes.find('\r', pos);
    if (cr == std::string_view::npos || cr > end) cr = end;
    m.start.push_back(pos);
    m.lines.emplace_back(bytes.substr(pos, cr - pos));
    pos = cr;
    if (pos < end) {
      ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    m.after.push_back(pos);
  }
  return m;
}

}  // namespace quire::fuzz
