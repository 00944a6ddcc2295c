/*
 * Finds the file behind a menu entry's name and judges whether it can be started here. The name
 * alone settles the kind of entry; the file's run bit and first bytes settle whether it is native.
 * A path from FindProgram goes to RunsHere, which joins both answers through CanStart.
 */
#include "book/programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/path_search.h"
#include "text/bounded_string.h"
#include "text/text_file.h"

namespace quire {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a regular file counts and one to a directory does not.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool IsNative(const std::string& path) {
  if (::access(path.c_str(), X_OK) != 0) return false;
  char head[4] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  if (got < 0) return false;
  // Just the bytes read are judged: an empty file gives an empty view, which matches neither
  // start.
  return IsNativeStart(std::string_view(head, static_cast<size_t>(got)));
}

EntryKind KindOfEntry(std::string_view name) {
  // A bare .EXE is a chapter, while A.EXE is a program.
  if (name.size() <= 4) return EntryKind::Chapter;
  std::string ext(name.substr(name.size() - 4));
  for (char& c : ext) c = UpperAscii(c);
  if (ext == ".EXE" || ext == ".COM") return EntryKind::Program;
  if (ext == ".BAT") return EntryKind::Batch;
  return EntryKind::Chapter;
}

std::string FindProgram(std::string_view name, const char* path_variable, const std::string& book_dir) {
  std::string here = ResolveBookPath(name, book_dir);
  if (IsRegularFile(here)) return here;
  return SearchPath(path_variable, [name](const std::string& dir) {
    std::string found = ResolveBookPath(name, dir);
    return IsRegularFile(found) ? found : std::string();
  });
}

bool IsNativeStart(std::string_view head) { return head.substr(0, 4) == "\177ELF" || head.substr(0, 2) == "#!"; }

bool CanStart(bool native, std::string_view name) {
  // A batch file runs through DOSBox when it is installed, else the shell.
  return KindOfEntry(name) == EntryKind::Batch || native || OnPath("dosbox");
}

bool RunsHere(const std::string& found, std::string_view name) {
  return !found.empty() && CanStart(IsNative(found), name);
}

}  // namespace quire
