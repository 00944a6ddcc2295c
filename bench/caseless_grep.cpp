// caseless_grep FILE TEXT: counts the lines of FILE (ended by LF) that hold
// TEXT without regard to case, as `grep -c` counts, with the tree's
// case-insensitive search; the whole-process figure to hold against grep.
// caseless_grep --write SCRIPT SIZE FILE writes the generated paragraphs
// of a script (cyrillic, greek, ascii) and prints the rare word in
// capitals.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "book_gen.h"
#include "script_text.h"
#include "text/caseless_finder.h"

namespace {

int Write(const char* script_name, const char* size_text, const char* path) {
  quire::bench::Script script;
  const uint64_t size = quire::bench::ParseSize(size_text);
  if (!quire::bench::ParseScript(script_name, &script) || size == 0) {
    std::fprintf(stderr, "caseless_grep: --write cyrillic|greek|ascii SIZE FILE\n");
    return 2;
  }
  const std::string text = quire::bench::ScriptText(script, size);
  FILE* out = std::fopen(path, "wb");
  if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    std::perror(path);
    return 2;
  }
  std::printf("%s\n", std::string(quire::bench::RareWordInCapitals(script)).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--write") == 0) return Write(argv[2], argv[3], argv[4]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: caseless_grep FILE TEXT | caseless_grep --write SCRIPT SIZE FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  const quire::CaselessFinder finder(argv[2]);
  constexpr size_t Piece = size_t{1} << 20;
  std::vector<char> buffer(2 * Piece);
  size_t held = 0;  // bytes of an unfinished line kept from the last read
  uint64_t count = 0;
  while (true) {
    if (held == buffer.size()) buffer.resize(2 * buffer.size());  // a line longer than the buffer
    const ssize_t got = read(fd, buffer.data() + held, buffer.size() - held);
    if (got < 0) {
      std::perror(argv[1]);
      return 2;
    }
    const size_t size = held + static_cast<size_t>(got);
    // Whole lines only, but at the end.
    size_t lines_end = size;
    if (got > 0) {
      const void* last = memrchr(buffer.data(), '\n', size);
      lines_end = last ? static_cast<size_t>(static_cast<const char*>(last) - buffer.data()) + 1 : 0;
    }
    const std::string_view lines(buffer.data(), lines_end);
    for (size_t from = 0; from < lines.size();) {
      const auto match = finder.Find(lines, from);
      if (!match) break;
      ++count;
      const size_t end = lines.find('\n', match->begin);
      from = end == std::string_view::npos ? lines.size() : end + 1;
    }
    held = size - lines_end;
    std::memmove(buffer.data(), buffer.data() + lines_end, held);
    if (got == 0) break;
  }
  close(fd);
  std::printf("%llu\n", static_cast<unsigned long long>(count));
  return count > 0 ? 0 : 1;
}
