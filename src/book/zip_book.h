// A book held in a ZIP archive: BOOK.CFG (in any case) at the archive's
// root or inside its single top folder, and the files it names, read in
// place. Names are matched without regard to case, as on disk, with a
// backslash separating folders.
#pragma once

#include <zip.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "book/book.h"
#include "console/chapter_source.h"

namespace quire {

class ZipBook final : public Book {
 public:
  // Opens the archive; null, with the reason, when it is no readable ZIP
  // archive (a truncated one included).
  static std::unique_ptr<ZipBook> Open(const std::string& path, std::string* error);

  const std::string& path() const { return path_; }
  // True when the archive holds a BOOK.CFG where a book keeps it.
  bool HasConfig() const { return Find("book.cfg").has_value(); }

  // The member that a book's name stands for (relative to the book's
  // folder in the archive), or nothing.
  std::optional<zip_uint64_t> Find(std::string_view name) const;
  // A reader over a named member; null when there is none or it cannot be
  // read at all.
  std::unique_ptr<ChapterSource> OpenMember(std::string_view name) const;

  bool OpenText(std::string_view name, TextFile& file) const override;
  // The book's tree unpacked into a private temporary folder (mode 0700)
  // for the run, and removed afterwards.
  bool WithFilesOnDisk(const std::function<void()>& run) const override;

  // Writes the book's tree (the files under its folder) below `dir`,
  // keeping the owner's run bits. Names that would leave `dir` are skipped.
  // False when a file could not be written.
  bool UnpackTo(const std::string& dir) const;

 private:
  ZipBook() = default;

  std::string path_;
  std::shared_ptr<zip_t> archive_;
  std::string root_;                            // "" or "TOP/": the book's folder
  std::map<std::string, zip_uint64_t> folded_;  // folded name under root_ -> member
};

// The name as the archive spells it relative to a book's folder: backslashes
// become slashes, leading slashes and "." pieces go; nothing when a piece is
// "..".
std::optional<std::string> ArchiveName(std::string_view name);

}  // namespace quire
