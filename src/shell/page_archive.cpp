#include "shell/page_archive.h"

#include "console/web/web_host.h"

namespace quire {

namespace {

// A member the page found but could not unpack (its checksum or its
// compressed stream is wrong): damaged text, as a member read in place
// turns out to be when it is read.
class DamagedMember final : public ChapterSource {
 public:
  size_t ReadAt(uint64_t /*offset*/, char* /*into*/, size_t /*size*/) override {
    throw UnreadableText("the member does not unpack");
  }
};

class PageArchive final : public ShelfArchive {
 public:
  explicit PageArchive(std::string path) : path_(std::move(path)) {}

  const std::string& path() const override { return path_; }
  bool Has(std::string_view name) const override {
    return web::HostReadMember(path_, name, nullptr) == web::MemberRead::Found;
  }
  std::unique_ptr<ChapterSource> OpenMember(std::string_view name) const override {
    std::string bytes;
    switch (web::HostReadMember(path_, name, &bytes)) {
      case web::MemberRead::Found:
        return std::make_unique<MemorySource>(std::move(bytes));
      case web::MemberRead::Unreadable:
        return std::make_unique<DamagedMember>();
      case web::MemberRead::Missing:
        break;
    }
    return nullptr;
  }
  // No program runs in a browser, so none is given the book's files.
  bool WithFilesOnDisk(const std::function<void()>& /*run*/, const CopyMeter& /*meter*/) const override {
    return false;
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<ShelfArchive> OpenPageArchive(const std::string& path) {
  if (!web::HostArchiveReads(path)) return nullptr;
  return std::make_unique<PageArchive>(path);
}

}  // namespace quire
