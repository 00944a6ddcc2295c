/*
 * Names temporary files and folders after the process that makes them, so that leftovers can be
 * told from those still in use. OwnedTemplate writes the process id into the name, OwnerOf reads
 * it back and ProcessGone asks whether that process still exists. The sweep also takes entries
 * bearing the caller's own id, so it must run before the caller makes its own.
 */
#include "system/owned_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <utility>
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
  // At least one digit, the dash and six letters: "4321-a1B2c3" is 11 long with its dash at 4,
  // giving 4321.
  if (name.size() < Letters + 2 || name[name.size() - Letters - 1] != '-') return 0;
  for (char c : name.substr(name.size() - Letters)) {
    if (!IsTemplateLetter(c)) return 0;
  }
  const std::string_view digits = name.substr(0, name.size() - Letters - 1);
  // Nine digits cannot overflow a 32-bit pid_t, and refusing a leading zero keeps 0 free to mean
  // no owner.
  if (digits.size() > 9 || digits[0] == '0') return 0;
  pid_t pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Signal 0 only tests for the process; EPERM means it exists under another user, so only ESRCH
// counts as gone.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

namespace {

// What is looked for in one listing: a prefix, and whether its leftovers
// are folders or files.
struct LeftoverKind {
  std::string_view prefix;
  bool folders;
};

// RemoveAbandoned for several kinds at once, the folder read once: a
// temporary folder may hold tens of thousands of entries.
void RemoveAbandonedKinds(const std::string& dir, std::initializer_list<LeftoverKind> kinds) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  std::vector<std::pair<std::string, bool>> leftovers;  // and whether a folder
  while (const dirent* entry = ::readdir(listing)) {
    for (const LeftoverKind& kind : kinds) {
      const pid_t owner = OwnerOf(entry->d_name, kind.prefix);
      if (owner == 0 || (owner != ::getpid() && !ProcessGone(owner))) continue;
      const std::string path = dir + "/" + entry->d_name;
      struct stat info {};
      // lstat looks at a link itself, which then fails both kind tests below and stays.
      if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) continue;
      if (kind.folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) leftovers.emplace_back(path, kind.folders);
    }
  }
  ::closedir(listing);
  // Removal waits until the listing is closed, so the folder does not change while it is read.
  for (const auto& [path, folder] : leftovers) {
    if (folder) {
      RemoveTree(path);
    } else {
      ::unlink(path.c_str());
    }
  }
}

}  // namespace

void RemoveAbandoned(const std::string& dir, std::string_view prefix, bool folders) {
  RemoveAbandonedKinds(dir, {{prefix, folders}});
}

void RemoveAbandonedCopies() {
  RemoveAbandonedKinds(TemporaryFolder(), {{BookCopyPrefix, true}, {BatchCopyPrefix, false}});
}

}  // namespace quire
