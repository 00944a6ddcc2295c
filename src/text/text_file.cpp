#include "text/text_file.h"

#include "text/byte_scan.h"
#include "text/line_rule.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace quire {

TextFile ChapterFile;

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of directory dir ("" for the current one) whose name is piece,
// exactly or else without regard to case; empty when there is none.
std::string FindEntry(const std::string& dir, std::string_view piece) {
  std::string exact = Join(dir, piece);
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(e->d_name, piece)) {
      found = Join(dir, e->d_name);
      break;
    }
  }
  ::closedir(d);
  return found;
}

// Whether bytes of a line follow the last line end of the `length` bytes
// at `span`, which hold `found` CRs.
bool LineUnderWay(const char* span, size_t length, uint64_t found) {
  size_t last = length;  // the span's last CR, found from the end
  if (found > 0) {
    while (span[last - 1] != LineEndByte) --last;
    --last;
  }
  if (last == length) return true;
  size_t rest = length - last - 1;
  if (rest > 0 && span[last + 1] == LineEndFollower) --rest;
  return rest > 0;
}

}  // namespace

std::string ResolveBookPath(std::string_view name, const std::string& base_dir) {
  if (name.empty()) return {};
  std::string path = base_dir;
  if (name[0] == '\\' || name[0] == '/') path = "/";
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view piece = name.substr(start, end - start);
    if (!piece.empty()) {
      path = FindEntry(path, piece);
      if (path.empty()) return {};
    }
    start = end + 1;
  }
  return path;
}

bool TextFile::Open(std::string_view name) {
  Close();
  std::string path = ResolveBookPath(name);
  if (path.empty()) return false;
  std::unique_ptr<ChapterSource> source = FileRangeSource::Open(path);
  if (!source) return false;
  Open(std::move(source), std::move(path));
  return true;
}

void TextFile::Open(std::unique_ptr<ChapterSource> source, std::string path) {
  Close();
  source_ = std::move(source);
  path_ = std::move(path);
  encoding_ = TextEncoding::Cp437;
}

bool TextFile::OpenCopyOf(const TextFile& other) {
  std::unique_ptr<ChapterSource> copy = other.source_ ? other.source_->Reopened() : nullptr;
  if (!copy) return false;
  Open(std::move(copy), other.path_);
  encoding_ = other.encoding_;
  return true;
}

void TextFile::Close() {
  source_.reset();
  ended_ = false;
  buffer_pos_ = buffer_end_ = 0;
  file_offset_ = 0;
}

void TextFile::Rewind() {
  if (!source_) return;
  if (std::unique_ptr<ChapterSource> fresh = source_->Reopened()) source_ = std::move(fresh);
  // The file may have changed: nothing read before counts.
  buffer_pos_ = buffer_end_ = 0;
  Seek(0);
}

void TextFile::Seek(uint64_t offset) {
  ended_ = false;
  // A place still in the read buffer needs no new read.
  const uint64_t buffer_start = file_offset_ - buffer_end_;
  if (buffer_end_ > 0 && offset >= buffer_start && offset <= file_offset_) {
    buffer_pos_ = static_cast<size_t>(offset - buffer_start);
    return;
  }
  buffer_pos_ = buffer_end_ = 0;
  file_offset_ = offset;
}

bool TextFile::Fill() {
  if (buffer_pos_ < buffer_end_) return true;
  if (!source_) return false;
  const size_t n = source_->ReadAt(file_offset_, buffer_.data(), buffer_.size());
  if (n == 0) return false;
  buffer_pos_ = 0;
  buffer_end_ = n;
  file_offset_ += n;
  return true;
}

bool TextFile::AtEnd() {
  if (ended_) return true;
  if (!Fill()) return true;
  return buffer_[buffer_pos_] == TextEndByte;
}

size_t TextFile::TakeText(char* out, size_t max) {
  size_t taken = 0;
  while (taken < max && !ended_ && Fill()) {
    const char* start = buffer_.data() + buffer_pos_;
    const size_t room = std::min(max - taken, buffer_end_ - buffer_pos_);
    LineStop stop;
    const size_t i = LineTextLength(start, room, &stop);
    std::memcpy(out + taken, start, i);
    taken += i;
    buffer_pos_ += i;
    if (i < room) break;  // stopped at a CR or a 26
  }
  return taken;
}

size_t TextFile::TakeShown(char* out, size_t max) {
  // A line starts between characters, and its CR ends any it breaks. Its
  // bytes are decoded a block at a time; what a block shows beyond `max`
  // is dropped with the rest of the line.
  constexpr size_t Block = 64;
  char cells[Block * TextDecoder::MostCellsPerByte + 8];
  TextDecoder decoder(encoding_);
  size_t taken = 0;
  bool line_ends = false;
  while (taken < max && !line_ends && !ended_ && Fill()) {
    const char* start = buffer_.data() + buffer_pos_;
    LineStop stop;
    const size_t n = LineTextLength(start, std::min(Block, buffer_end_ - buffer_pos_), &stop);
    line_ends = stop != LineStop::None;
    const size_t shown = decoder.Decode(start, n, cells);
    buffer_pos_ += n;
    const size_t kept = std::min(shown, max - taken);
    std::memcpy(out + taken, cells, kept);
    taken += kept;
  }
  if (taken < max) taken += decoder.Finish(out + taken);
  return std::min(taken, max);
}

void TextFile::SkipLine() {
  while (!ended_ && Fill()) {
    const char* start = buffer_.data() + buffer_pos_;
    LineStop stop;
    const size_t length = LineTextLength(start, buffer_end_ - buffer_pos_, &stop);
    buffer_pos_ += length;
    if (stop == LineStop::TextEnd) {
      ended_ = true;
      return;
    }
    if (stop == LineStop::None) continue;
    ++buffer_pos_;
    if (Fill() && buffer_[buffer_pos_] == LineEndFollower) ++buffer_pos_;
    return;
  }
}

uint64_t TextFile::SkipLines(uint64_t n, const std::function<void(std::string_view)>& seen) {
  uint64_t skipped = 0;
  bool in_line = false;   // part of a line has been passed over
  bool after_cr = false;  // the last byte passed was a line's CR
  while (skipped < n) {
    if (ended_ || !Fill()) break;
    const char* start = buffer_.data() + buffer_pos_;
    size_t avail = buffer_end_ - buffer_pos_;
    // One LF directly after a CR belongs to that line end.
    if (after_cr) {
      after_cr = false;
      if (*start == LineEndFollower) {
        if (seen) seen(std::string_view(start, 1));
        ++buffer_pos_;
        continue;
      }
    }
    // The text ends at a 26: only the bytes before it count.
    uint64_t found = 0;
    size_t stopped_at = avail;
    const char* cr = FindNthBefore(start, avail, LineEndByte, TextEndByte, n - skipped, found, stopped_at);
    const bool eot = stopped_at < avail;
    avail = stopped_at;
    if (cr) {
      const size_t used = static_cast<size_t>(cr - start) + 1;
      if (seen) seen(std::string_view(start, used));
      buffer_pos_ += used;
      skipped = n;
      if (Fill() && buffer_[buffer_pos_] == LineEndFollower) {
        if (seen) seen(std::string_view(buffer_.data() + buffer_pos_, 1));
        ++buffer_pos_;
      }
      return skipped;
    }
    if (seen && avail > 0) seen(std::string_view(start, avail));
    skipped += found;
    if (avail > 0) {
      in_line = LineUnderWay(start, avail, found);
      after_cr = start[avail - 1] == LineEndByte;
    }
    buffer_pos_ += avail;
    if (eot) {
      ended_ = true;
      break;
    }
  }
  // A last line without a CR is a line too.
  if (skipped < n && in_line) ++skipped;
  return skipped;
}

}  // namespace quire
