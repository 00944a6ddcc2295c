#include "book/line_feed_text.h"

namespace quire {

namespace {

class LineFeedSource final : public ChapterSource {
 public:
  explicit LineFeedSource(std::unique_ptr<ChapterSource> bytes) : bytes_(std::move(bytes)) {}

  size_t ReadAt(uint64_t offset, char* into, size_t size) override {
    const size_t got = bytes_->ReadAt(offset, into, size);
    // Whether a line feed ends a line depends on the byte before it as the
    // file has it, not as it reads here.
    char before = 0;
    if (offset > 0 && got > 0 && bytes_->ReadAt(offset - 1, &before, 1) != 1) before = 0;
    for (size_t i = 0; i < got; ++i) {
      const char c = into[i];
      if (c == '\n' && before != '\r') into[i] = '\r';
      before = c;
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
  std::unique_ptr<ChapterSource> bytes_;
};

}  // namespace

std::unique_ptr<ChapterSource> LineFeedText(std::unique_ptr<ChapterSource> bytes) {
  return std::make_unique<LineFeedSource>(std::move(bytes));
}

}  // namespace quire
