// Writes ZIP archives for tests, member by member, stored or deflated.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace quire::testing {

struct ZipMember {
  std::string name;
  std::string bytes;
  bool deflate = true;
  unsigned mode = 0644;  // recorded as a Unix archiver records it
  bool link = false;     // a symbolic link to `bytes`, as a Unix archiver records one
};

inline void WriteZip(const std::string& path, const std::vector<ZipMember>& members) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) throw std::runtime_error("cannot create " + path);
  for (const ZipMember& m : members) {
    zip_source_t* src = zip_source_buffer(z, m.bytes.data(), m.bytes.size(), 0);
    const zip_int64_t i = zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_RAW);
    if (i < 0) throw std::runtime_error("cannot add " + m.name);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
    zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(((m.link ? 0120000u : 0100000u) | m.mode) << 16));
  }
  if (zip_close(z) != 0) throw std::runtime_error("cannot write " + path);
}

// Every file below dir as a member named with `prefix` in front.
inline std::vector<ZipMember> TreeMembers(const std::string& dir, const std::string& prefix, bool deflate) {
  std::vector<ZipMember> members;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    ZipMember m;
    m.name = prefix + std::filesystem::relative(e.path(), dir).string();
    m.bytes.assign(std::istreambuf_iterator<char>(in), {});
    m.deflate = deflate;
    members.push_back(std::move(m));
  }
  return members;
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Whether anything is made directly in a folder while it is watched: a
// copy or a temporary file that is removed again is still seen.
class CreationWatch {
 public:
  explicit CreationWatch(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), IN_CREATE) < 0) throw std::runtime_error("cannot watch " + dir);
  }
  ~CreationWatch() { ::close(fd_); }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;
  bool SawCreation() const {
    char events[4096];
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

// Makes the archive's records say that the member `name` inflates to `size`
// bytes, in its local header and its central directory entry alike,
// whatever it really holds.
inline void DeclareSize(const std::string& path, const std::string& name, uint32_t size) {
  std::string bytes = ReadWhole(path);
  auto u16 = [&](size_t i) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
  };
  auto put32 = [&](size_t i, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<char>(v >> (8 * k));
  };
  int patched = 0;
  for (size_t at = 0; at + 46 <= bytes.size(); ++at) {
    if (bytes.compare(at, 4, "PK\x03\x04") == 0 && bytes.compare(at + 30, u16(at + 26), name) == 0 &&
        u16(at + 26) == name.size()) {
      put32(at + 22, size);
      ++patched;
    } else if (bytes.compare(at, 4, "PK\x01\x02") == 0 && bytes.compare(at + 46, u16(at + 28), name) == 0 &&
               u16(at + 28) == name.size()) {
      put32(at + 24, size);
      ++patched;
    }
  }
  if (patched != 2) throw std::runtime_error("cannot find the records of " + name);
  WriteWhole(path, bytes);
}

// Spoils the byte `at` bytes into the data of the archive's first member,
// past its local header, its name and its extra field.
inline void SpoilFirstMember(const std::string& path, size_t at) {
  std::string bytes = ReadWhole(path);
  auto u16 = [&](size_t i) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
  };
  const size_t data = 30 + u16(26) + u16(28);
  bytes[data + at] = static_cast<char>(bytes[data + at] ^ 0x21);
  WriteWhole(path, bytes);
}

// Writes the archive with the member `name` first, and spoils the byte `at`
// bytes into its data.
inline void WriteZipSpoiling(const std::string& path, std::vector<ZipMember> members, const std::string& name,
                             size_t at) {
  std::stable_partition(members.begin(), members.end(), [&](const ZipMember& m) { return m.name == name; });
  WriteZip(path, members);
  SpoilFirstMember(path, at);
}

}  // namespace quire::testing
