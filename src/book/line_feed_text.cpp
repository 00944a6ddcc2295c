#include "book/line_feed_text.h"

#include <cstring>

namespace quire {

namespace {

class LineFeedSource final : public ChapterSource {
 public:
  explicit LineFeedSource(std::unique_ptr<ChapterSource> bytes) : bytes_(std::move(bytes)) {}

  size_t ReadAt(uint64_t offset, char* into, size_t size) override {
    const size_t got = bytes_->ReadAt(offset, into, size);
    // Whether a line feed ends a line depends on the byte before it as the
    // file has it, not as it reads here: a CR just made of a line feed was
    // none. The line feeds are found with memchr, a line at a time.
    size_t made = ~size_t{0};  // where the last line feed turned into a CR
    char* const end = into + got;
    for (char* lf = into; (lf = static_cast<char*>(std::memchr(lf, '\n', static_cast<size_t>(end - lf)))); ++lf) {
      const auto at = static_cast<size_t>(lf - into);
      if (!(at > 0 ? into[at - 1] == '\r' && made != at - 1 : FileHasCrBefore(offset))) {
        *lf = '\r';
        made = at;
      }
    }
    return got;
  }
  bool ConcurrentReads() const override { return bytes_->ConcurrentReads(); }
  std::unique_ptr<ChapterSource> Reopened() const override {
    std::unique_ptr<ChapterSource> again = bytes_->Reopened();
    return again ? LineFeedText(std::move(again)) : nullptr;
  }
  uint64_t SizeNow() const override { return bytes_->SizeNow(); }
  bool IsWholeFile() const override { return bytes_->IsWholeFile(); }

 private:
  // Whether the byte before `offset` is a CR in the file.
  bool FileHasCrBefore(uint64_t offset) {
    char before = 0;
    return offset > 0 && bytes_->ReadAt(offset - 1, &before, 1) == 1 && before == '\r';
  }

  std::unique_ptr<ChapterSource> bytes_;
};

}  // namespace

std::unique_ptr<ChapterSource> LineFeedText(std::unique_ptr<ChapterSource> bytes) {
  return std::make_unique<LineFeedSource>(std::move(bytes));
}

}  // namespace quire
