#include "system/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quire {

bool ReadWholeFile(const std::string& path, std::string* text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Read straight into the text, which grows as the file turns out longer:
  // no buffer on the stack, whose pages would stay with the process.
  constexpr size_t Step = 4096;
  size_t size = 0;
  text->resize(Step);
  for (;;) {
    if (text->size() - size < Step) text->resize(text->size() * 2);
    const ssize_t n = ::read(fd, text->data() + size, text->size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      text->clear();
      errno = error;
      return false;
    }
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  ::close(fd);
  text->resize(size);
  return true;
}

}  // namespace quire
