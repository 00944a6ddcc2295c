/*
 * Builds a numbered text file for a script and records its size, line count and the line of the
 * rare word. EnsureTextFile generates the text on each call, since those figures come from it, and
 * compares them with the TEXT.INFO note; a match spares only the writing. Each source line, blank
 * ones included, gets a number and is cut at a word to fit, with room kept for the search word
 * where one is added.
 */
#include "text_road.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quire::bench {
namespace {

constexpr size_t MostCharacters = 78;
constexpr std::string_view SearchWord = RareWord;

// Characters of UTF-8 text: every byte but the continuation bytes.
size_t Characters(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// `line` cut at its last blank that leaves at most `most` characters.
std::string_view CutAtWord(std::string_view line, size_t most) {
  // Each turn drops the last word and its blank: with most at 10, "the dark house" becomes "the
  // dark".
  while (Characters(line) > most) {
    const size_t blank = line.rfind(' ');
    line = blank == std::string_view::npos ? line.substr(0, most) : line.substr(0, blank);
  }
  return line;
}

std::string InfoText(Script script, uint64_t size, const ChapterInfo& info) {
  std::ostringstream out;
  out << ScriptName(script) << ' ' << size << ' ' << info.bytes << ' ' << info.lines << ' ' << info.rare_line << '\n';
  return out.str();
}

}  // namespace

bool EnsureTextFile(const std::string& dir, Script script, uint64_t size, ChapterInfo* info, std::string* error) {
  const std::string path = dir + "/" + TextFileName;
  const std::string info_path = dir + "/TEXT.INFO";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string text = ScriptText(script, size);
  const std::string_view rare = RareWordOf(script);
  ChapterInfo made;
  made.requested = size;
  made.utf8 = script != Script::Ascii;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string number = std::to_string(++made.lines) + " ";
    const std::string_view whole = std::string_view(text).substr(start, end - start);
    // The search box takes what a keyboard types in ASCII: the line of the
    // script's rare word ends with the ASCII one too.
    const bool rare_line = whole.find(rare) != std::string_view::npos;
    const bool add = rare_line && rare != SearchWord;
    // "1234 " leaves 73 characters, enough for any generated line; "1234567 " leaves 70, so a line
    // of 72 loses its last word.
    const size_t room = MostCharacters - number.size() - (add ? SearchWord.size() + 1 : 0);
    const std::string_view line = CutAtWord(whole, room);
    // Looks in the cut line, as the cut may have taken the rare word. Lines count from 1, so 0 is
    // left to mean that none was found.
    if (rare_line && line.find(rare) != std::string_view::npos) made.rare_line = made.lines;
    out += number;
    out += line;
    if (add) out += " " + std::string(SearchWord);
    out += '\n';
    start = end + 1;
  }
  made.bytes = out.size();
  if (made.rare_line == 0) {
    *error = "the rare word was cut off its line";
    return false;
  }
  *info = made;
  std::ifstream kept(info_path);
  std::string line;
  // getline drops the line end that InfoText writes, so it is put back before comparing.
  if (std::getline(kept, line) && line + "\n" == InfoText(script, size, made) &&
      std::filesystem::file_size(path, ec) == made.bytes) {
    return true;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (file) std::ofstream(info_path) << InfoText(script, size, made);
  if (!file) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace quire::bench
