/*
 * Makes numbered text files of a chosen line shape, keeps them between runs, and finds which bytes
 * of such a file a terminal screen shows. EnsureShapedText reuses a file whose .info note and
 * length agree; otherwise it generates the words, lets Shape cut them into lines, measures the
 * result and writes text and note. FindPage goes the other way: RowText gives each row as trimmed
 * UTF-8, and the rows are matched in turn against the file's bytes, with blanks and line ends
 * between them skipped.
 */
#include "text_page.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace quire::bench {

namespace {

// Both bounds count characters, the line number included. A paragraph ends with the word that
// reaches its length, so it may run a little over.
constexpr size_t ShortestParagraph = 200;
constexpr size_t LongestParagraph = 1500;

bool Blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The order of the fields must match the chain of reads in EnsureShapedText, which splits at
// blanks; so no name may hold one.
std::string InfoText(Script script, TextShape shape, uint64_t size, const ShapedText& info) {
  std::ostringstream out;
  out << ScriptName(script) << ' ' << TextShapeName(shape) << ' ' << size << ' ' << info.bytes << ' ' << info.lines
      << ' ' << info.rare_offset << ' ' << info.middle_offset << '\n';
  return out.str();
}

// The script's words, a blank between each two, cut into lines: paragraphs
// of a seeded length each, or one line.
std::string Shape(const std::string& words, TextShape shape, uint64_t* lines) {
  std::mt19937_64 random(20270102);
  std::uniform_int_distribution<size_t> length(ShortestParagraph, LongestParagraph);
  std::string out;
  out.reserve(words.size() + words.size() / 64 + 64);
  // SIZE_MAX is never reached, so the whole text stays on the first line.
  size_t target = shape == TextShape::OneLine ? SIZE_MAX : length(random);
  size_t characters = 0;
  bool middle_written = false;
  *lines = 0;
  auto new_line = [&] {
    const std::string number = std::to_string(++*lines) + " ";
    out += number;
    characters = number.size();
  };
  // Called before the loop so that out is never empty when back() is read below.
  new_line();
  for (size_t at = 0; at < words.size();) {
    while (at < words.size() && Blank(words[at])) ++at;
    size_t end = at;
    while (end < words.size() && !Blank(words[end])) ++end;
    if (end == at) break;
    if (characters > 0 && out.back() != ' ') {
      out += ' ';
      ++characters;
    }
    // Measured on the shaped output against half the input's bytes. At this point out ends with a
    // blank, so the middle word stands as a word of its own.
    if (!middle_written && out.size() >= words.size() / 2) {
      out += MiddleWord;
      out += ' ';
      characters += MiddleWord.size() + 1;
      middle_written = true;
    }
    // Counts characters, not bytes: вода is 8 bytes and adds 4.
    for (size_t k = at; k < end; ++k) characters += !Continuation(words[k]);
    out.append(words, at, end - at);
    at = end;
    if (characters >= target) {
      out += '\n';
      target = length(random);
      new_line();
    }
  }
  // When the last word filled its paragraph, a new line was already begun and holds a number
  // alone; its blank goes here.
  if (out.back() == ' ') out.pop_back();
  out += '\n';
  return out;
}

}  // namespace

bool ParseTextShape(std::string_view name, TextShape* shape) {
  for (const TextShape s : {TextShape::Lines, TextShape::Paragraphs, TextShape::OneLine}) {
    if (name == TextShapeName(s)) {
      *shape = s;
      return true;
    }
  }
  return false;
}

std::string_view TextShapeName(TextShape shape) {
  switch (shape) {
    case TextShape::Paragraphs:
      return "paragraphs";
    case TextShape::OneLine:
      return "one-line";
    default:
      return "lines";
  }
}

bool EnsureShapedText(const std::string& path, Script script, TextShape shape, uint64_t size, ShapedText* info,
                      std::string* error) {
  const std::string info_path = path + ".info";
  std::error_code ec;
  {
    // Read in a scope of its own, so the note is closed before it is written anew. If the text
    // file is missing, file_size returns the largest value and the test fails. The note tells
    // nothing of the word lists or of Shape: after a change to those, delete it to have the text
    // remade.
    std::ifstream kept(info_path);
    std::string name, shape_name;
    uint64_t kept_size = 0;
    ShapedText made;
    if (kept >> name >> shape_name >> kept_size >> made.bytes >> made.lines >> made.rare_offset >> made.middle_offset &&
        name == ScriptName(script) && shape_name == TextShapeName(shape) && kept_size == size &&
        std::filesystem::file_size(path, ec) == made.bytes) {
      *info = made;
      return true;
    }
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  ShapedText made;
  std::string text;
  {
    const std::string words = ScriptText(script, size);
    text = Shape(words, shape, &made.lines);
  }
  made.bytes = text.size();
  made.rare_offset = text.find(RareWordOf(script));
  made.middle_offset = text.find(MiddleWord);
  if (made.rare_offset == std::string::npos || made.middle_offset == std::string::npos ||
      text.find(RareWordOf(script), made.rare_offset + 1) != std::string::npos) {
    *error = "the rare word is not in the shaped text once";
    return false;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a write that fails late still shows in the test below.
  file.close();
  if (!file) {
    *error = "cannot write " + path;
    return false;
  }
  std::ofstream(info_path) << InfoText(script, shape, size, made);
  *info = made;
  return true;
}

std::string RowText(const VtScreen& screen, int row) {
  std::string out;
  for (int column = 1; column <= screen.columns(); ++column) {
    // The flag Put sets on line-drawing cells is taken off, which leaves the plain letter.
    const char32_t c = screen.CharAt(row, column) & ~VtScreen::kLineDrawing;
    if (c == 0) continue;  // the second cell of a wide character
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

bool OnlyBlanksFrom(std::string_view file, uint64_t from) {
  for (uint64_t k = from; k < file.size(); ++k) {
    if (!Blank(file[k])) return false;
  }
  return true;
}

int64_t FindPage(const VtScreen& screen, int rows, std::string_view file, uint64_t lo, uint64_t hi, uint64_t* end,
                 std::vector<uint64_t>* starts) {
  std::vector<std::string> texts;
  for (int r = 1; r <= rows; ++r) texts.push_back(RowText(screen, r));
  if (texts[0].empty() || lo >= file.size()) return -1;
  hi = std::min<uint64_t>(hi, file.size());
  if (lo >= hi) return -1;
  // Only the window is searched: a row's text may stand anywhere else too.
  const std::string_view window = file.substr(lo, hi - lo + texts[0].size() - 1);
  // The window runs one byte less than the first row's length past hi: with lo 100, hi 110 and a
  // row of 5 bytes it is 14 bytes long, so matches start at 100 to 109.
  for (size_t found = window.find(texts[0]); found != std::string_view::npos;
       found = window.find(texts[0], found + 1)) {
    const uint64_t at = lo + found;
    uint64_t p = at;
    bool page = true;
    if (starts != nullptr) starts->clear();
    // For the file "1 foo bar\n2 baz" and the rows "1 foo", "bar" and "2 baz", p goes 0, 5, 6, 9,
    // 10, 15, and starts gets 0, 6, 10 and lastly 15. A failed row ends the loop, so p never
    // passes the file's end before a compare.
    for (size_t r = 0; r < texts.size() && page; ++r) {
      const std::string& text = texts[r];
      if (text.empty()) {  // rows after the text's last one
        page = OnlyBlanksFrom(file, p);
        if (starts != nullptr) starts->push_back(file.size());
        continue;
      }
      while (r > 0 && p < file.size() && Blank(file[p])) ++p;
      if (starts != nullptr) starts->push_back(p);
      page = file.compare(p, text.size(), text) == 0;
      p += text.size();
    }
    if (page) {
      if (end != nullptr) *end = p;
      if (starts != nullptr) {
        uint64_t after = p;
        while (after < file.size() && Blank(file[after])) ++after;
        starts->push_back(after);
      }
      return static_cast<int64_t>(at);
    }
  }
  return -1;
}

}  // namespace quire::bench
