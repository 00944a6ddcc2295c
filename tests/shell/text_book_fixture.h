// Long texts as a distributor frames them, written by the tests that read
// them as books: a header with Title and Author lines and the opening
// marker, a printed list of contents, the chapters, the closing marker and
// a footer.
#pragma once

#include <string>
#include <vector>

namespace quire::testing {

struct TaleShape {
  int chapters = 12;
  std::string line_end = "\n";
  bool framed = true;
  std::string title = "The Tale";
  int books = 0;                                     // BOOK I, BOOK II, ... each holding `chapters` chapters
  std::string chapter_title = "The Title of Part ";  // the line after each bare heading
};

inline std::string Roman(int n) {
  static const std::pair<int, const char*> Digits[] = {{100, "C"}, {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"},
                                                       {9, "IX"},  {5, "V"},   {4, "IV"}, {1, "I"}};
  std::string out;
  for (const auto& [value, letters] : Digits) {
    for (; n >= value; n -= value) out += letters;
  }
  return out;
}

// The line each chapter begins with, in order.
inline std::vector<std::string> TaleHeadings(const TaleShape& shape) {
  std::vector<std::string> headings;
  const int books = shape.books == 0 ? 1 : shape.books;
  for (int b = 1; b <= books; ++b) {
    if (shape.books != 0) headings.push_back("BOOK " + Roman(b));
    for (int c = 1; c <= shape.chapters; ++c) headings.push_back("CHAPTER " + Roman(c));
  }
  return headings;
}

inline std::string Tale(const TaleShape& shape) {
  std::vector<std::string> lines;
  if (shape.framed) {
    lines = {"The Project Gutenberg eBook of " + shape.title,
             "",
             "This eBook is for the use of anyone anywhere.",
             "",
             "Title: " + shape.title,
             "",
             "Author: A. Writer",
             "",
             "*** START OF THE PROJECT GUTENBERG EBOOK " + shape.title + " ***",
             ""};
  }
  lines.insert(lines.end(), {"", "", "A TALE OF SOME LENGTH", "", "", "CONTENTS", ""});
  const std::vector<std::string> headings = TaleHeadings(shape);
  for (const std::string& h : headings) lines.push_back(h);
  int part = 0;
  for (const std::string& h : headings) {
    lines.insert(lines.end(), {"", "", "", h, ""});
    if (h.rfind("BOOK", 0) == 0) continue;
    ++part;
    lines.insert(lines.end(), {shape.chapter_title + std::to_string(part), ""});
    for (int p = 0; p < 20; ++p) {
      lines.insert(lines.end(), {"It was the best of times, it was the worst of times, in part " + std::to_string(part),
                                 "of the tale, where word" + std::to_string(part) + " is said.", ""});
    }
  }
  if (shape.framed) {
    lines.insert(lines.end(), {"", "*** END OF THE PROJECT GUTENBERG EBOOK " + shape.title + " ***", "",
                               "Updated editions will replace the previous one."});
  }
  std::string text;
  for (const std::string& line : lines) text += line + shape.line_end;
  return text;
}

}  // namespace quire::testing
