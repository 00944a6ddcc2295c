/*
 * Finds where a member's data starts by reading the archive's records directly. MemberDataOffset
 * goes from the end record, found by FindDirectory, to the central directory, walks to the wanted
 * entry, and follows its offset to the local header, behind which the data lies. Each step checks
 * a signature or a length before the next relies on it, and a mismatch gives nothing rather than a
 * guess. All numbers are read through Record, over buffers filled by ReadExactly.
 */
#include "book/zip_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace quire {

namespace {

constexpr uint32_t EndSignature = 0x06054b50;
constexpr uint32_t End64LocatorSignature = 0x07064b50;
constexpr uint32_t End64Signature = 0x06064b50;
constexpr uint32_t CentralSignature = 0x02014b50;
constexpr uint32_t LocalSignature = 0x04034b50;
// The directory is read into memory whole, so this bounds the allocation at 64 MiB.
constexpr uint64_t MostDirectoryBytes = uint64_t{64} << 20;
constexpr size_t EndSearchBytes = 22 + 0xffff;  // the record and the longest comment

struct Fd {
  explicit Fd(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

// Gives all n bytes or false; reaching the end of the file early is a failure. Reads name their
// own offset, so calls do not depend on order or on a file position.
bool ReadExactly(int fd, uint64_t at, std::vector<unsigned char>& out, size_t n) {
  out.resize(n);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Little-endian fields of a record, bounds checked.
struct Record {
  const std::vector<unsigned char>& bytes;
  size_t base;
  bool Has(size_t at, size_t n) const { return base + at + n <= bytes.size(); }
  // Get does not test the range itself: callers first make sure of it with Has or with the size
  // they read. Bytes are taken from the last to the first, so 50 4b 05 06 gives 0x06054b50.
  uint64_t Get(size_t at, size_t n) const {
    uint64_t v = 0;
    for (size_t i = n; i-- > 0;) v = v << 8 | bytes[base + at + i];
    return v;
  }
  uint64_t U16(size_t at) const { return Get(at, 2); }
  uint64_t U32(size_t at) const { return Get(at, 4); }
  uint64_t U64(size_t at) const { return Get(at, 8); }
};

// The central directory's offset and size, and how many entries it holds.
struct Directory {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t entries = 0;
};

std::optional<Directory> FindDirectory(int fd, uint64_t file_size) {
  const size_t tail_size = static_cast<size_t>(std::min<uint64_t>(file_size, EndSearchBytes));
  const uint64_t tail_at = file_size - tail_size;
  std::vector<unsigned char> tail;
  if (tail_size < 22 || !ReadExactly(fd, tail_at, tail, tail_size)) return std::nullopt;
  // Searches backwards from the last place a 22-byte record fits, since a comment of unknown
  // length may follow it. For a 22-byte file the only place tried is 0.
  for (size_t p = tail_size - 22 + 1; p-- > 0;) {
    const Record end{tail, p};
    if (end.U32(0) != EndSignature) continue;
    // The comment must run exactly to the end of the file.
    if (p + 22 + end.U16(20) != tail_size) continue;
    Directory d{end.U32(16), end.U32(12), end.U16(10)};
    const uint64_t end_at = tail_at + p;
    // A full field says the true value is in the ZIP64 end record. The 20-byte locator just before
    // the end record holds that record's offset at byte 8.
    if (d.offset == 0xffffffff || d.size == 0xffffffff || d.entries == 0xffff) {
      if (end_at < 20) return std::nullopt;
      std::vector<unsigned char> bytes;
      if (!ReadExactly(fd, end_at - 20, bytes, 20) || Record{bytes, 0}.U32(0) != End64LocatorSignature) {
        return std::nullopt;
      }
      const uint64_t end64_at = Record{bytes, 0}.U64(8);
      if (!ReadExactly(fd, end64_at, bytes, 56) || Record{bytes, 0}.U32(0) != End64Signature) return std::nullopt;
      const Record end64{bytes, 0};
      d = Directory{end64.U64(48), end64.U64(40), end64.U64(32)};
      // The directory must end where the ZIP64 end record begins. With 100 bytes put in front of
      // the archive the sum would fall 100 short, and every stored offset would be off by as much.
      if (d.offset + d.size != end64_at) return std::nullopt;
    } else if (d.offset + d.size != end_at) {
      return std::nullopt;  // bytes in front of the archive, or records that disagree
    }
    return d;
  }
  return std::nullopt;
}

// The local header's offset from a central directory entry, from its ZIP64
// extra field when the entry says it is there.
std::optional<uint64_t> LocalHeaderOffset(const Record& entry) {
  uint64_t offset = entry.U32(42);
  if (offset != 0xffffffff) return offset;
  const uint64_t name_length = entry.U16(28);
  const uint64_t extra_length = entry.U16(30);
  size_t at = 46 + name_length;
  const size_t extra_end = at + extra_length;
  // The extra field is a run of blocks, each a two-byte id, a two-byte length and that many bytes.
  // Blocks with other ids are stepped over.
  while (at + 4 <= extra_end && entry.Has(at, 4)) {
    const uint64_t id = entry.U16(at);
    const uint64_t length = entry.U16(at + 2);
    if (id == 0x0001) {
      // Only the fields whose 32-bit forms are full are given, in this order.
      size_t field = at + 4;
      // If the uncompressed size is full and the compressed size is not, the offset starts 8 bytes
      // into the block's data, and the block must be at least 16 bytes long.
      if (entry.U32(24) == 0xffffffff) field += 8;  // uncompressed size
      if (entry.U32(20) == 0xffffffff) field += 8;  // compressed size
      if (field + 8 > at + 4 + length || !entry.Has(field, 8)) return std::nullopt;
      return entry.U64(field);
    }
    at += 4 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> MemberDataOffset(const std::string& archive, uint64_t index, const std::string& name) {
  const Fd file(archive);
  struct stat st;
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return std::nullopt;
  const auto file_size = static_cast<uint64_t>(st.st_size);
  const std::optional<Directory> d = FindDirectory(file.fd, file_size);
  if (!d || index >= d->entries || d->size > MostDirectoryBytes) return std::nullopt;
  std::vector<unsigned char> directory;
  if (!ReadExactly(file.fd, d->offset, directory, static_cast<size_t>(d->size))) return std::nullopt;
  size_t at = 0;
  // Entries vary in length, so the only way to the one at index is through those before it. Each
  // is checked to lie whole inside the directory before the walk moves on.
  for (uint64_t i = 0;; ++i) {
    const Record entry{directory, at};
    if (!entry.Has(0, 46) || entry.U32(0) != CentralSignature) return std::nullopt;
    // The fixed part is followed by name, extra field and comment: a name of 8 bytes with neither
    // of the others makes 54.
    const size_t length = 46 + entry.U16(28) + entry.U16(30) + entry.U16(32);
    if (!entry.Has(0, length)) return std::nullopt;
    if (i < index) {
      at += length;
      continue;
    }
    const std::string_view stored(reinterpret_cast<const char*>(directory.data()) + at + 46, entry.U16(28));
    // A different name means the caller's index and this walk do not mean the same member, so its
    // offset must not be used.
    if (stored != name) return std::nullopt;
    const std::optional<uint64_t> local = LocalHeaderOffset(entry);
    std::vector<unsigned char> header;
    if (!local || !ReadExactly(file.fd, *local, header, 30) || Record{header, 0}.U32(0) != LocalSignature) {
      return std::nullopt;
    }
    // The name and extra lengths come from the local header, since its extra field may differ in
    // length from the central entry's. A header at 100 with a name of 8 and an extra field of 28
    // puts the data at 166.
    const uint64_t data = *local + 30 + Record{header, 0}.U16(26) + Record{header, 0}.U16(28);
    if (data > file_size) return std::nullopt;
    return data;
  }
}

}  // namespace quire
