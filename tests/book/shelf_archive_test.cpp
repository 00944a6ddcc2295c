// A shelf lists its archives through whatever reads them (the web page
// reads them for the program): only what the opener hands back is looked
// at, the archive's own bytes never.
#include <map>
#include <stdexcept>

#include "book/shelf.h"
#include "test_support.h"

namespace quire::testing {
namespace {

// A member whose bytes turn out damaged when read.
class DamagedSource final : public ChapterSource {
 public:
  size_t ReadAt(uint64_t /*offset*/, char* /*into*/, size_t /*size*/) override { throw UnreadableText("damaged"); }
};

constexpr const char* Damaged = "(a member that does not unpack)";

// An archive held as its members' bytes, by their names.
class MemberMap final : public ShelfArchive {
 public:
  MemberMap(std::string path, std::map<std::string, std::string> members)
      : path_(std::move(path)), members_(std::move(members)) {}
  const std::string& path() const override { return path_; }
  bool Has(std::string_view name) const override { return members_.count(std::string(name)) != 0; }
  std::unique_ptr<ChapterSource> OpenMember(std::string_view name) const override {
    const auto found = members_.find(std::string(name));
    if (found == members_.end()) return nullptr;
    if (found->second == Damaged) return std::make_unique<DamagedSource>();
    return std::make_unique<MemorySource>(found->second);
  }
  bool WithFilesOnDisk(const std::function<void()>& /*run*/, const CopyMeter& /*meter*/) const override {
    return false;
  }

 private:
  std::string path_;
  std::map<std::string, std::string> members_;
};

TEST(ShelfArchiveTest, TheListingReadsArchivesThroughTheOpener) {
  TempDir dir;
  // What each archive holds; one the opener cannot read at all.
  const std::map<std::string, std::map<std::string, std::string>> held = {
      {"Beta.zip", {{"book.cfg", "  Beta Title  \r\nsecond\r\n"}}},
      {"alpha.epub", {{"mimetype", "application/epub+zip"}}},
      {"delta.zip", {{"README.TXT", "no book"}}},
      {"eps.zip", {{"META-INF/container.xml", "<container/>"}}},
      {"mime.zip", {{"mimetype", "application/epub+zip\r\n"}}},
      {"mimeish.zip", {{"mimetype", "application/epub+zipped"}}},
      {"spoilt.zip", {{"book.cfg", Damaged}}},
      {"won.epub", {{"book.cfg", "Our Own\r\n"}, {"mimetype", "application/epub+zip"}}},
  };
  for (const auto& [name, members] : held) dir.Write(name, "not read: the opener stands for the archive");
  dir.Write("gamma.zip", "");
  std::vector<std::string> opened;
  const std::vector<ShelfBook> books = FindShelfBooks(dir.path(), [&](const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    opened.push_back(name);
    const auto found = held.find(name);
    return found == held.end() ? nullptr : std::make_unique<MemberMap>(path, found->second);
  });

  EXPECT_EQ(opened.size(), held.size() + 1);
  struct Listed {
    std::string name, title;
    bool epub;
  };
  const std::vector<Listed> want = {
      {"alpha.epub", "alpha.epub", true}, {"Beta.zip", "Beta Title", false},   {"eps.zip", "eps.zip", true},
      {"mime.zip", "mime.zip", true},     {"spoilt.zip", "spoilt.zip", false}, {"won.epub", "Our Own", false},
  };
  ASSERT_EQ(books.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(books[i].path, dir.path() + "/" + want[i].name);
    EXPECT_TRUE(books[i].archive);
    EXPECT_EQ(books[i].title, want[i].title);
    EXPECT_EQ(books[i].epub, want[i].epub);
  }
}

}  // namespace
}  // namespace quire::testing
