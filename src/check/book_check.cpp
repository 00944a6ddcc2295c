#include "check/book_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "book/shelf.h"
#include "book/zip_book.h"
#include "console/file_tree.h"
#include "console/path_search.h"
#include "console/text_file.h"
#include "shell/book_config.h"
#include "shell/program_launch.h"

namespace quire {
namespace {

constexpr size_t ReadLineCut = 255;  // characters the viewer and printing read of a line
constexpr size_t KeptEntries = MaxMenuEntries - 1;
constexpr size_t FileNameCut = 12;

// What a text's bytes hold that the reader would not show as written.
struct TextFacts {
  uint64_t long_lines = 0;
  uint64_t first_long_line = 0;
  uint64_t bare_line_feeds = 0;  // LFs not directly after a CR: ordinary characters
  bool text_after_end = false;   // something other than 26 after the first 26
};

// Reads the file by the program's line rule: CR ends a line, an LF right
// after it belongs to the line end, 26 ends the text. False with errno set
// when it cannot be read.
bool ScanText(const std::string& path, TextFacts* facts) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint64_t line = 1;
  size_t length = 0;
  bool after_cr = false, ended = false;
  auto end_line = [&] {
    if (length > ReadLineCut && facts->long_lines++ == 0) facts->first_long_line = line;
    ++line;
    length = 0;
  };
  char buffer[1 << 16];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      const int why = errno;
      ::close(fd);
      errno = why;
      return false;
    }
    for (ssize_t i = 0; i < got && !facts->text_after_end; ++i) {
      const char c = buffer[i];
      if (ended) {
        facts->text_after_end = c != 26;
      } else if (c == 26) {
        ended = true;
      } else if (c == '\r') {
        end_line();
        after_cr = true;
        continue;
      } else if (c == '\n' && after_cr) {
        after_cr = false;
        continue;
      } else {
        facts->bare_line_feeds += c == '\n';
        ++length;
      }
      after_cr = false;
    }
    if (facts->text_after_end) break;
  }
  ::close(fd);
  if (length > 0) end_line();
  return true;
}

std::string Count(uint64_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlashes(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

class Checker {
 public:
  Checker(std::string dir, std::vector<std::string>* findings) : dir_(std::move(dir)), findings_(findings) {}

  void Run() {
    const std::string config = ResolveBookPath("book.cfg", dir_);
    if (!IsRegularFile(config)) {
      findings_->push_back("BOOK.CFG: missing; the book cannot be opened");
      return;
    }
    ReportText("BOOK.CFG", config);
    std::unique_ptr<ChapterSource> source = FileRangeSource::Open(config);
    if (!source) return;  // unreadable: said by ReportText
    TextFile file;
    file.Open(std::move(source), config);
    BoundedString<ReadLineCut> line;
    for (int i = 0; i < 5; ++i) file.ReadLine(line);
    std::vector<std::string> entries;
    for (int i = 0; i < EntryLines; ++i) {
      file.ReadLine(line);
      if (!line.empty()) entries.push_back(line.str().substr(0, 76));
    }
    for (size_t i = KeptEntries; i < entries.size(); ++i) {
      Add(static_cast<int>(i + 1), entries[i], "more than 44 entries; the menu has no room for this one");
    }
    for (size_t i = 0; i < entries.size() && i < KeptEntries; ++i) {
      file.ReadLine(line);
      const int entry = static_cast<int>(i + 1);
      // The book model keeps 12 characters of a name, as a DOS name has.
      const std::string name = line.str().substr(0, FileNameCut);
      if (line.length() > FileNameCut) {
        Add(entry, line.str(), "file name longer than 12 characters, read as " + name);
      }
      if (name.empty()) {
        Add(entry, entries[i], "no file name for this entry");
        continue;
      }
      CheckEntry(entry, name);
    }
  }

 private:
  void Add(int entry, const std::string& name, const std::string& what) {
    findings_->push_back("entry " + std::to_string(entry) + " (" + name + "): " + what);
  }

  // The file a name stands for in the book, and whether only without
  // regard to case.
  struct Found {
    std::string path;
    bool exact = false;
  };
  std::optional<Found> InBook(const std::string& name) const {
    const std::string path = ResolveBookPath(name, dir_);
    if (!IsRegularFile(path)) return std::nullopt;
    return Found{path, IsRegularFile(dir_ + "/" + WithSlashes(name))};
  }

  // The name as the book's directory spells it.
  std::string Spelled(const std::string& path) const {
    return path.rfind(dir_ + "/", 0) == 0 ? path.substr(dir_.size() + 1) : path;
  }

  void CheckEntry(int entry, const std::string& name) {
    // The configuration's own name opens nothing, as the author meant.
    if (name == "book.cfg") return;
    const std::optional<Found> found = InBook(name);
    if (found && !found->exact) Add(entry, name, "matches " + Spelled(found->path) + " only without regard to case");
    if (KindOfEntry(name) != EntryKind::Chapter) {
      const std::string program = found ? found->path : FindProgram(name, std::getenv("PATH"), dir_);
      if (program.empty()) {
        Add(entry, name, "program missing: not in the book nor on PATH");
      } else if (!RunsHere(program, name)) {
        Add(entry, name, "cannot run here: not a program of this system, and DOSBox is not installed");
      }
      return;
    }
    if (!found) {
      Add(entry, name, "chapter file missing");
      return;
    }
    ReportText("entry " + std::to_string(entry) + " (" + name + ")", found->path);
  }

  void ReportText(const std::string& what, const std::string& path) {
    TextFacts facts;
    if (!ScanText(path, &facts)) {
      findings_->push_back(what + ": cannot be read: " + std::strerror(errno));
      return;
    }
    if (facts.long_lines > 0) {
      findings_->push_back(what + ": " + Count(facts.long_lines, "line") +
                           " longer than 255 characters, which the viewer cuts; the first is line " +
                           std::to_string(facts.first_long_line));
    }
    if (facts.bare_line_feeds > 0) {
      findings_->push_back(what + ": " + Count(facts.bare_line_feeds, "line") +
                           " ended by LF alone, which ends no line here: they show as one line");
    }
    if (facts.text_after_end) {
      findings_->push_back(what + ": characters after a byte 26, which ends the text; they are never shown");
    }
  }

  std::string dir_;
  std::vector<std::string>* findings_;
};

// A ZIP archive's book unpacked into a directory of its own, removed again
// at the end.
class Unpacked {
 public:
  ~Unpacked() {
    if (!dir_.empty()) RemoveTree(dir_);
  }
  bool Make(const ZipBook& book, std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/quire-check-XXXXXX";
    if (!::mkdtemp(name.data())) {
      *error = "cannot make a folder to unpack " + book.path() + " in: " + std::strerror(errno);
      return false;
    }
    dir_ = name;
    if (book.UnpackTo(dir_)) return true;
    *error = "cannot unpack " + book.path() + " into " + dir_;
    return false;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace

bool CheckBook(const std::string& path, std::vector<std::string>* findings, std::string* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    // A shelf opens as a menu of its books: each is checked, and what is
    // found in it is named by the book.
    const std::vector<ShelfBook> shelf =
        ResolveBookPath("book.cfg", path).empty() ? FindShelfBooks(path) : std::vector<ShelfBook>{};
    for (const ShelfBook& book : shelf) {
      std::vector<std::string> own;
      std::string why;
      if (!CheckBook(book.path, &own, &why)) own.push_back(why);
      const std::string name = book.path.substr(book.path.rfind('/') + 1);
      for (const std::string& finding : own) findings->push_back(name + ": " + finding);
    }
    if (shelf.empty()) Checker(path, findings).Run();
    return true;
  }
  std::string why;
  std::unique_ptr<ZipBook> book = ZipBook::Open(path, &why);
  if (!book) {
    *error = path + ": neither a book directory nor a ZIP archive: " + why;
    return false;
  }
  if (!book->HasConfig()) {
    findings->push_back("BOOK.CFG: missing; the book cannot be opened");
    return true;
  }
  Unpacked unpacked;
  if (!unpacked.Make(*book, error)) return false;
  Checker(unpacked.dir(), findings).Run();
  return true;
}

}  // namespace quire
