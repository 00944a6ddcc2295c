#include "book/shelf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "book/book.h"
#include "book/config_file.h"
#include "book/zip_book.h"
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
    title.Clear();
  }
  file.Close();
  return Trimmed(title.view());
}

std::string Folded(std::string s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISDIR(st.st_mode)) return PathKind::Directory;
  if (!S_ISREG(st.st_mode)) return PathKind::Missing;
  if (path.size() >= 4) {
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = UpperAscii(c);
    if (ext == ".ZIP") return PathKind::Archive;
  }
  char head[4] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (::read(fd, head, sizeof head) < 0) head[0] = 0;
    ::close(fd);
  }
  const bool zip =
      head[0] == 'P' && head[1] == 'K' && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
  return zip ? PathKind::Archive : PathKind::TextFile;
}

std::vector<ShelfBook> FindShelfBooks(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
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
      std::unique_ptr<ZipBook> zip = ZipBook::Open(path, nullptr);
      if (!zip || !zip->OpenText(BookConfigName, config)) continue;
      book.archive = true;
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
