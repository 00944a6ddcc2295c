/*
 * Reads a file into a string block by block; a failed open leaves the string as it was, a failed
 * read leaves in it what came before.
 */
#include "console/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quire {

bool ReadWholeFile(const std::string& path, std::string* text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text->clear();
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close() may change errno, and the caller needs the read's.
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace quire
