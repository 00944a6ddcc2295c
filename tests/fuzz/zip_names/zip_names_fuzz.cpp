// A ZIP book's member names, whatever an archiver wrote: backslashes,
// leading slashes, "." and ".." pieces, a file and a folder of one name, a
// link with a path under it, names in another case, control characters.
// Input: member lines split at LF, each a byte of flags (1 a folder entry,
// 2 a link) and then the name; a member holds its own name.
//
// Properties: every member the book keeps is named inside the book, with
// slashes between folders and no empty, "." or ".." piece; its copy
// unpacks whole, into its folder and nowhere else, each file holding its
// member's bytes and nothing there a link; a member left out is shown
// safely, without a control character.
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "book/zip_book.h"
#include "check/shown_safely.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "text/chapter_source.h"

namespace {

struct Named {
  std::string name;
  uint8_t flags;
};

std::vector<Named> MembersOf(std::string_view input) {
  std::vector<Named> members;
  while (!input.empty() && members.size() < 16) {
    const size_t end = std::min(input.find('\n'), input.size());
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    if (line.size() < 2) continue;
    members.push_back({std::string(line.substr(1)), static_cast<uint8_t>(line[0])});
  }
  return members;
}

// False when the library will not write such an archive, or one holding
// nothing, which it writes as no file at all.
bool WriteArchive(const std::string& path, const std::vector<Named>& members) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) return false;
  size_t added = 0;
  for (const Named& m : members) {
    const std::string name = (m.flags & 1) ? m.name + "/" : m.name;
    zip_source_t* src = zip_source_buffer(z, m.name.data(), (m.flags & 1) ? 0 : m.name.size(), 0);
    const zip_int64_t i = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_RAW) : -1;
    if (i < 0) {
      if (src) zip_source_free(src);
      continue;
    }
    ++added;
    const unsigned type = (m.flags & 1) ? 0040000u : (m.flags & 2) ? 0120000u : 0100000u;
    zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>((type | 0644u) << 16));
  }
  if (added > 0 && zip_close(z) == 0) return true;
  zip_discard(z);
  return false;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string MemberBytes(const quire::ZipBook& book, const std::string& name) {
  std::unique_ptr<quire::ChapterSource> member = book.OpenMember(name);
  FUZZ_CHECK(member, "a kept member does not open: %s", name.c_str());
  std::string bytes(static_cast<size_t>(member->SizeNow()) + 1, '\0');
  bytes.resize(member->ReadAt(0, bytes.data(), bytes.size()));
  return bytes;
}

bool NamedInsideTheBook(std::string_view name) {
  if (name.empty() || name.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view piece = name.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<Named> members = MembersOf(std::string_view(reinterpret_cast<const char*>(data), size));
  namespace fs = std::filesystem;
  const fs::path scratch = quire::fuzz::ScratchDir();
  const fs::path zip = scratch / "book.zip";
  const fs::path into = scratch / "round" / "tree";
  std::error_code ec;
  fs::remove_all(scratch / "round", ec);
  fs::create_directories(into);
  if (!WriteArchive(zip.string(), members)) return 0;
  std::string error;
  const std::unique_ptr<quire::ZipBook> book = quire::ZipBook::Open(zip.string(), &error);
  FUZZ_CHECK(book, "an archive just written does not open: %s", error.c_str());

  for (const quire::ZipBook::Skipped& skipped : book->skipped()) {
    const std::string shown = quire::ShownSafely(skipped.stored);
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto c = static_cast<uint8_t>(shown[i]);
      FUZZ_CHECK(c >= 0x20 && c != 0x7f, "a control shown raw in %s", shown.c_str());
      FUZZ_CHECK(!(c == 0xc2 && i + 1 < shown.size() && static_cast<uint8_t>(shown[i + 1]) < 0xa0),
                 "a C1 control shown raw in %s", shown.c_str());
    }
  }
  for (const Named& m : members) {
    const std::optional<quire::ZipBook::Member> kept = book->Lookup(m.name);
    if (kept) FUZZ_CHECK(NamedInsideTheBook(kept->name), "a member named outside the book: %s", kept->name.c_str());
  }

  FUZZ_CHECK(book->UnpackTo(into.string()), "the book's copy is not whole");
  for (const auto& e : fs::recursive_directory_iterator(scratch / "round")) {
    FUZZ_CHECK(!e.is_symlink(), "a link in the copy: %s", e.path().c_str());
    if (!e.is_regular_file()) continue;
    const std::string relative = fs::relative(e.path(), into).string();
    FUZZ_CHECK(relative.rfind("../", 0) != 0, "a file outside the copy: %s", e.path().c_str());
    FUZZ_CHECK(ReadFile(e.path()) == MemberBytes(*book, relative), "%s does not hold its member", relative.c_str());
  }
  return 0;
}
