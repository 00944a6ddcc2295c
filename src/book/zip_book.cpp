/*
 * Opens a ZIP archive as a book, finds its members by name, and either reads them in place or
 * unpacks them to disk. Open settles the book's folder and builds a map from folded names to
 * member indexes; Find, and through it OpenMember and OpenText, look names up in the archive and
 * then in that map, while UnpackTo walks the map alone. The archive handle is shared with the
 * member readers. WithFilesOnDisk unpacks into a temporary folder, makes it the current directory
 * for the callback, then undoes both.
 */
#include "book/zip_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <vector>

#include "book/member_reader.h"
#include "console/file_tree.h"

namespace quire {

namespace {

// Only A to Z change and the length stays the same, so an offset found in a folded name also fits
// the original. Open relies on this when it cuts the top folder from a name.
std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Discarding closes the archive without writing anything back. It runs when the last shared_ptr to
// the archive goes.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// The owner's permission bits recorded for a member by a Unix archiver, or
// read and write alone.
mode_t OwnerMode(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
    // The Unix mode sits in the upper 16 bits. Only the owner's bits are kept, with read and write
    // forced on: 0755 becomes 0700 and 0444 becomes 0600.
    return static_cast<mode_t>(((attributes >> 16) & 0700) | 0600);
  }
  return 0600;
}

// A write may take only part of the data, so the loop goes on from where it stopped. A result of
// zero counts as failure, or the loop could spin forever.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// Makes each folder on the way to a file, outermost first: for "A/B/C.TXT" it makes A, then A/B,
// and leaves the last piece to the caller. A folder that exists already is no failure, since
// members share folders.
bool MakeFolders(const std::string& dir, const std::string& relative) {
  for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
    const std::string folder = dir + "/" + relative.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

// Rebuilds the name from its pieces, so "\TEXT\.\A.TXT" gives "TEXT/A.TXT". An empty name, or one
// of separators alone, gives an empty string, which Find and UnpackTo treat as no member.
std::optional<std::string> ArchiveName(std::string_view name) {
  std::string out;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view piece = name.substr(start, end - start);
    if (piece == "..") return std::nullopt;
    if (!piece.empty() && piece != ".") {
      if (!out.empty()) out += '/';
      out += piece;
    }
    start = end + 1;
  }
  return out;
}

std::unique_ptr<ZipBook> ZipBook::Open(const std::string& path, std::string* error) {
  int code = 0;
  zip_t* raw = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!raw) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    if (error) *error = zip_error_strerror(&e);
    zip_error_fini(&e);
    return nullptr;
  }
  std::unique_ptr<ZipBook> book(new ZipBook);
  book->path_ = path;
  book->archive_ = std::shared_ptr<zip_t>(raw, ZipCloser());

  const zip_int64_t count = zip_get_num_entries(raw, 0);
  std::vector<std::pair<std::string, zip_uint64_t>> names;
  std::set<std::string> tops;
  bool at_root = false;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* n = zip_get_name(raw, static_cast<zip_uint64_t>(i), 0);
    if (!n) continue;
    const std::string folded = Folded(n);
    if (folded.rfind("__macosx/", 0) == 0) continue;  // an archiver's side files
    const size_t slash = folded.find('/');
    // A folder keeps its slash and a file at the root has none, which lets the test after the loop
    // tell a single top folder from a single file.
    tops.insert(slash == std::string::npos ? folded : folded.substr(0, slash + 1));
    if (folded == "book.cfg") at_root = true;
    names.emplace_back(n, static_cast<zip_uint64_t>(i));
  }
  if (!at_root && tops.size() == 1 && tops.begin()->back() == '/') {
    // The book may sit in the one folder that holds everything.
    const std::string top = *tops.begin();
    for (const auto& [name, index] : names) {
      // The root keeps the archive's own spelling because Find puts it in front of a name for the
      // exact lookup.
      if (Folded(name) == top + "book.cfg") book->root_ = name.substr(0, top.size());
    }
  }
  for (const auto& [name, index] : names) {
    if (name.size() <= book->root_.size() || name.compare(0, book->root_.size(), book->root_) != 0) continue;
    if (name.back() == '/') continue;  // a folder
    // The first entry stays when names differ only in case, so the member with the lowest index
    // answers for all of them.
    book->folded_.emplace(Folded(name.substr(book->root_.size())), index);
  }
  return book;
}

std::optional<zip_uint64_t> ZipBook::Find(std::string_view name) const {
  const std::optional<std::string> relative = ArchiveName(name);
  if (!relative || relative->empty()) return std::nullopt;
  // The name as written wins; otherwise any case will do.
  const zip_int64_t exact = zip_name_locate(archive_.get(), (root_ + *relative).c_str(), 0);
  if (exact >= 0 && relative->back() != '/') return static_cast<zip_uint64_t>(exact);
  const auto it = folded_.find(Folded(*relative));
  if (it == folded_.end()) return std::nullopt;
  return it->second;
}

std::unique_ptr<ChapterSource> ZipBook::OpenMember(std::string_view name) const {
  const std::optional<zip_uint64_t> index = Find(name);
  if (!index) return nullptr;
  return quire::OpenMember(archive_, path_, *index);
}

bool ZipBook::OpenText(std::string_view name, TextFile& file) const {
  std::unique_ptr<ChapterSource> member = OpenMember(name);
  if (!member) {
    // Closing keeps a text opened earlier from being taken for the one that was not found.
    file.Close();
    return false;
  }
  file.Open(std::move(member), path_);
  return true;
}

bool ZipBook::WithFilesOnDisk(const std::function<void()>& run) const {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quire-book-XXXXXX";
  // mkdtemp writes the final name over the X's in place, so the string must be writable and is the
  // real path from here on.
  if (!::mkdtemp(folder.data())) return false;
  // Whatever happens in the run, the folder goes and the current directory
  // comes back.
  struct Cleanup {
    const std::string& folder;
    int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Leaves the folder before removing it. The starting directory is held as a descriptor, so no
    // path has to be looked up again to return there.
    ~Cleanup() {
      if (here >= 0) {
        if (::fchdir(here) != 0) {
          // Nothing more to do: the folder is still removed below.
        }
        ::close(here);
      }
      RemoveTree(folder);
    }
  } cleanup{folder};
  // A false result means that run was never called: even one member that failed to unpack is
  // enough to stop here.
  if (cleanup.here < 0 || !UnpackTo(folder) || ::chdir(folder.c_str()) != 0) return false;
  run();
  return true;
}

bool ZipBook::UnpackTo(const std::string& dir) const {
  bool complete = true;
  std::vector<char> buffer(64 * 1024);
  for (const auto& [folded, index] : folded_) {
    const char* stored = zip_get_name(archive_.get(), index, 0);
    // Skipping root_.size() characters stays inside the name because Open mapped only names that
    // start with root_ and are longer than it.
    const std::optional<std::string> relative = stored ? ArchiveName(stored + root_.size()) : std::nullopt;
    if (!relative || relative->empty()) continue;
    if (!MakeFolders(dir, *relative)) {
      complete = false;
      continue;
    }
    std::unique_ptr<ChapterSource> member = quire::OpenMember(archive_, path_, index);
    const std::string target = dir + "/" + *relative;
    // O_EXCL means an existing file is never overwritten. Two members that come to one path, such
    // as "A/B.TXT" and "A\B.TXT", make the second fail and the result false.
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, OwnerMode(archive_.get(), index));
    if (!member || fd < 0) {
      if (fd >= 0) ::close(fd);
      complete = false;
      continue;
    }
    try {
      uint64_t offset = 0;
      size_t got;
      while ((got = member->ReadAt(offset, buffer.data(), buffer.size())) > 0) {
        offset += got;
        if (!WriteAll(fd, buffer.data(), got)) {
          complete = false;
          break;
        }
      }
    } catch (const UnreadableText&) {
      // A damaged member leaves what was written so far and marks the result incomplete; the
      // remaining members are still unpacked.
      complete = false;
    }
    // Closing can report a write error that came late, so its result counts too.
    if (::close(fd) != 0) complete = false;
  }
  return complete;
}

}  // namespace quire
