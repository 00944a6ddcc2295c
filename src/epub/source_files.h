// A book's members read through an archive's own reader: each name opened
// as a ChapterSource and read to its end, so that any archive that can
// hand out its members that way (a ZIP archive read in place) can stand
// behind an EpubBook without this folder knowing of it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "epub/epub.h"
#include "text/chapter_source.h"

namespace quire::epub {

class SourceFiles final : public EpubFiles {
 public:
  // The member named so, or null when there is none or it cannot be read.
  using Opener = std::function<std::unique_ptr<ChapterSource>(std::string_view name)>;

  explicit SourceFiles(Opener open) : open_(std::move(open)) {}

  // False when the member is missing, or when reading it raises
  // UnreadableText: a damaged member is never a shorter chapter. The
  // reason does not name the member; the book's own message does.
  bool Read(std::string_view name, std::string& bytes, std::string& error) override;

 private:
  Opener open_;
};

}  // namespace quire::epub
