/*
 * Sorts paths into directories, archives and text files, and lists the books directly inside a
 * directory. FindShelfBooks classifies each entry with KindOfPath, then opens a directory's
 * BOOK.CFG or hands an archive to the caller's opener. An archive that IsEpubArchive accepts is
 * listed under its file name at once; for other books the opened config goes to FirstTitle.
 * Entries that cannot be opened as a book are left out without an error.
 */
#include "book/shelf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "book/config_file.h"
#include "text/text_file.h"

namespace quire {

namespace {

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// The first title line of a book's BOOK.CFG, opened in `file`.
std::string FirstTitle(TextFile& file) {
  BoundedString<76> title;
  try {
    file.ReadLine(title);
  } catch (const UnreadableText&) {
    // Whatever a failed read left is dropped, so the caller sees a blank title and uses the
    // entry's name.
    title.Clear();
  }
  file.Close();
  return Trimmed(title.view());
}

std::string Folded(std::string s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

// Only the path is folded, so the ending has to be given in upper case.
bool EndsWithFolded(const std::string& path, std::string_view ending) {
  return path.size() >= ending.size() && Folded(path.substr(path.size() - ending.size())) == ending;
}

// Whether the archive's `mimetype` member names an EPUB book; its first
// bytes are enough, and white space after the name is allowed.
bool SaysEpub(const ShelfArchive& archive) {
  constexpr std::string_view EpubType = "application/epub+zip";
  const std::unique_ptr<ChapterSource> member = archive.OpenMember("mimetype");
  if (!member) return false;
  // One byte beyond the 20 of the type is asked for: application/epub+zip with a line feed after
  // it passes, application/epub+zipx does not.
  char head[EpubType.size() + 1] = {};
  size_t got = 0;
  try {
    got = member->ReadAt(0, head, sizeof head);
  } catch (const UnreadableText&) {
    return false;
  }
  const std::string_view text(head, got);
  return text.substr(0, EpubType.size()) == EpubType &&
         (got == EpubType.size() || static_cast<unsigned char>(text.back()) <= ' ');
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISDIR(st.st_mode)) return PathKind::Directory;
  if (!S_ISREG(st.st_mode)) return PathKind::Missing;
  if (EndsWithFolded(path, ".ZIP") || EndsWithFolded(path, ".EPUB")) return PathKind::Archive;
  char head[4] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (::read(fd, head, sizeof head) < 0) head[0] = 0;
    ::close(fd);
  }
  // The 3, 4 pair starts a ZIP archive's first member; 5, 6 starts the end record, which comes
  // first in an archive without members.
  const bool zip =
      head[0] == 'P' && head[1] == 'K' && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
  return zip ? PathKind::Archive : PathKind::TextFile;
}

bool ShelfArchive::OpenText(std::string_view name, TextFile& file) const {
  std::unique_ptr<ChapterSource> member = OpenMember(name);
  if (!member) {
    file.Close();
    return false;
  }
  file.Open(std::move(member), path());
  return true;
}

bool IsEpubArchive(const ShelfArchive& archive) {
  if (archive.Has(BookConfigName)) return false;
  // The mimetype member is read only when neither the name nor the container file has settled it.
  return EndsWithFolded(archive.path(), ".EPUB") || archive.Has("META-INF/container.xml") || SaysEpub(archive);
}

std::vector<ShelfBook> FindShelfBooks(const std::string& dir, const ShelfArchiveOpener& open) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  // Names that differ only in case compare equal, and their order is then unspecified.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Folded(a) < Folded(b); });

  std::vector<ShelfBook> books;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    ShelfBook book{path, false, ""};
    TextFile config;
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::Directory) {
      const std::string found = ResolveBookPath(BookConfigName, path);
      if (found.empty() || !config.Open(found)) continue;
    } else if (kind == PathKind::Archive) {
      // The archive object is gone before FirstTitle reads from config, so a reader that
      // OpenMember returns has to stay usable without the ShelfArchive it came from.
      const std::unique_ptr<ShelfArchive> zip = open(path);
      if (!zip) continue;
      book.archive = true;
      if (IsEpubArchive(*zip)) {
        book.epub = true;
        book.title = name;
        books.push_back(std::move(book));
        continue;
      }
      if (!zip->OpenText(BookConfigName, config)) continue;
    } else {
      continue;
    }
    book.title = FirstTitle(config);
    if (book.title.empty()) book.title = name;
    books.push_back(std::move(book));
  }
  return books;
}

}  // namespace quire
