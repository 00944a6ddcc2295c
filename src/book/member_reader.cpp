#include "book/member_reader.h"

#include <signal.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "book/crc32.h"
#include "book/zip_layout.h"

namespace quire {

namespace {

constexpr size_t ChunkBytes = 64 * 1024;
constexpr size_t WindowBytes = 32 * 1024;  // deflate's whole history

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The running checksum of a member's bytes from the first on. Bytes read
// again after a jump back are not counted twice; reaching the end with the
// whole member counted compares length and checksum with the archive's.
class MemberCheck {
 public:
  MemberCheck(uint64_t size, uint32_t crc) : size_(size), expected_crc_(crc) {}

  // Bytes [offset, offset + n) have just been produced.
  void Saw(uint64_t offset, const char* bytes, size_t n) {
    if (offset > checked_ || offset + n <= checked_) return;
    const size_t skip = static_cast<size_t>(checked_ - offset);
    crc_ = Crc32(crc_, bytes + skip, n - skip);
    checked_ = offset + n;
    if (checked_ > size_) throw UnreadableText("member longer than recorded");
  }
  // The member's data ended after `length` bytes.
  void Ended(uint64_t length) const {
    if (length != size_) throw UnreadableText("member shorter than recorded");
    if (checked_ == size_ && crc_ != expected_crc_) throw UnreadableText("member checksum mismatch");
  }
  uint64_t checked() const { return checked_; }

 private:
  uint64_t size_;
  uint32_t expected_crc_;
  uint64_t checked_ = 0;
  uint32_t crc_ = 0;
};

// The place of a member in its archive and what the archive says of it.
struct MemberInfo {
  std::shared_ptr<zip_t> archive;
  zip_uint64_t index = 0;
  uint64_t size = 0;
  uint64_t compressed = 0;
  uint32_t crc = 0;
};

// A reader with a read position of its own, offered as reads at offsets.
class PositionedSource : public ChapterSource {
 public:
  size_t ReadAt(uint64_t offset, char* into, size_t size) override {
    Seek(offset);
    size_t done = 0;
    while (done < size) {
      const size_t got = Read(into + done, size - done);
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 protected:
  // Up to n bytes from the read position; 0 only at the end.
  virtual size_t Read(char* out, size_t n) = 0;
  // Moves the read position; past the end means the end.
  virtual void Seek(uint64_t offset) = 0;
};

// Opens the member's bytes as stored in the archive (compressed, if so),
// which libzip lets us seek in.
ZipFile OpenRaw(zip_t* archive, zip_uint64_t index) {
  return ZipFile(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
}

void SeekRaw(zip_file_t* file, uint64_t offset) {
  if (zip_fseek(file, static_cast<zip_int64_t>(offset), SEEK_SET) != 0) {
    throw UnreadableText("cannot seek in the archive");
  }
}

size_t ReadRaw(zip_file_t* file, void* out, size_t n) {
  const zip_int64_t got = zip_fread(file, out, n);
  if (got < 0) throw UnreadableText("cannot read the archive");
  return static_cast<size_t>(got);
}

// A stored member: its bytes as they lie in the archive.
class StoredMember final : public PositionedSource {
 public:
  StoredMember(MemberInfo info, std::shared_ptr<MemberCheck> check)
      : info_(std::move(info)),
        raw_(OpenRaw(info_.archive.get(), info_.index)),
        size_(info_.size),
        check_(std::move(check)) {
    if (!raw_) throw UnreadableText("cannot open the member");
  }

  std::unique_ptr<ChapterSource> Reopened() const override {
    try {
      return std::make_unique<StoredMember>(info_, check_);
    } catch (const UnreadableText&) {
      return nullptr;
    }
  }
  uint64_t SizeNow() const override { return size_; }

 private:
  size_t Read(char* out, size_t n) override {
    if (position_ >= size_) return 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, size_ - position_));
    const size_t got = ReadRaw(raw_.get(), out, want);
    if (got == 0) check_->Ended(position_);  // the archive ends inside the member
    check_->Saw(position_, out, got);
    position_ += got;
    if (position_ == size_) check_->Ended(size_);
    return got;
  }

  void Seek(uint64_t offset) override {
    offset = std::min(offset, size_);
    // Bytes jumped over forward are read once, so the checksum still covers
    // the whole member when its end is reached.
    if (offset > check_->checked()) {
      SeekTo(check_->checked());
      std::vector<char> scratch(ChunkBytes);
      while (position_ < offset)
        Read(scratch.data(), static_cast<size_t>(std::min<uint64_t>(ChunkBytes, offset - position_)));
      return;
    }
    SeekTo(offset);
  }

  void SeekTo(uint64_t offset) {
    if (offset == position_) return;
    SeekRaw(raw_.get(), offset);
    position_ = offset;
  }

  MemberInfo info_;  // its archive outlives raw_
  ZipFile raw_;
  uint64_t size_;
  uint64_t position_ = 0;
  std::shared_ptr<MemberCheck> check_;  // shared by every reader of the member
};

// The checksum of a member read in pieces, in any order and from several
// threads at once: each reader sums the bytes it read and offers the sum,
// and the sums of adjacent pieces are joined; a piece that overlaps one
// counted already is left out, so no byte is counted twice. Whatever is
// still missing when the end is reached is held for the final check, so
// that no reader's piece can overlap it either, and read and summed then,
// in parallel chunks.
class PieceCheck {
 public:
  PieceCheck(uint64_t size, uint32_t crc) : size_(size), expected_crc_(crc) {}

  // Bytes [offset, offset + n) were read and sum to `crc`: counted when
  // none of them is counted or held yet, joined to the piece they follow
  // or precede. Bytes read again (going back, say), or held by the final
  // check, are left to what counts them already. One lock a read, and in
  // the common case of a reader going on where it left off, nothing to
  // allocate.
  void Offer(uint64_t offset, uint64_t n, uLong crc) {
    if (n == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto next = spans_.lower_bound(offset);
    if (!Free(next, offset, n)) return;
    if (next != spans_.begin()) {
      if (const auto before = std::prev(next); before->second.summed && before->second.end == offset) {
        before->second.crc = crc32_combine(before->second.crc, crc, static_cast<z_off_t>(n));
        before->second.end = offset + n;
        JoinNext(before);
        return;
      }
    }
    const auto at = spans_.emplace_hint(next, offset, Span{offset + n, crc, true});
    JoinNext(at);
  }

  // The bytes held from `offset` on sum to `crc`.
  void Saw(uint64_t offset, uLong crc) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto at = spans_.find(offset);
    at->second.crc = crc;
    at->second.summed = true;
    JoinNext(at);
    if (at != spans_.begin()) JoinNext(std::prev(at));
  }

  // Sums what no reader has yet, reading it from `source`, and throws unless
  // the whole member matches the archive's checksum.
  void Verify(ChapterSource& source) {
    std::vector<std::pair<uint64_t, uint64_t>> chunks;  // [begin, end), held
    {
      std::lock_guard<std::mutex> lock(mutex_);
      uint64_t at = 0;
      auto add = [&](uint64_t begin, uint64_t end) {
        for (; begin < end; begin += VerifyChunkBytes)
          chunks.emplace_back(begin, std::min(end, begin + VerifyChunkBytes));
      };
      for (const auto& [begin, span] : spans_) {
        add(at, begin);
        at = span.end;
      }
      add(at, size_);
      for (const auto& [begin, end] : chunks) Hold(begin, end - begin);
    }
    SumInParallel(source, chunks);
    std::lock_guard<std::mutex> lock(mutex_);
    if (spans_.size() != 1 || spans_.begin()->first != 0 || spans_.begin()->second.end != size_) {
      throw UnreadableText("member shorter than recorded");
    }
    if (spans_.begin()->second.crc != expected_crc_) throw UnreadableText("member checksum mismatch");
  }

 private:
  static constexpr uint64_t VerifyChunkBytes = uint64_t{4} << 20;
  static constexpr unsigned MostVerifyThreads = 4;

  struct Span {
    uint64_t end;
    uLong crc;
    bool summed;  // else held by the final check, which sums it
  };
  using Spans = std::map<uint64_t, Span>;

  static z_off_t Length(Spans::const_iterator span) { return static_cast<z_off_t>(span->second.end - span->first); }

  // No span overlaps [offset, offset + n); `next` is the first span at or
  // after `offset`. Under the lock.
  bool Free(Spans::const_iterator next, uint64_t offset, uint64_t n) const {
    if (next != spans_.end() && next->first < offset + n) return false;
    return next == spans_.begin() || std::prev(next)->second.end <= offset;
  }

  // Holds [offset, offset + n), free, for the final check to sum. Under the
  // lock.
  void Hold(uint64_t offset, uint64_t n) {
    const auto next = spans_.lower_bound(offset);
    if (Free(next, offset, n)) spans_.emplace_hint(next, offset, Span{offset + n, 0, false});
  }

  // Joins the span after `at` to it when both are summed and they meet.
  // Under the lock.
  void JoinNext(Spans::iterator at) {
    const auto next = std::next(at);
    if (!at->second.summed || next == spans_.end() || !next->second.summed || next->first != at->second.end) return;
    at->second.crc = crc32_combine(at->second.crc, next->second.crc, Length(next));
    at->second.end = next->second.end;
    spans_.erase(next);
  }

  // The held bytes from `begin` on could not be read whole.
  void GiveUp(uint64_t begin) {
    std::lock_guard<std::mutex> lock(mutex_);
    spans_.erase(begin);
  }

  void SumChunk(ChapterSource& source, uint64_t begin, uint64_t end, std::vector<char>& buffer) {
    uint32_t crc = 0;
    for (uint64_t at = begin; at < end;) {
      const size_t got =
          source.ReadAt(at, buffer.data(), static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at)));
      if (got == 0) break;  // the archive ends inside the member: the span stays short
      crc = Crc32(crc, buffer.data(), got);
      at += got;
      if (at == end) return Saw(begin, crc);
    }
    GiveUp(begin);
  }

  void SumInParallel(ChapterSource& source, const std::vector<std::pair<uint64_t, uint64_t>>& chunks) {
    if (chunks.empty()) return;
    std::atomic<size_t> next{0};
    auto work = [&] {
      std::vector<char> buffer(ChunkBytes);
      for (size_t i; (i = next++) < chunks.size();) SumChunk(source, chunks[i].first, chunks[i].second, buffer);
    };
    const unsigned helpers = std::min<unsigned>({std::max(std::thread::hardware_concurrency(), 1u) - 1,
                                                 MostVerifyThreads - 1, static_cast<unsigned>(chunks.size() - 1)});
    std::vector<std::thread> threads;
    // The helpers take no signals: the program's handlers run on its own
    // thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      for (unsigned i = 0; i < helpers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer helpers: the caller's thread sums the rest.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    work();
    for (std::thread& t : threads) t.join();
  }

  uint64_t size_;
  uint32_t expected_crc_;
  std::mutex mutex_;
  Spans spans_;  // begin -> piece summed, or held by the final check
};

// A stored member read straight from its byte range of the archive file:
// reads at any offset from any thread, as a plain file's. Each read sums
// its bytes; the thread that opened the member gets the verdict when a read
// of its reaches the member's end, so that a damaged member is refused
// there and never shown short. Other threads (a scan's helpers) only ever
// see the bytes: the scan ends with the opening thread reading the end.
class StoredRange final : public ChapterSource {
 public:
  StoredRange(MemberInfo info, std::string archive_path, uint64_t data_offset, std::shared_ptr<PieceCheck> check)
      : info_(std::move(info)),
        archive_path_(std::move(archive_path)),
        data_offset_(data_offset),
        bytes_(FileRangeSource::Open(archive_path_, data_offset, info_.size)),
        check_(std::move(check)) {
    if (!bytes_) throw UnreadableText("cannot open the archive");
  }

  size_t ReadAt(uint64_t offset, char* into, size_t size) override {
    const size_t got = bytes_->ReadAt(offset, into, size);
    check_->Offer(offset, got, Crc32(0, into, got));
    if (std::this_thread::get_id() != owner_ || offset >= info_.size) return got;
    const uint64_t end = offset + got;
    if (got < size && end < info_.size) throw UnreadableText("member shorter than recorded");
    if (end == info_.size) check_->Verify(*bytes_);
    return got;
  }
  bool ConcurrentReads() const override { return true; }
  std::unique_ptr<ChapterSource> Reopened() const override {
    try {
      return std::make_unique<StoredRange>(info_, archive_path_, data_offset_, check_);
    } catch (const UnreadableText&) {
      return nullptr;
    }
  }
  uint64_t SizeNow() const override { return info_.size; }

 private:
  MemberInfo info_;
  std::string archive_path_;
  uint64_t data_offset_;
  std::unique_ptr<FileRangeSource> bytes_;
  std::shared_ptr<PieceCheck> check_;  // shared by every reader of the member
  std::thread::id owner_ = std::this_thread::get_id();
};

// The stored member as a range of the archive file, when its place there is
// known and its first bytes there are the library's too.
std::unique_ptr<ChapterSource> OpenStoredRange(const MemberInfo& info, const std::string& archive_path) {
  const char* name = zip_get_name(info.archive.get(), info.index, ZIP_FL_ENC_RAW);
  if (!name || archive_path.empty()) return nullptr;
  const std::optional<uint64_t> data = MemberDataOffset(archive_path, info.index, name);
  if (!data) return nullptr;
  // The first bytes there must be the library's: otherwise the records
  // were misread, and the library reads the member instead.
  const ZipFile raw = OpenRaw(info.archive.get(), info.index);
  const std::unique_ptr<FileRangeSource> file = FileRangeSource::Open(archive_path, *data, info.size);
  if (!raw || !file) return nullptr;
  const size_t probe = static_cast<size_t>(std::min<uint64_t>(info.size, 4096));
  std::vector<char> ours(probe), theirs(probe);
  size_t got = 0;
  while (got < probe) {
    const size_t n = ReadRaw(raw.get(), theirs.data() + got, probe - got);
    if (n == 0) return nullptr;
    got += n;
  }
  if (file->ReadAt(0, ours.data(), probe) != probe || ours != theirs) return nullptr;
  return std::make_unique<StoredRange>(info, archive_path, *data, std::make_shared<PieceCheck>(info.size, info.crc));
}

// A deflated member, inflated as it is read. At block boundaries about
// every `spacing_` bytes of output it keeps a checkpoint: where in the
// compressed stream the block starts, its leftover bits, and the 32 KiB of
// history the next blocks refer to. Going back restarts from the nearest
// checkpoint before the target.
struct Checkpoint {
  uint64_t out = 0;  // output offset
  uint64_t in = 0;   // compressed offset of the first whole byte
  int bits = 0;      // bits of the byte before `in` that still belong to the stream
  std::vector<Bytef> window;
};

// What every reader of one deflated member shares: its checksum so far and
// its checkpoints, so that a reader opened again starts where others got.
struct InflateState {
  InflateState(uint64_t size, uint32_t crc) : check(size, crc) {}
  MemberCheck check;
  uint64_t spacing = FirstCheckpointSpacing;
  std::vector<Checkpoint> checkpoints;
};

class DeflatedMember final : public PositionedSource {
 public:
  DeflatedMember(MemberInfo info, std::shared_ptr<InflateState> state)
      : info_(std::move(info)),
        raw_(OpenRaw(info_.archive.get(), info_.index)),
        size_(info_.size),
        compressed_(info_.compressed),
        state_(std::move(state)) {
    if (!raw_) throw UnreadableText("cannot open the member");
    std::memset(&z_, 0, sizeof z_);
    if (inflateInit2(&z_, -15) != Z_OK) throw UnreadableText("cannot start inflating");
  }
  ~DeflatedMember() override { inflateEnd(&z_); }
  DeflatedMember(const DeflatedMember&) = delete;
  DeflatedMember& operator=(const DeflatedMember&) = delete;

  std::unique_ptr<ChapterSource> Reopened() const override {
    try {
      return std::make_unique<DeflatedMember>(info_, state_);
    } catch (const UnreadableText&) {
      return nullptr;
    }
  }
  uint64_t SizeNow() const override { return size_; }

 private:
  size_t Read(char* out, size_t n) override {
    if (ended_) return 0;
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    const uInt asked = z_.avail_out;
    while (z_.avail_out > 0 && !ended_) {
      // Inflate may still end the stream from the bits it holds when all
      // the compressed bytes have been taken.
      if (z_.avail_in == 0 && raw_position_ < compressed_) FillInput();
      const uint64_t before = position_;
      const uInt room = z_.avail_out;
      const int ret = inflate(&z_, Z_BLOCK);
      if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
        throw UnreadableText("broken compressed data");
      }
      const size_t made = room - z_.avail_out;
      // No progress possible: the compressed bytes are all taken.
      if (ret == Z_BUF_ERROR) {
        throw UnreadableText("compressed data ends early");
      }
      state_->check.Saw(before, reinterpret_cast<const char*>(z_.next_out) - made, made);
      position_ += made;
      if (ret == Z_STREAM_END) {
        ended_ = true;
        state_->check.Ended(position_);
      } else if ((z_.data_type & 128) && !(z_.data_type & 64)) {
        MaybeCheckpoint();
      }
    }
    return asked - z_.avail_out;
  }

  void Seek(uint64_t offset) override {
    offset = std::min(offset, size_);
    if (offset == position_) return;
    // Restart from the last checkpoint at or before the target unless
    // reading on from here is no longer than reading on from it.
    uint64_t restart_at = 0;
    const Checkpoint* from = nullptr;
    for (const Checkpoint& c : state_->checkpoints) {
      if (c.out > offset) break;
      from = &c;
    }
    if (from) restart_at = from->out;
    if (offset < position_ || restart_at > position_) Restart(from);
    std::vector<char> scratch(ChunkBytes);
    while (position_ < offset && !ended_) {
      if (Read(scratch.data(), static_cast<size_t>(std::min<uint64_t>(ChunkBytes, offset - position_))) == 0) break;
    }
  }

  void FillInput() {
    const uint64_t left = compressed_ - raw_position_;
    if (left == 0) throw UnreadableText("compressed data ends early");
    const size_t got = ReadRaw(raw_.get(), input_.data(), static_cast<size_t>(std::min<uint64_t>(ChunkBytes, left)));
    if (got == 0) throw UnreadableText("compressed data ends early");
    raw_position_ += got;
    z_.next_in = input_.data();
    z_.avail_in = static_cast<uInt>(got);
  }

  void MaybeCheckpoint() {
    std::vector<Checkpoint>& checkpoints = state_->checkpoints;
    const uint64_t last = checkpoints.empty() ? 0 : checkpoints.back().out;
    if (position_ < last + state_->spacing) return;
    Checkpoint c;
    c.out = position_;
    c.in = raw_position_ - z_.avail_in;
    c.bits = z_.data_type & 7;
    c.window.resize(WindowBytes);
    uInt length = WindowBytes;
    if (inflateGetDictionary(&z_, c.window.data(), &length) != Z_OK) return;
    c.window.resize(length);
    checkpoints.push_back(std::move(c));
    if (checkpoints.size() > MaxCheckpoints) {
      // Keep every second one and space the later ones twice as far.
      std::vector<Checkpoint> kept;
      for (size_t i = 1; i < checkpoints.size(); i += 2) kept.push_back(std::move(checkpoints[i]));
      checkpoints = std::move(kept);
      state_->spacing *= 2;
    }
  }

  // Back to the given checkpoint, or to the member's first byte.
  void Restart(const Checkpoint* from) {
    if (inflateReset(&z_) != Z_OK) throw UnreadableText("cannot restart inflating");
    ended_ = false;
    z_.avail_in = 0;
    if (!from) {
      SeekRaw(raw_.get(), 0);
      raw_position_ = 0;
      position_ = 0;
      return;
    }
    const Checkpoint c = *from;  // thinning during the reads below may move it
    SeekRaw(raw_.get(), c.in - (c.bits ? 1 : 0));
    raw_position_ = c.in - (c.bits ? 1 : 0);
    if (c.bits) {
      FillInput();
      const int byte = *z_.next_in;
      ++z_.next_in;
      --z_.avail_in;
      inflatePrime(&z_, c.bits, byte >> (8 - c.bits));
    }
    inflateSetDictionary(&z_, c.window.data(), static_cast<uInt>(c.window.size()));
    position_ = c.out;
  }

  MemberInfo info_;  // its archive outlives raw_
  ZipFile raw_;
  uint64_t size_;
  uint64_t compressed_;
  std::shared_ptr<InflateState> state_;
  z_stream z_;
  std::vector<Bytef> input_ = std::vector<Bytef>(ChunkBytes);
  uint64_t raw_position_ = 0;  // compressed bytes taken from the archive
  uint64_t position_ = 0;      // output offset of the next byte
  bool ended_ = false;
};

// Any other method: libzip decodes and checks it; going back reopens the
// member and reads on to the place.
class DecodedMember final : public PositionedSource {
 public:
  explicit DecodedMember(MemberInfo info) : info_(std::move(info)) { Reopen(); }

  std::unique_ptr<ChapterSource> Reopened() const override {
    try {
      return std::make_unique<DecodedMember>(info_);
    } catch (const UnreadableText&) {
      return nullptr;
    }
  }
  uint64_t SizeNow() const override { return info_.size; }

 private:
  size_t Read(char* out, size_t n) override {
    const size_t got = ReadRaw(file_.get(), out, n);
    position_ += got;
    if (got == 0 && position_ != info_.size) throw UnreadableText("member shorter than recorded");
    return got;
  }

  void Seek(uint64_t offset) override {
    offset = std::min(offset, info_.size);
    if (offset < position_) Reopen();
    std::vector<char> scratch(ChunkBytes);
    while (position_ < offset) {
      if (Read(scratch.data(), static_cast<size_t>(std::min<uint64_t>(ChunkBytes, offset - position_))) == 0) break;
    }
  }

  void Reopen() {
    file_.reset(zip_fopen_index(info_.archive.get(), info_.index, 0));
    if (!file_) throw UnreadableText("cannot open the member");
    position_ = 0;
  }

  MemberInfo info_;
  ZipFile file_;
  uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<ChapterSource> OpenMemberAtIndex(const std::shared_ptr<zip_t>& archive, const std::string& archive_path,
                                                 zip_uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive.get(), index, 0, &st) != 0) return nullptr;
  const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
  if ((st.valid & needed) != needed) return nullptr;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return nullptr;
  const MemberInfo info{archive, index, st.size, st.comp_size, st.crc};
  try {
    if (st.comp_method == ZIP_CM_STORE) {
      if (st.comp_size != st.size) return nullptr;
      if (std::unique_ptr<ChapterSource> range = OpenStoredRange(info, archive_path)) return range;
      return std::make_unique<StoredMember>(info, std::make_shared<MemberCheck>(st.size, st.crc));
    }
    if (st.comp_method == ZIP_CM_DEFLATE) {
      return std::make_unique<DeflatedMember>(info, std::make_shared<InflateState>(st.size, st.crc));
    }
    if (!zip_compression_method_supported(static_cast<zip_int32_t>(st.comp_method), 0)) return nullptr;
    return std::make_unique<DecodedMember>(info);
  } catch (const UnreadableText&) {
    return nullptr;
  }
}

}  // namespace quire
