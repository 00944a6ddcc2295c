// Opening a book: container, package, encryption list, contents; and a
// chapter read when it is asked for.
#include <algorithm>
#include <utility>

#include "epub/chapter_text.h"
#include "epub/epub.h"
#include "epub/package_reader.h"

namespace quire::epub {

std::unique_ptr<EpubBook> EpubBook::Open(std::unique_ptr<EpubFiles> files, std::string& error) {
  std::unique_ptr<EpubBook> book(new EpubBook());
  Package& package = book->package_;
  std::string bytes;
  std::string why;
  if (!files->Read("META-INF/container.xml", bytes, why)) {
    error = "not an EPUB book: META-INF/container.xml: " + why;
    return nullptr;
  }
  const std::string package_path = PackagePathIn(bytes);
  if (package_path.empty()) {
    error = "META-INF/container.xml names no package file";
    return nullptr;
  }
  if (!files->Read(package_path, bytes, why)) {
    error = "the package file " + package_path + ": " + why;
    return nullptr;
  }
  if (!ReadPackageFile(bytes, package_path, package)) {
    error = "the package file " + package_path + " lists no chapters";
    return nullptr;
  }
  // Only a book that has one says what is encrypted.
  if (files->Read("META-INF/encryption.xml", bytes, why)) ReadEncryption(bytes, package);

  const auto encrypted = [&](const std::string& path) {
    return std::find(package.encrypted.begin(), package.encrypted.end(), path) != package.encrypted.end();
  };
  const auto try_contents = [&](const std::string& path, ContentsSource source) {
    if (path.empty() || encrypted(path)) return false;
    if (!files->Read(path, bytes, why)) {
      package.problems.push_back("the contents " + path + ": " + why);
      return false;
    }
    bool damaged = false;
    package.contents = source == ContentsSource::Navigation ? ReadNavigation(bytes, path, package, damaged)
                                                            : ReadNcx(bytes, path, package, damaged);
    if (damaged) package.problems.push_back("the contents " + path + " are malformed");
    if (package.contents.empty()) return false;
    package.contents_source = source;
    return true;
  };
  if (!try_contents(package.navigation_path, ContentsSource::Navigation) &&
      !try_contents(package.ncx_path, ContentsSource::Ncx)) {
    package.contents = SpineContents(package);
    package.contents_source = ContentsSource::Spine;
  }
  book->files_ = std::move(files);
  return book;
}

bool EpubBook::ReadChapter(size_t index, size_t width, ChapterText& text, std::string& error) const {
  if (index >= package_.spine.size()) {
    error = "the book has no chapter " + std::to_string(index + 1);
    return false;
  }
  const std::string& path = package_.manifest[package_.spine[index].manifest].path;
  if (std::find(package_.encrypted.begin(), package_.encrypted.end(), path) != package_.encrypted.end()) {
    error = path + " is encrypted";
    return false;
  }
  std::string bytes;
  std::string why;
  if (!files_->Read(path, bytes, why)) {
    error = path + ": " + why;
    return false;
  }
  text = ChapterToText(std::move(bytes), width, path);
  return true;
}

}  // namespace quire::epub
