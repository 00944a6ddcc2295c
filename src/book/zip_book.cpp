#include "book/zip_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "book/config_file.h"
#include "book/member_reader.h"
#include "system/file_tree.h"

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

// Sizes from an archive may be anything: their sum stops at the largest.
uint64_t SaturatingSum(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The length of the longest piece between slashes.
size_t LongestPiece(std::string_view name) {
  size_t longest = 0;
  for (size_t start = 0; start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  return longest;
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

// An archive's member by the name a book would give it.
struct Named {
  std::string name;
  std::string folded;
  zip_uint64_t index;
  bool folder;
};

// The members a book may hold, and what tells where its BOOK.CFG is.
struct Listing {
  std::vector<Named> names;
  std::set<std::string> tops;  // the first pieces of the names (two at most once one is a folder's)
  bool at_root = false;        // a BOOK.CFG is at the archive's root
};

// Every member by the name a book would give it: backslashes read as
// slashes and a leading slash dropped, as other readers of such archives
// do. A name with a ".." piece would leave the book, and is never taken.
Listing ListMembers(zip_t* raw) {
  Listing listing;
  const zip_int64_t count = zip_get_num_entries(raw, 0);
  listing.names.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* n = zip_get_name(raw, static_cast<zip_uint64_t>(i), 0);
    if (!n || !*n) continue;
    std::optional<std::string> name = ArchiveName(n);
    if (!name || name->empty()) continue;
    std::string folded = Folded(*name);
    if (folded.rfind("__macosx/", 0) == 0 || folded == "__macosx") continue;  // an archiver's side files
    const char last = n[std::strlen(n) - 1];
    const bool folder = last == '/' || last == '\\';
    const size_t slash = folded.find('/');
    if (slash != std::string::npos) {
      if (listing.tops.size() < 2) listing.tops.insert(folded.substr(0, slash + 1));  // two tell there is no one top
    } else {
      listing.tops.insert(folder ? folded + "/" : folded);
    }
    if (folded == BookConfigName && !folder) listing.at_root = true;
    listing.names.push_back({std::move(*name), std::move(folded), static_cast<zip_uint64_t>(i), folder});
  }
  return listing;
}

// "" or "Top/": the book's folder in the archive.
std::string BookFolder(const Listing& listing) {
  std::string root;
  if (!listing.at_root && listing.tops.size() == 1 && listing.tops.begin()->back() == '/') {
    // The book may sit in the one folder that holds everything.
    const std::string top = *listing.tops.begin();
    for (const Named& n : listing.names) {
      if (!n.folder && n.folded == top + std::string(BookConfigName)) root = n.name.substr(0, top.size());
    }
  }
  return root;
}

// Why a member cannot have its place in the book's tree, or "": the folders
// and files (folded names) placed so far claim theirs.
std::string WhyNoPlace(std::string_view relative, std::string_view folded, bool folder,
                       const std::set<std::string, std::less<>>& folders,
                       const std::unordered_map<std::string, size_t>& files) {
  if (LongestPiece(relative) > NAME_MAX) return "a piece of its name is longer than a file's name may be";
  for (size_t slash = folded.find('/'); slash != std::string::npos; slash = folded.find('/', slash + 1)) {
    // A place known for a folder is none of a file's.
    const std::string_view above = folded.substr(0, slash);
    if (!folders.count(above) && files.count(std::string(above))) {
      return std::string(relative.substr(0, slash)) + " is a file of the archive";
    }
  }
  if (folder ? files.count(std::string(folded)) : folders.count(folded)) {
    return folder ? "a file of the archive has its name" : "a folder of the archive has its name";
  }
  return "";
}

// The folders that hold a member placed.
void AddFoldersAbove(std::string_view folded, std::set<std::string, std::less<>>& folders) {
  for (size_t slash = folded.find('/'); slash != std::string::npos; slash = folded.find('/', slash + 1)) {
    if (!folders.count(folded.substr(0, slash))) folders.emplace(folded.substr(0, slash));
  }
}

}  // namespace

std::optional<std::string> ArchiveName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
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

CopyLimits CopyLimitsIn(const std::string& dir) {
  CopyLimits limits;
  struct statvfs fs;
  if (::statvfs(dir.c_str(), &fs) == 0 && uint64_t{fs.f_bavail} * fs.f_frsize < limits.most_bytes) {
    limits.most_bytes = uint64_t{fs.f_bavail} * fs.f_frsize;
    limits.free_in = dir;
  }
  return limits;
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

  const Listing listing = ListMembers(raw);
  const std::string root = BookFolder(listing);
  // A file and a folder cannot share a place on disk: the first member to
  // claim a place keeps it. Places are told apart without regard to case,
  // as the book's names find them.
  // The files are the keys of folded_.
  std::set<std::string, std::less<>> folders;
  book->members_.reserve(listing.names.size());
  book->exact_.reserve(listing.names.size());
  book->folded_.reserve(listing.names.size());
  for (const Named& n : listing.names) {
    if (n.name.size() <= root.size() || n.name.compare(0, root.size(), root) != 0) continue;
    const std::string_view relative = std::string_view(n.name).substr(root.size());
    const std::string_view folded = std::string_view(n.folded).substr(root.size());
    const std::string why = WhyNoPlace(relative, folded, n.folder, folders, book->folded_);
    if (!why.empty()) {
      book->skipped_.push_back({zip_get_name(raw, n.index, 0), why});
      continue;
    }
    AddFoldersAbove(folded, folders);
    if (n.folder) {
      folders.emplace(folded);
      continue;
    }
    // The same name again in another case is found by its own spelling;
    // the first is the one copied.
    book->exact_.emplace(std::string(relative), book->members_.size());
    book->folded_.emplace(std::string(folded), book->members_.size());
    book->members_.push_back({std::string(relative), n.index});
  }
  return book;
}

std::optional<ZipBook::Member> ZipBook::Lookup(std::string_view name, bool* exact) const {
  const std::optional<std::string> relative = ArchiveName(name);
  if (!relative || relative->empty()) return std::nullopt;
  // The name as written wins; otherwise any case will do.
  const auto spelled = exact_.find(*relative);
  if (exact) *exact = spelled != exact_.end();
  if (spelled != exact_.end()) return members_[spelled->second];
  const auto folded = folded_.find(Folded(*relative));
  if (folded == folded_.end()) return std::nullopt;
  return members_[folded->second];
}

std::optional<zip_uint64_t> ZipBook::Find(std::string_view name) const {
  const std::optional<Member> member = Lookup(name);
  if (!member) return std::nullopt;
  return member->index;
}

mode_t ZipBook::OwnerMode(zip_uint64_t index) const {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive_.get(), index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX) {
    return static_cast<mode_t>(((attributes >> 16) & 0700) | 0600);
  }
  return 0600;
}

std::optional<std::string> ZipBook::CopyRefusal(const CopyLimits& limits) const {
  uint64_t bytes = 0, compressed = 0;
  for (const auto& [folded, i] : folded_) {
    const Member& m = members_[i];
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.get(), m.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_COMP_SIZE)) {
      return "the archive does not say how large " + m.name + " is";
    }
    bytes = SaturatingSum(bytes, st.size);
    compressed = SaturatingSum(compressed, st.comp_size);
  }
  const auto mib = [](uint64_t n) { return std::to_string((n >> 20) + ((n & 0xfffff) != 0)) + " MiB"; };
  if (bytes > limits.most_bytes) {
    return "the book's files would take " + mib(bytes) + ", more than the " + mib(limits.most_bytes) +
           (limits.free_in.empty() ? " a copy for its programs may take" : " free in " + limits.free_in);
  }
  // Deflate alone packs a run of one byte about 1,030 to 1, so a small file
  // of blanks or padding may well be packed that tightly: the ratio is held
  // against the book only when it is large as well.
  if (bytes > limits.ratio_from && bytes / limits.most_ratio > compressed) {
    return "the book's files would inflate from " + std::to_string(compressed) + " bytes to " + mib(bytes) +
           ", more than " + std::to_string(limits.most_ratio) + " to 1";
  }
  return std::nullopt;
}

std::unique_ptr<ChapterSource> ZipBook::OpenMember(std::string_view name) const {
  const std::optional<zip_uint64_t> index = Find(name);
  if (!index) return nullptr;
  return OpenMemberAtIndex(archive_, path_, *index);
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

bool ZipBook::WithFilesOnDisk(const std::function<void()>& run, const CopyMeter& meter) const {
  const std::string tmp = TemporaryFolder();
  if (CopyRefusal(CopyLimitsIn(tmp))) return false;
  // Named after this process, so that a copy a killed reader left is
  // known for one and removed when the next reader starts.
  std::string folder = tmp + "/" + OwnedTemplate(BookCopyPrefix);
  if (!::mkdtemp(folder.data())) return false;
  // Whatever happens in the run, the folder goes and the current directory
  // comes back.
  struct Cleanup {
    const std::string& folder;
    int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  if (cleanup.here < 0 || !UnpackTo(folder, meter) || ::chdir(folder.c_str()) != 0) return false;
  run();
  return true;
}

bool ZipBook::UnpackTo(const std::string& dir, const CopyMeter& meter) const {
  // What the archive says of each member's length bounds what is written
  // of it: a member that inflates to more is a lie, and its copy stops.
  std::vector<uint64_t> declared(members_.size());
  uint64_t total = 0;
  for (const auto& [folded, i] : folded_) {
    zip_stat_t st;
    zip_stat_init(&st);
    const bool known = zip_stat_index(archive_.get(), members_[i].index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
    declared[i] = known ? st.size : 0;
    total = SaturatingSum(total, declared[i]);
  }
  bool complete = true;
  uint64_t copied = 0;
  std::vector<char> buffer(64 * 1024);
  for (const auto& [folded, i] : folded_) {
    const Member& m = members_[i];
    if (!MakeFolders(dir, m.name)) {
      complete = false;
      continue;
    }
    std::unique_ptr<ChapterSource> member = OpenMemberAtIndex(archive_, path_, m.index);
    const std::string target = dir + "/" + m.name;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, OwnerMode(m.index));
    if (!member || fd < 0) {
      if (fd >= 0) ::close(fd);
      complete = false;
      continue;
    }
    try {
      const uint64_t length = declared[i];
      uint64_t offset = 0;
      size_t got;
      // One byte more than declared is asked for, to catch a longer member.
      while ((got = member->ReadAt(
                  offset, buffer.data(),
                  length - offset < buffer.size() ? static_cast<size_t>(length - offset + 1) : buffer.size())) > 0) {
        if (offset + got > length || !WriteAll(fd, buffer.data(), got)) {
          complete = false;
          break;
        }
        offset += got;
        copied += got;
        if (meter) meter(copied, total);
      }
    } catch (const UnreadableText&) {
      complete = false;
    }
    if (::close(fd) != 0) complete = false;
  }
  return complete;
}

}  // namespace quire
