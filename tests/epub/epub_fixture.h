// Books written by the tests, held in memory: each member a string, and a
// note of every member read, so that a test can tell what opening a book
// touched.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "epub/epub.h"

namespace quire::epub::testing {

class MemoryFiles final : public EpubFiles {
 public:
  explicit MemoryFiles(std::map<std::string, std::string> members, std::vector<std::string>* reads = nullptr)
      : members_(std::move(members)), reads_(reads) {}

  bool Read(std::string_view name, std::string& bytes, std::string& error) override {
    if (reads_) reads_->emplace_back(name);
    const auto it = members_.find(std::string(name));
    if (it == members_.end()) {
      error = "no such member";
      return false;
    }
    bytes = it->second;
    return true;
  }

 private:
  std::map<std::string, std::string> members_;
  std::vector<std::string>* reads_;
};

inline std::string Container(std::string_view package_path) {
  return R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path=")" +
         std::string(package_path) + R"(" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";
}

// An XHTML chapter around `body`.
inline std::string Chapter(std::string_view title, std::string_view body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>)" +
         std::string(title) + "</title></head>\n<body>\n" + std::string(body) + "\n</body>\n</html>\n";
}

// The lines of a chapter as one text, a line feed after each.
inline std::string Shown(const ChapterText& text) {
  std::string out;
  for (const TextLine& line : text.lines) out += line.text + "\n";
  return out;
}

inline std::unique_ptr<EpubBook> OpenBook(std::map<std::string, std::string> members, std::string& error,
                                          std::vector<std::string>* reads = nullptr) {
  return EpubBook::Open(std::make_unique<MemoryFiles>(std::move(members), reads), error);
}

}  // namespace quire::epub::testing
