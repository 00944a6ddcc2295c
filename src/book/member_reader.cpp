#include "book/member_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
    crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes + skip), n - skip);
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
  uLong crc_ = crc32_z(0, nullptr, 0);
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
      : info_(std::move(info)), raw_(OpenRaw(info_.archive.get(), info_.index)), size_(info_.size),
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
      while (position_ < offset) Read(scratch.data(), static_cast<size_t>(std::min<uint64_t>(ChunkBytes, offset - position_)));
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
      : info_(std::move(info)), raw_(OpenRaw(info_.archive.get(), info_.index)), size_(info_.size),
        compressed_(info_.compressed), state_(std::move(state)) {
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

std::unique_ptr<ChapterSource> OpenMember(const std::shared_ptr<zip_t>& archive, zip_uint64_t index) {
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
