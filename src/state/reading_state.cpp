#include "state/reading_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "system/owned_files.h"
#include "system/whole_file.h"

namespace quire {

StateStore* ReadingState = nullptr;
std::string BookKey;
std::string StateProblem;

namespace {

constexpr const char* Header = "quire-state 1";
// Temporary files are "places." and the writer's process id.
constexpr const char* TempPrefix = "places.";

// Fields are separated by tabs; a tab, line end or backslash inside one is
// written as \t, \n or \\.
std::string Escape(const std::string& field) {
  std::string out;
  for (char c : field) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// Reverses Escape. A backslash at the end of the field, or before a character other than t, n or a
// backslash, makes it fail.
bool Unescape(const std::string& field, std::string* out) {
  out->clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      *out += field[i];
      continue;
    }
    if (++i == field.size()) return false;
    if (field[i] == 't') *out += '\t';
    else if (field[i] == 'n') *out += '\n';
    else if (field[i] == '\\') *out += '\\';
    else return false;
  }
  return true;
}

// Empty fields are kept, and even an empty line gives one field, so ParseLine may look at
// fields[0] unchecked.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool ToNumber(const std::string& text, int64_t low, int64_t* value) {
  // Eighteen digits stay below the int64_t limit of about 9.2 * 10^18, so the sum below cannot
  // overflow.
  if (text.empty() || text.size() > 18) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low) return false;
  *value = n;
  return true;
}

// One record line into `records`; false when it is damaged.
bool ParseLine(const std::string& line, StateRecords* records) {
  std::vector<std::string> fields = SplitTabs(line);
  // Unescaping comes after the split; the other way round, a tab inside a title would be taken for
  // a separator.
  for (std::string& field : fields) {
    std::string plain;
    if (!Unescape(field, &plain)) return false;
    field = plain;
  }
  int64_t entry = 0, top = 0;
  // The limit on the entry also keeps the cast to int below from losing digits.
  if (fields[0] == "place" && fields.size() == 5 && ToNumber(fields[2], 1, &entry) && entry <= 1000 &&
      ToNumber(fields[4], 1, &top)) {
    records->places.push_back({fields[1], static_cast<int>(entry), fields[3], top});
    return true;
  }
  if (fields[0] == "mark" && fields.size() == 5 && ToNumber(fields[3], 1, &top)) {
    records->bookmarks.push_back({fields[1], fields[2], top, fields[4]});
    return true;
  }
  return false;
}

std::string Format(const StateRecords& records) {
  std::string text = std::string(Header) + "\n";
  for (const ReadingPlace& p : records.places) {
    text += "place\t" + Escape(p.book) + "\t" + std::to_string(p.entry) + "\t" + Escape(p.chapter) + "\t" +
            std::to_string(p.top_line) + "\n";
  }
  for (const Bookmark& m : records.bookmarks) {
    text += "mark\t" + Escape(m.book) + "\t" + Escape(m.chapter) + "\t" + std::to_string(m.top_line) + "\t" +
            Escape(m.name) + "\n";
  }
  return text;
}

// Makes the directory and its parents, as `mkdir -p` does.
bool MakeDirectories(const std::string& path) {
  // For "/home/a/q" this makes "/home", "/home/a" and "/home/a/q" in turn. The search starts at 1
  // because a leading slash would give an empty first part.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string BookKeyOf(const std::string& path) {
  // Resolving links and ".." gives one book the same key by whichever path it is reached; a path
  // that does not resolve gives an empty key.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return "";
  std::string key = real;
  std::free(real);
  struct stat info {};
  if (::stat(key.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // A file's key carries its size, as in "/b/a.zip (5120 bytes)", so an archive replaced by one
    // of another size counts as a different book.
    key += " (" + std::to_string(info.st_size) + " bytes)";
  }
  return key;
}

// file_ is built from directory_ because the parameter has been moved from by then; directory_
// must therefore be declared before file_.
StateStore::StateStore(std::string directory) : directory_(std::move(directory)), file_(directory_ + "/places") {}

StateRecords StateStore::Load(std::string* warning) const {
  if (held_) return memory_;
  StateRecords records;
  ReadFile(&records, warning);
  return records;
}

StateStore::FileRead StateStore::ReadFile(StateRecords* out, std::string* warning) const {
  StateRecords& records = *out;
  std::string text;
  if (!ReadWholeFile(file_, &text)) {
    if (errno == ENOENT) return FileRead::Missing;
    if (warning) *warning = file_ + ": cannot read the reading state: " + std::strerror(errno);
    return FileRead::NotUnderstood;
  }
  // Lines end at a line feed; the last one may lack it.
  std::string_view rest = text;
  auto next_line = [&rest](std::string* line) {
    if (rest.empty()) return false;
    const size_t end = rest.find('\n');
    *line = std::string(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return true;
  };
  std::string line;
  if (!next_line(&line) || line != Header) {
    if (warning) *warning = file_ + ": not a reading state file; ignored";
    return FileRead::NotUnderstood;
  }
  for (int number = 2; next_line(&line); ++number) {
    if (!ParseLine(line, &records) && warning && warning->empty()) {
      *warning = file_ + ":" + std::to_string(number) + ": damaged; the line is ignored";
    }
  }
  return FileRead::Understood;
}

bool StateStore::Update(const std::function<void(StateRecords&)>& change, std::string* problem) {
  auto fail = [&](const std::string& what) {
    if (problem) *problem = what + ": " + std::strerror(errno);
    return false;
  };
  if (!MakeDirectories(directory_)) return fail("cannot make " + directory_);
  const std::string lock_path = directory_ + "/places.lock";
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return fail("cannot open " + lock_path);
  while (::flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const bool ok = fail("cannot lock " + lock_path);
      ::close(lock);
      return ok;
    }
  }
  StateRecords records;
  if (held_ || ReadFile(&records, nullptr) == FileRead::NotUnderstood) {
    // A file this version cannot read (a newer version's, or no state file
    // at all) may hold what someone still needs: it is left as it is,
    // rather than renamed aside where a newer reader would not look for
    // it, and this run keeps its state in memory.
    ::close(lock);
    if (!held_) memory_ = {};
    held_ = true;
    change(memory_);
    if (problem)
      *problem =
          file_ + ": not a reading state file; left as it is, so places and bookmarks were kept only until quire ended";
    return false;
  }
  change(records);
  // Every writer holds the lock while its temporary file exists, so one
  // found now was left by a writer that was killed; the name says which
  // process made it, and only one that is gone loses it.
  RemoveAbandoned(directory_, TempPrefix, false);
  std::string temp = directory_ + "/" + OwnedTemplate(TempPrefix);
  const int fd = ::mkstemp(temp.data());
  bool ok = fd >= 0;
  if (!ok) {
    fail("cannot write in " + directory_);
  } else {
    ok = WriteAll(fd, Format(records)) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(temp.c_str(), file_.c_str()) != 0) {
      ok = fail("cannot write " + file_);
      ::unlink(temp.c_str());
    }
  }
  ::close(lock);  // gives the lock up
  return ok;
}

}  // namespace quire
