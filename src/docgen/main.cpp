// quire_docgen: writes the shell completions and the manual page from the
// program's table of options, at build time.
//   quire_docgen bash|zsh|fish OUTPUT
//   quire_docgen man TEMPLATE VERSION OUTPUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/options.h"
#include "docgen/completions.h"
#include "docgen/manual.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing comes before the test because buffered text is written out here, and a full disk may
  // show only now. A failed open leaves the same error state, so one test covers both.
  out.close();
  if (!out) std::fprintf(stderr, "quire_docgen: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  namespace docgen = quire::docgen;
  const std::string kind = argc > 1 ? argv[1] : "";
  const auto options = quire::app::Options();
  // Each form needs its exact number of arguments; other calls fall through to the usage text. The
  // exit status is 0 once the output is written, 1 when a file fails, 2 for a wrong call.
  if (argc == 3 && kind == "bash") return Write(argv[2], docgen::BashCompletion(options)) ? 0 : 1;
  if (argc == 3 && kind == "zsh") return Write(argv[2], docgen::ZshCompletion(options)) ? 0 : 1;
  if (argc == 3 && kind == "fish") return Write(argv[2], docgen::FishCompletion(options)) ? 0 : 1;
  if (argc == 5 && kind == "man") {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "quire_docgen: cannot read %s\n", argv[2]);
      return 1;
    }
    // The extra parentheses keep this from being read as a function declaration.
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Write(argv[4], docgen::ManualPage(page, argv[3], options)) ? 0 : 1;
  }
  std::fputs("usage: quire_docgen bash|zsh|fish OUTPUT\n       quire_docgen man TEMPLATE VERSION OUTPUT\n", stderr);
  return 2;
}
