#include "system/owned_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "system/file_tree.h"

namespace quire {

namespace {

bool IsTemplateLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

std::string OwnedTemplate(std::string_view prefix) {
  return std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX";
}

pid_t OwnerOf(std::string_view name, std::string_view prefix) {
  constexpr size_t Letters = 6;
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  if (name.size() < Letters + 2 || name[name.size() - Letters - 1] != '-') return 0;
  for (char c : name.substr(name.size() - Letters)) {
    if (!IsTemplateLetter(c)) return 0;
  }
  const std::string_view digits = name.substr(0, name.size() - Letters - 1);
  if (digits.size() > 9 || digits[0] == '0') return 0;
  pid_t pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

void RemoveAbandoned(const std::string& dir, std::string_view prefix, bool folders) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(listing)) {
    const pid_t owner = OwnerOf(entry->d_name, prefix);
    if (owner == 0 || (owner != ::getpid() && !ProcessGone(owner))) continue;
    const std::string path = dir + "/" + entry->d_name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) continue;
    if (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) leftovers.push_back(path);
  }
  ::closedir(listing);
  for (const std::string& path : leftovers) {
    if (folders) {
      RemoveTree(path);
    } else {
      ::unlink(path.c_str());
    }
  }
}

void RemoveAbandonedCopies() {
  const std::string tmp = TemporaryFolder();
  RemoveAbandoned(tmp, BookCopyPrefix, true);
  RemoveAbandoned(tmp, BatchCopyPrefix, false);
}

}  // namespace quire
