/*
 * Walks a PATH value entry by entry, handing each directory to a callback until one answers;
 * OnPath is that walk with a file test as its callback.
 */
#include "system/path_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace quire {

std::string SearchPath(const char* path_variable, const std::function<std::string(const std::string& dir)>& look) {
  if (!path_variable) return {};
  std::string_view rest(path_variable);
  while (true) {
    const size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    std::string found = look(dir.empty() ? "." : dir);
    if (!found.empty()) return found;
    // Tested only after the look, so the last entry counts too: "/a:" asks about "/a", then ".".
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

bool OnPath(std::string_view program) {
  const std::string found = SearchPath(std::getenv("PATH"), [program](const std::string& dir) {
    const std::string candidate = dir + "/" + std::string(program);
    struct stat st;
    // access alone would also pass a directory that may be searched.
    const bool executable =
        ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0;
    return executable ? candidate : std::string();
  });
  return !found.empty();
}

}  // namespace quire
