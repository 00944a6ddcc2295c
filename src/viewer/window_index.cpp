#include "viewer/window_index.h"

#include <sys/stat.h>

#include <limits>
#include <vector>

#include "console/text_file.h"
#include "viewer/line_window.h"

namespace quire {

namespace {

// Who the file at the chapter's path is, and how it looked.
struct FileStamp {
  bool valid = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_ns = 0;

  bool SameFile(const FileStamp& other) const {
    return valid && other.valid && device == other.device && inode == other.inode;
  }
  bool Unchanged(const FileStamp& other) const {
    return SameFile(other) && size == other.size && mtime_ns == other.mtime_ns;
  }
};

constexpr uint64_t Unknown = std::numeric_limits<uint64_t>::max();

FileStamp indexed_file;                // the file the offsets belong to
std::vector<uint64_t> window_starts;   // [k]: offset of file line 300k + 1, or Unknown

FileStamp StampNow() {
  FileStamp stamp;
  struct stat st;
  if (ChapterFile.path().empty() || ::stat(ChapterFile.path().c_str(), &st) != 0) return stamp;
  stamp.valid = true;
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

// The index of a window start, or -1 for any other line.
int StartNumber(int line) {
  if (line < 1 || (line - 1) % SlideLines != 0) return -1;
  return (line - 1) / SlideLines;
}

}  // namespace

bool IndexRewound() {
  const FileStamp now = StampNow();
  const bool kept = now.Unchanged(indexed_file);
  if (!kept) window_starts.clear();
  indexed_file = now;
  return kept;
}

void IndexRecord(int line, uint64_t offset) {
  const int k = StartNumber(line);
  if (k < 0 || !indexed_file.valid) return;
  if (window_starts.size() <= static_cast<size_t>(k)) window_starts.resize(k + 1, Unknown);
  window_starts[k] = offset;
}

bool IndexLookup(int line, uint64_t& offset) {
  const int k = StartNumber(line);
  if (k < 0 || static_cast<size_t>(k) >= window_starts.size()) return false;
  if (window_starts[k] == Unknown) return false;
  if (!StampNow().Unchanged(indexed_file)) return false;
  offset = window_starts[k];
  return true;
}

void IndexClear() {
  window_starts.clear();
  window_starts.shrink_to_fit();
  indexed_file = FileStamp();
}

bool ChapterEndsBefore(uint64_t offset) {
  const FileStamp now = StampNow();
  return now.valid && now.size < offset;
}

uint64_t ChapterReadLimit() {
  const FileStamp now = StampNow();
  if (!now.SameFile(indexed_file)) return std::numeric_limits<uint64_t>::max();
  return now.size;
}

}  // namespace quire
