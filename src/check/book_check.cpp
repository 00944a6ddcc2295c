#include "check/book_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "book/config_file.h"
#include "book/programs.h"
#include "book/shelf.h"
#include "book/zip_book.h"
#include "check/epub_check.h"
#include "check/shown_safely.h"
#include "system/path_search.h"
#include "text/line_rule.h"
#include "text/text_file.h"

namespace quire {
namespace {

constexpr size_t ReadLineCut = 255;  // characters the viewer and printing read of a line
constexpr size_t FileNameCut = 12;

// What a text's bytes hold that the reader would not show as written.
struct TextFacts {
  uint64_t long_lines = 0;
  uint64_t first_long_line = 0;
  uint64_t bare_line_feeds = 0;  // LFs not directly after a CR: ordinary characters
  bool text_after_end = false;   // something other than 26 after the first 26
};

// Reads a text by the books' line rule, in pieces cut anywhere.
class TextScan {
 public:
  explicit TextScan(TextFacts* facts) : facts_(facts) {}
  // The next bytes of the text; false once nothing more can change the facts.
  bool Feed(const char* bytes, size_t n) {
    const char* const end = bytes + n;
    while (bytes < end && !facts_->text_after_end) {
      if (ended_) {
        facts_->text_after_end = std::find_if(bytes, end, [](char c) { return c != TextEndByte; }) != end;
        break;
      }
      if (after_cr_) {
        after_cr_ = false;
        if (*bytes == LineEndFollower) {
          ++bytes;
          continue;
        }
      }
      LineStop stop;
      const size_t length = LineTextLength(bytes, static_cast<size_t>(end - bytes), &stop);
      facts_->bare_line_feeds += static_cast<uint64_t>(std::count(bytes, bytes + length, LineEndFollower));
      length_ += length;
      bytes += length;
      if (stop == LineStop::None) break;
      ++bytes;
      if (stop == LineStop::TextEnd) {
        ended_ = true;
      } else {
        EndLine();
        after_cr_ = true;
      }
    }
    return !facts_->text_after_end;
  }
  void Finish() {
    if (length_ > 0) EndLine();
  }

 private:
  void EndLine() {
    if (length_ > ReadLineCut && facts_->long_lines++ == 0) facts_->first_long_line = line_;
    ++line_;
    length_ = 0;
  }
  TextFacts* facts_;
  uint64_t line_ = 1;
  size_t length_ = 0;
  bool after_cr_ = false, ended_ = false;
};

// Scans the file at `path`; false with errno set when it cannot be read.
bool ScanFile(const std::string& path, TextFacts* facts) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  TextScan scan(facts);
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
    if (!scan.Feed(buffer, static_cast<size_t>(got))) break;
  }
  ::close(fd);
  scan.Finish();
  return true;
}

// Scans a member read in place; false with the reason when its bytes turn
// out damaged.
bool ScanSource(ChapterSource& source, TextFacts* facts, std::string* why) {
  TextScan scan(facts);
  std::vector<char> buffer(1 << 16);
  try {
    uint64_t offset = 0;
    for (size_t got; (got = source.ReadAt(offset, buffer.data(), buffer.size())) > 0; offset += got) {
      if (!scan.Feed(buffer.data(), got)) break;
    }
  } catch (const UnreadableText& e) {
    *why = e.what();
    return false;
  }
  scan.Finish();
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

// A file of the book being checked, found by the name the book gives it.
struct BookFile {
  std::string spelled;      // the name as the book's folder spells it
  bool exact = false;       // spelled as the book names it, case and all
  std::string path;         // where it is on disk, for a book directory
  zip_uint64_t member = 0;  // its member, for a ZIP archive
};

// What is found of a program entry's program.
enum class Program { Missing, Foreign, Runs };

// Where the checked book's files are: a directory, or a ZIP archive read in
// place, never unpacked.
class BookFiles {
 public:
  virtual ~BookFiles() = default;
  virtual std::optional<BookFile> Find(const std::string& name) const = 0;
  // Scans the file; false with the reason when it cannot be read.
  virtual bool Scan(const BookFile& file, TextFacts* facts, std::string* why) const = 0;
  // The file opened for reading lines; false when it does not open.
  virtual bool Open(const BookFile& file, TextFile& text) const = 0;
  // The program a program entry starts: the book's own when it has one,
  // else the first on PATH.
  virtual Program FindProgram(const std::optional<BookFile>& own, const std::string& name) const = 0;
  // Why the book's programs cannot be given a copy of its files, or nothing.
  virtual std::optional<std::string> CopyRefusal() const { return std::nullopt; }
};

class DirectoryFiles final : public BookFiles {
 public:
  explicit DirectoryFiles(std::string dir) : dir_(std::move(dir)) {}

  std::optional<BookFile> Find(const std::string& name) const override {
    const std::string path = ResolveBookPath(name, dir_);
    if (!IsRegularFile(path)) return std::nullopt;
    const std::string spelled = path.rfind(dir_ + "/", 0) == 0 ? path.substr(dir_.size() + 1) : path;
    return BookFile{spelled, IsRegularFile(dir_ + "/" + WithSlashes(name)), path};
  }
  bool Scan(const BookFile& file, TextFacts* facts, std::string* why) const override {
    if (ScanFile(file.path, facts)) return true;
    *why = std::strerror(errno);
    return false;
  }
  bool Open(const BookFile& file, TextFile& text) const override {
    std::unique_ptr<ChapterSource> source = FileRangeSource::Open(file.path);
    if (!source) return false;
    text.Open(std::move(source), file.path);
    return true;
  }
  Program FindProgram(const std::optional<BookFile>& own, const std::string& name) const override {
    const std::string program = own ? own->path : quire::FindProgram(name, std::getenv("PATH"), dir_);
    if (program.empty()) return Program::Missing;
    return RunsHere(program, name) ? Program::Runs : Program::Foreign;
  }

 private:
  std::string dir_;
};

class ArchiveFiles final : public BookFiles {
 public:
  explicit ArchiveFiles(const ZipBook& book) : book_(book), refusal_(book.CopyRefusal()) {}

  std::optional<BookFile> Find(const std::string& name) const override {
    bool exact = false;
    const std::optional<ZipBook::Member> member = book_.Lookup(name, &exact);
    if (!member) return std::nullopt;
    return BookFile{member->name, exact, "", member->index};
  }
  bool Scan(const BookFile& file, TextFacts* facts, std::string* why) const override {
    const std::unique_ptr<ChapterSource> source = book_.OpenMember(file.spelled);
    if (!source) {
      *why = "the archive cannot give its bytes";
      return false;
    }
    return ScanSource(*source, facts, why);
  }
  bool Open(const BookFile& file, TextFile& text) const override { return book_.OpenText(file.spelled, text); }
  Program FindProgram(const std::optional<BookFile>& own, const std::string& name) const override {
    if (!own) {
      // A program's copy of the book is its current directory, searched first.
      const std::string program = SearchPath(std::getenv("PATH"), [&name](const std::string& dir) {
        const std::string found = ResolveBookPath(name, dir);
        return IsRegularFile(found) ? found : std::string();
      });
      if (program.empty()) return Program::Missing;
      return RunsHere(program, name) ? Program::Runs : Program::Foreign;
    }
    // Its copy keeps the owner's run bit the archive records.
    bool native = false;
    if (book_.OwnerMode(own->member) & S_IXUSR) {
      const std::unique_ptr<ChapterSource> source = book_.OpenMember(own->spelled);
      char head[4] = {};
      try {
        if (source) native = IsNativeStart(std::string_view(head, source->ReadAt(0, head, sizeof head)));
      } catch (const UnreadableText&) {
        native = false;
      }
    }
    return CanStart(native, name) ? Program::Runs : Program::Foreign;
  }
  std::optional<std::string> CopyRefusal() const override { return refusal_; }

 private:
  const ZipBook& book_;
  std::optional<std::string> refusal_;
};

class Checker {
 public:
  Checker(const BookFiles& files, std::vector<std::string>* findings) : files_(files), findings_(findings) {}

  void Run() {
    const std::optional<BookFile> config = files_.Find(std::string(BookConfigName));
    if (!config) {
      findings_->push_back("BOOK.CFG: missing; the book cannot be opened");
      return;
    }
    TextFile file;
    if (!ReportText("BOOK.CFG", *config) || !files_.Open(*config, file)) return;  // unreadable: said by ReportText
    const BookConfigFile book = ReadBookConfigFile(file);
    for (size_t i = MenuRoom; i < book.entries.size(); ++i) {
      Add(static_cast<int>(i + 1), book.entries[i].str(), "more than 44 entries; the menu has no room for this one");
    }
    for (size_t i = 0; i < book.files.size(); ++i) {
      const BoundedString<255>& line = book.files[i];
      const int entry = static_cast<int>(i + 1);
      // The book model keeps 12 characters of a name, as a DOS name has.
      const std::string name = line.str().substr(0, FileNameCut);
      if (line.length() > FileNameCut) {
        Add(entry, line.str(), "file name longer than 12 characters, read as " + name);
      }
      if (name.empty()) {
        Add(entry, book.entries[i].str(), "no file name for this entry");
        continue;
      }
      CheckEntry(entry, name);
    }
  }

 private:
  void Add(int entry, const std::string& name, const std::string& what) {
    findings_->push_back("entry " + std::to_string(entry) + " (" + name + "): " + what);
  }

  void CheckEntry(int entry, const std::string& name) {
    // The configuration's own name opens nothing, as the author meant.
    if (name == BookConfigName) return;
    const std::optional<BookFile> found = files_.Find(name);
    if (found && !found->exact) Add(entry, name, "matches " + found->spelled + " only without regard to case");
    if (KindOfEntry(name) != EntryKind::Chapter) {
      if (const std::optional<std::string> refusal = files_.CopyRefusal()) {
        Add(entry, name, "cannot run: " + *refusal);
        return;
      }
      switch (files_.FindProgram(found, name)) {
        case Program::Missing:
          Add(entry, name, "program missing: not in the book nor on PATH");
          break;
        case Program::Foreign:
          Add(entry, name, "cannot run here: not a program of this system, and DOSBox is not installed");
          break;
        case Program::Runs:
          break;
      }
      return;
    }
    if (!found) {
      Add(entry, name, "chapter file missing");
      return;
    }
    ReportText("entry " + std::to_string(entry) + " (" + name + ")", *found);
  }

  // Reports what the text's bytes hold; false when it cannot be read.
  bool ReportText(const std::string& what, const BookFile& file) {
    TextFacts facts;
    std::string why;
    if (!files_.Scan(file, &facts, &why)) {
      findings_->push_back(what + ": cannot be read: " + why);
      return false;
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
    return true;
  }

  const BookFiles& files_;
  std::vector<std::string>* findings_;
};
// CheckBook's findings and error, with the bytes from the book as they are.
bool CheckPath(const std::string& path, std::vector<std::string>* findings, std::string* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    // A shelf opens as a menu of its books: each is checked, and what is
    // found in it is named by the book.
    const std::vector<ShelfBook> shelf =
        ResolveBookPath(BookConfigName, path).empty() ? FindShelfBooks(path) : std::vector<ShelfBook>{};
    for (const ShelfBook& book : shelf) {
      std::vector<std::string> own;
      std::string why;
      if (!CheckPath(book.path, &own, &why)) own.push_back(why);
      const std::string name = book.path.substr(book.path.rfind('/') + 1);
      for (const std::string& finding : own) findings->push_back(name + ": " + finding);
    }
    if (shelf.empty()) Checker(DirectoryFiles(path), findings).Run();
    return true;
  }
  std::string why;
  std::unique_ptr<ZipBook> book = ZipBook::Open(path, &why);
  if (!book) {
    *error = path + ": neither a book directory nor a ZIP archive: " + why;
    return false;
  }
  if (IsEpubArchive(*book)) {
    // On a shelf: the EPUB book's problems, not its listing.
    EpubCheck check;
    if (!CheckEpub(std::move(book), &check, &why)) findings->push_back(why);
    for (std::string& problem : check.problems) findings->push_back(std::move(problem));
    return true;
  }
  if (!book->HasConfig()) {
    findings->push_back("BOOK.CFG: missing; the book cannot be opened");
    return true;
  }
  // Read in place: nothing of the archive is written anywhere.
  Checker(ArchiveFiles(*book), findings).Run();
  for (const ZipBook::Skipped& skipped : book->skipped()) {
    findings->push_back("member " + skipped.stored + ": left out, as " + skipped.why);
  }
  return true;
}

}  // namespace

bool CheckBook(const std::string& path, std::vector<std::string>* findings, std::string* error) {
  // Every line may hold a book's names and texts: each is made safe to
  // print whole, so that no byte of a book reaches the terminal as a
  // command.
  std::vector<std::string> raw;
  const bool checked = CheckPath(path, &raw, error);
  for (const std::string& finding : raw) findings->push_back(ShownSafely(finding));
  if (!checked) *error = ShownSafely(*error);
  return checked;
}

}  // namespace quire
