// The test books: what a test book's BOOK.CFG says, and the file made from it.
#pragma once

#include <string>
#include <vector>

namespace quire::testing {

struct TestBook {
  std::string title1 = "A Test Book", title2 = "", title3 = "";
  std::string sound = "", center = "";
  std::vector<std::string> entries;  // the non-empty entry lines, in order
  std::vector<std::string> files;    // one per entry; "" gives chN.TXT
};

// The 5 head lines, 45 entry lines (empty where no entry) and the names.
inline std::string BookCfg(const TestBook& b) {
  std::string s = b.title1 + "\r\n" + b.title2 + "\r\n" + b.title3 + "\r\n" + b.sound + "\r\n" + b.center + "\r\n";
  for (size_t i = 0; i < 45; ++i) s += (i < b.entries.size() ? b.entries[i] : "") + "\r\n";
  for (size_t i = 0; i < b.entries.size(); ++i) {
    s += (i < b.files.size() && !b.files[i].empty() ? b.files[i] : "CH" + std::to_string(i + 1) + ".TXT") + "\r\n";
  }
  return s;
}

// n entries "Chapter 1", "Chapter 2", ...
inline std::vector<std::string> Chapters(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("Chapter " + std::to_string(i));
  return v;
}

}  // namespace quire::testing
