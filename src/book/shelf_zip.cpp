// A shelf's archives read in place by the ZIP reader.
#include <utility>

#include "book/shelf.h"
#include "book/zip_book.h"

namespace quire {

namespace {

// Gives a ZipBook the ShelfArchive interface, either borrowed, when the caller must keep it alive
// as long as this object is used, or owned.
class ZipShelfArchive final : public ShelfArchive {
 public:
  explicit ZipShelfArchive(const ZipBook& zip) : zip_(zip) {}
  explicit ZipShelfArchive(std::unique_ptr<ZipBook> zip) : owned_(std::move(zip)), zip_(*owned_) {}

  const std::string& path() const override { return zip_.path(); }
  bool Has(std::string_view name) const override { return zip_.Find(name).has_value(); }
  std::unique_ptr<ChapterSource> OpenMember(std::string_view name) const override { return zip_.OpenMember(name); }
  bool WithFilesOnDisk(const std::function<void()>& run, const CopyMeter& meter) const override {
    return zip_.WithFilesOnDisk(run, meter);
  }

 private:
  // Declared before zip_ and so initialised first: the owning constructor binds zip_ to *owned_,
  // which needs the pointer in place. It stays null for a borrowed book.
  std::unique_ptr<ZipBook> owned_;
  const ZipBook& zip_;
};

}  // namespace

// The temporary borrows the archive for this call, and its type selects the ShelfArchive overload,
// so this does not call itself.
bool IsEpubArchive(const ZipBook& archive) { return IsEpubArchive(ZipShelfArchive(archive)); }

std::unique_ptr<ShelfArchive> OpenZipShelfArchive(const std::string& path) {
  std::unique_ptr<ZipBook> zip = ZipBook::Open(path, nullptr);
  if (!zip) return nullptr;
  return std::make_unique<ZipShelfArchive>(std::move(zip));
}

std::vector<ShelfBook> FindShelfBooks(const std::string& dir) { return FindShelfBooks(dir, OpenZipShelfArchive); }

}  // namespace quire
