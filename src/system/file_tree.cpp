#include "system/file_tree.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quire {

namespace {

int RemoveEntry(const char* path, const struct stat* /*info*/, int /*kind*/, struct FTW* /*where*/) {
  // An entry that cannot go stays; the walk goes on with the rest.
  std::remove(path);
  return 0;
}

}  // namespace

void RemoveTree(const std::string& path) {
  // Children before their directory, and links themselves rather than what
  // they name.
  constexpr int MostOpenDirectories = 16;
  ::nftw(path.c_str(), RemoveEntry, MostOpenDirectories, FTW_DEPTH | FTW_PHYS);
}

std::string CurrentDirectory() {
  const std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
  return here ? std::string(here.get()) : std::string();
}

}  // namespace quire
