// Writes ZIP archives for tests, member by member, stored or deflated.
#pragma once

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
                                     static_cast<zip_uint32_t>((0100000u | m.mode) << 16));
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
