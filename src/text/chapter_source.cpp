#include "text/chapter_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quire {

std::unique_ptr<FileRangeSource> FileRangeSource::Open(const std::string& path, uint64_t begin, uint64_t length) {
  // Only regular files are text files: a directory, a FIFO or a device such
  // as /dev/zero would block the open or never end a line. O_NONBLOCK keeps
  // the open of a FIFO from waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::unique_ptr<FileRangeSource>(new FileRangeSource(fd, path, begin, length));
}

FileRangeSource::~FileRangeSource() { ::close(fd_); }

size_t FileRangeSource::ReadAt(uint64_t offset, char* into, size_t size) {
  if (offset >= length_) return 0;
  if (size > length_ - offset) size = static_cast<size_t>(length_ - offset);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, into + done, size - done, static_cast<off_t>(begin_ + offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or an error that ends the text as the end would
    done += static_cast<size_t>(n);
  }
  return done;
}

std::unique_ptr<ChapterSource> FileRangeSource::Reopened() const { return Open(path_, begin_, length_); }

uint64_t FileRangeSource::SizeNow() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return std::numeric_limits<uint64_t>::max();
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  return size <= begin_ ? 0 : std::min(size - begin_, length_);
}

size_t JoinedSource::ReadAt(uint64_t offset, char* into, size_t size) {
  size_t done = 0;
  if (offset < first_size_) {
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, first_size_ - offset));
    done = first_->ReadAt(offset, into, wanted);
    // A first piece cut short ends the text there, as a file's end would.
    if (done < wanted) return done;
  }
  if (done == size) return done;
  const uint64_t at = offset + done - first_size_;
  return done + second_->ReadAt(at, into + done, size - done);
}

size_t MemorySource::ReadAt(uint64_t offset, char* into, size_t size) {
  if (offset >= bytes_->size()) return 0;
  const size_t count = std::min<size_t>(size, bytes_->size() - static_cast<size_t>(offset));
  std::copy_n(bytes_->data() + offset, count, into);
  return count;
}

}  // namespace quire
