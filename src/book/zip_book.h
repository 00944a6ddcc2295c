// A book held in a ZIP archive: BOOK.CFG (in any case) at the archive's
// root or inside its single top folder, and the files it names, read in
// place. Names are matched without regard to case, as on disk, with a
// backslash separating folders, in the book's names and in the archive's.
#pragma once

#include <zip.h>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "book/book.h"
#include "book/config_file.h"
#include "system/owned_files.h"
#include "text/chapter_source.h"

namespace quire {

// How much a copy of a book's files for its programs may take.
struct CopyLimits {
  uint64_t most_bytes = uint64_t{512} << 20;
  std::string free_in;  // the folder whose free space most_bytes is, if it is
  // Beyond this many bytes in all, the members may not inflate more than
  // most_ratio to 1 in total.
  uint64_t ratio_from = uint64_t{32} << 20;
  uint64_t most_ratio = 1000;
};

// The limits for a copy in `dir`: 512 MiB, or the space free there when
// that is less.
CopyLimits CopyLimitsIn(const std::string& dir);

class ZipBook final : public Book {
 public:
  // Opens the archive; null, with the reason, when it is no readable ZIP
  // archive (a truncated one included).
  static std::unique_ptr<ZipBook> Open(const std::string& path, std::string* error);

  const std::string& path() const { return path_; }
  // True when the archive holds a BOOK.CFG where a book keeps it.
  bool HasConfig() const { return Find(BookConfigName).has_value(); }

  // A member of the book: its name relative to the book's folder, with
  // slashes between folders, and its index in the archive.
  struct Member {
    std::string name;
    zip_uint64_t index = 0;
  };
  // The member that a book's name stands for (relative to the book's
  // folder in the archive), or nothing; *exact says whether it is spelled
  // so, case and all.
  std::optional<Member> Lookup(std::string_view name, bool* exact = nullptr) const;
  std::optional<zip_uint64_t> Find(std::string_view name) const;
  // A reader over a named member; null when there is none or it cannot be
  // read at all.
  std::unique_ptr<ChapterSource> OpenMember(std::string_view name) const;

  // The owner's permission bits a member's copy gets: those a Unix
  // archiver recorded, with read and write, else read and write alone.
  mode_t OwnerMode(zip_uint64_t index) const;

  // Members left out of the book because a file and a folder of the
  // archive share their place (a file, or a link, and a path under it):
  // the one that came first in the archive is kept; or because their name
  // cannot be a file's on disk. Each is the stored name and why it was
  // left out.
  struct Skipped {
    std::string stored;
    std::string why;
  };
  const std::vector<Skipped>& skipped() const { return skipped_; }

  // Why the book's files may not be copied for its programs (too large for
  // the limits, or inflating more than they allow), or nothing.
  std::optional<std::string> CopyRefusal(const CopyLimits& limits) const;
  std::optional<std::string> CopyRefusal() const { return CopyRefusal(CopyLimitsIn(TemporaryFolder())); }

  bool OpenText(std::string_view name, TextFile& file) const override;
  // The book's tree unpacked into a private temporary folder (mode 0700)
  // for the run, and removed afterwards; refused, with nothing written,
  // when CopyRefusal gives a reason.
  bool WithFilesOnDisk(const std::function<void()>& run, const CopyMeter& meter) const override;
  bool WithFilesOnDisk(const std::function<void()>& run) const { return WithFilesOnDisk(run, {}); }

  // Writes the book's tree (the files under its folder) below `dir`,
  // keeping the owner's run bits, telling `meter` how far it has come.
  // False when a file could not be written or held more than the archive
  // says of it.
  bool UnpackTo(const std::string& dir, const CopyMeter& meter = {}) const;

 private:
  ZipBook() = default;

  std::string path_;
  std::shared_ptr<zip_t> archive_;
  std::vector<Member> members_;                     // the book's files, in archive order
  std::unordered_map<std::string, size_t> exact_;   // name -> members_ index
  std::unordered_map<std::string, size_t> folded_;  // folded name -> members_ index
  std::vector<Skipped> skipped_;
};

// The name as the archive spells it relative to a book's folder: backslashes
// become slashes, leading slashes and "." pieces go; nothing when a piece is
// "..".
std::optional<std::string> ArchiveName(std::string_view name);

}  // namespace quire
