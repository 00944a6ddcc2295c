#include "viewer/window_index.h"

#include <sys/stat.h>

#include <limits>

#include "text/text_file.h"
#include "viewer/checkpoint_index.h"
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

// 4,096 starts: 64 KiB at most. On a chapter of 4 GB a kept start is then
// about 2 MB at most before the line a slide back needs.
constexpr size_t KeptStarts = 4096;

FileStamp indexed_file;  // the file the offsets belong to
CheckpointIndex window_starts(SlideLines, KeptStarts);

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

// The text's size now: the size of the file at the path when the chapter is
// that whole file, else what its source says (a member of an archive holds
// more or fewer bytes than the archive).
uint64_t TextSizeNow(const FileStamp& now) {
  const ChapterSource* source = ChapterFile.source();
  return source && !source->IsWholeFile() ? source->SizeNow() : now.size;
}

}  // namespace

bool IndexRewound() {
  const FileStamp now = StampNow();
  const bool kept = now.Unchanged(indexed_file);
  if (!kept) window_starts.Clear();
  indexed_file = now;
  return kept;
}

void IndexRecord(int64_t line, uint64_t offset) {
  if (indexed_file.valid) window_starts.Record(line, offset);
}

bool IndexNearest(int64_t line, int64_t& start_line, uint64_t& offset) {
  if (!window_starts.Nearest(line, start_line, offset)) return false;
  return StampNow().Unchanged(indexed_file);
}

void IndexClear() {
  window_starts.Clear();
  indexed_file = FileStamp();
}

bool ChapterEndsBefore(uint64_t offset) {
  const FileStamp now = StampNow();
  return now.valid && TextSizeNow(now) < offset;
}

uint64_t ChapterReadLimit() {
  const FileStamp now = StampNow();
  if (!now.SameFile(indexed_file)) return std::numeric_limits<uint64_t>::max();
  return TextSizeNow(now);
}

}  // namespace quire
