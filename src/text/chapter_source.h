// Where the bytes of a text file come from. TextFile reads lines; a source
// hands it bytes by offset: a file on disk, a byte range of a larger file
// (a member stored uncompressed in an archive, say), or anything else that
// can fill a buffer from a given offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace quire {

// Raised by a source whose bytes turn out to be damaged (a checksum or a
// length that does not match, a broken compressed stream): a damaged text
// is never shown as a shorter one.
struct UnreadableText : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ChapterSource {
 public:
  virtual ~ChapterSource() = default;

  // Copies up to `size` bytes from `offset` into `into` and returns how
  // many. Fewer than asked only at the end of the bytes (or on a read
  // error, which ends the text there as the end would): 0 at or past it.
  virtual size_t ReadAt(uint64_t offset, char* into, size_t size) = 0;

  // True when ReadAt may be called from several threads at once, so that a
  // long scan can be shared out among them; a source that must inflate or
  // decode in order says false.
  virtual bool ConcurrentReads() const { return false; }

  // A source over the same bytes as they are now (a file opened again by its
  // path, so that one replaced on disk is read anew); null when that fails,
  // and the caller keeps the old one.
  virtual std::unique_ptr<ChapterSource> Reopened() const { return nullptr; }

  // How many bytes the text holds now; the largest value when unknown.
  virtual uint64_t SizeNow() const { return std::numeric_limits<uint64_t>::max(); }

  // True when the bytes are the whole of the file at the text's path, so
  // that the size of the file there now is the text's size; false for a
  // member of an archive, whose size is not the archive's.
  virtual bool IsWholeFile() const { return false; }
};

// A regular file, or the bytes [begin, begin + length) of one. Reads with
// pread: no shared read position, so concurrent reads are safe, and a file
// cut short under the reader just ends early (a memory map would fault).
class FileRangeSource : public ChapterSource {
 public:
  static constexpr uint64_t ToTheEnd = ~uint64_t{0};

  // Opens `path` for reading; null unless it is a regular file that opens.
  static std::unique_ptr<FileRangeSource> Open(const std::string& path, uint64_t begin = 0, uint64_t length = ToTheEnd);
  ~FileRangeSource() override;
  FileRangeSource(const FileRangeSource&) = delete;
  FileRangeSource& operator=(const FileRangeSource&) = delete;

  size_t ReadAt(uint64_t offset, char* into, size_t size) override;
  bool ConcurrentReads() const override { return true; }
  std::unique_ptr<ChapterSource> Reopened() const override;
  uint64_t SizeNow() const override;
  bool IsWholeFile() const override { return begin_ == 0 && length_ == ToTheEnd; }

 private:
  FileRangeSource(int fd, std::string path, uint64_t begin, uint64_t length)
      : fd_(fd), path_(std::move(path)), begin_(begin), length_(length) {}

  int fd_;
  std::string path_;
  uint64_t begin_;
  uint64_t length_;
};

// The bytes of one source followed by those of another, read as one text:
// two separate pieces of a file (its opening and its closing) shown as one.
class JoinedSource : public ChapterSource {
 public:
  // `first_size`: the bytes the first source holds.
  JoinedSource(std::unique_ptr<ChapterSource> first, uint64_t first_size, std::unique_ptr<ChapterSource> second)
      : first_(std::move(first)), first_size_(first_size), second_(std::move(second)) {}

  size_t ReadAt(uint64_t offset, char* into, size_t size) override;
  bool ConcurrentReads() const override { return first_->ConcurrentReads() && second_->ConcurrentReads(); }

 private:
  std::unique_ptr<ChapterSource> first_;
  uint64_t first_size_;
  std::unique_ptr<ChapterSource> second_;
};

// Bytes held in memory: a text made by the reader itself (an EPUB
// chapter turned into lines) rather than read from a file. A second
// reading position (for printing, say) shares the same bytes.
class MemorySource : public ChapterSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}
  explicit MemorySource(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

  size_t ReadAt(uint64_t offset, char* into, size_t size) override;
  // Nothing changes the bytes once made.
  bool ConcurrentReads() const override { return true; }
  std::unique_ptr<ChapterSource> Reopened() const override { return std::make_unique<MemorySource>(bytes_); }
  uint64_t SizeNow() const override { return bytes_->size(); }

 private:
  std::shared_ptr<const std::string> bytes_;
};

}  // namespace quire
