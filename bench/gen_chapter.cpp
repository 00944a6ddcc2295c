// gen_chapter: writes a generated benchmark book (BOOK.CFG and CHAPTER.TXT)
// into a directory.
//
//   gen_chapter --size 100M --dir /tmp/quire-bench/100M [--seed N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book_gen.h"

// Exits with 2 for bad arguments and 1 when generation fails. The size stays text until all
// arguments are read, so a repeated option simply takes its last value.
int main(int argc, char** argv) {
  std::string size_text = "1M";
  std::string dir;
  uint64_t seed = quire::bench::DefaultSeed;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference: taking a value also advances the loop past it, so it is not then
    // read as an option.
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "gen_chapter: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--size") size_text = value("--size");
    else if (arg == "--dir") dir = value("--dir");
    else if (arg == "--seed") seed = std::strtoull(value("--seed").c_str(), nullptr, 10);
    else if (arg == "--help" || arg == "-h") {
      std::printf(
          "usage: gen_chapter --size SIZE --dir DIR [--seed N]\n"
          "SIZE: bytes, or with K, M, G (powers of 1000): 1M, 100M, 1G\n");
      return 0;
    } else {
      std::fprintf(stderr, "gen_chapter: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  const uint64_t size = quire::bench::ParseSize(size_text);
  // ParseSize gives 0 for text it cannot read, so that and a size of zero end here alike. The
  // directory has no default.
  if (size == 0 || dir.empty()) {
    std::fprintf(stderr, "usage: gen_chapter --size SIZE --dir DIR [--seed N]\n");
    return 2;
  }
  quire::bench::ChapterInfo info;
  std::string error;
  // Calls GenerateBook rather than EnsureBook, so a matching book is written anew. The utf8
  // default applies, giving plain ASCII text.
  if (!quire::bench::GenerateBook(dir, size, seed, &info, &error)) {
    std::fprintf(stderr, "gen_chapter: %s\n", error.c_str());
    return 1;
  }
  // info is filled in only on success, so its figures are read after the check above.
  std::printf("%s/%s: %llu bytes, %llu lines, \"%s\" on line %llu (byte %llu)\n", dir.c_str(),
              quire::bench::ChapterName, static_cast<unsigned long long>(info.bytes),
              static_cast<unsigned long long>(info.lines), quire::bench::RareWord,
              static_cast<unsigned long long>(info.rare_line), static_cast<unsigned long long>(info.rare_offset));
  return 0;
}
