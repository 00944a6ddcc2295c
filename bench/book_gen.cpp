/*
 * Writes benchmark chapters with a config file beside them, and tells whether a set already on
 * disk can be used again. Both generators keep one order: WriteConfig makes the directory and
 * deletes the old GEN.INFO, the chapter is written, and WriteInfo records its figures last.
 * GEN.INFO is thus the completion mark that ReadBookInfo looks for, and EnsureBook generates only
 * when that check fails. The random text of GenerateBook depends on the seed and on the order of
 * the draws, so adding, dropping or moving a draw changes the text and calls for a new
 * GeneratorVersion.
 */
#include "book_gen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace quire::bench {

namespace {

// Bumped whenever the text written for a seed changes, so old files are
// not reused.
constexpr int GeneratorVersion = 2;
// Lengths in bytes, counting the line number but not the CR LF, so a line of GenerateBook takes 22
// to 80 bytes on disk.
constexpr int MinLine = 20;
constexpr int MaxLine = 78;

// SplitMix64: small, fast and the same on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0..n-1
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }

 private:
  uint64_t state_;
};

// A vocabulary of pronounceable words built from syllables. Every 'h' in
// them comes before a vowel, so the "hr" of the rare word can never turn
// up by chance.
std::vector<std::string> MakeWords(uint64_t seed, bool utf8) {
  static const char* const onsets[] = {"b", "c", "d",  "f",  "g",  "h",  "l",  "m",  "n",  "p",  "r", "s", "t",
                                       "v", "w", "br", "ch", "st", "th", "tr", "sh", "gr", "pl", "k", ""};
  static const char* const vowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "ee", "oa"};
  static const char* const codas[] = {"", "", "", "n", "r", "s", "t", "l", "nd", "st", "ng", "ck"};
  // The seed is altered so that the vocabulary does not come from the same sequence GenerateBook
  // draws its text from.
  Random rng(seed ^ 0x5EED5EEDull);
  std::vector<std::string> words = {"a", "of", "the", "and", "to", "in", "it", "is", "on", "was"};
  // Ten common words and 590 made ones. Duplicates stay in, and a repeated word just turns up more
  // often.
  while (words.size() < 600) {
    const int syllables = 1 + static_cast<int>(rng.Below(3));
    std::string w;
    for (int s = 0; s < syllables; ++s) {
      w += onsets[rng.Below(sizeof onsets / sizeof *onsets)];
      w += vowels[rng.Below(sizeof vowels / sizeof *vowels)];
      w += codas[rng.Below(sizeof codas / sizeof *codas)];
    }
    // Cut while the word is still plain ASCII, so no two-byte letter can be split here. An accent
    // added below can bring the word to 13 bytes.
    if (w.size() > 12) w.resize(12);
    // One word in four with an accented vowel: e acute and u diaeresis have
    // glyphs, o and u with double acute and o with stroke are shown as
    // their plain letters.
    static const char* const accented[] = {"\xC3\xA9", "\xC3\xBC", "\xC5\x91", "\xC5\xB1", "\xC3\xB8"};
    // The draw is made only for UTF-8, so one seed gives the two kinds of text different
    // vocabularies.
    if (utf8 && rng.Below(4) == 0) {
      const size_t at = w.find_first_of("aeiou");
      if (at != std::string::npos) w.replace(at, 1, accented[rng.Below(sizeof accented / sizeof *accented)]);
    }
    words.push_back(w);
  }
  return words;
}

std::string InfoPath(const std::string& dir) { return dir + "/GEN.INFO"; }

// Makes dir and writes its BOOK.CFG: three title lines, "no sound", an
// empty centring line, 45 entry lines of which only the first is used, then
// its file name.
bool WriteConfig(const std::string& dir, const std::string& label, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error) *error = "cannot make " + dir + ": " + ec.message();
    return false;
  }
  // The old record goes before anything is overwritten; otherwise a run that stops halfway could
  // leave it vouching for a chapter it does not describe. Its absence is no error, so ec is not
  // looked at.
  std::filesystem::remove(InfoPath(dir), ec);
  std::string cfg;
  const std::string title = std::string(ChapterTitle) + " (" + label + ")";
  for (const std::string& line :
       {std::string("Quire benchmark book"), std::string("Generated text"), std::string("")}) {
    cfg += line + "\r\n";
  }
  cfg += "no sound\r\n";
  cfg += "\r\n";
  cfg += title + "\r\n";
  // 44 blank entries, which with the title above make the 45 that must precede the file name.
  for (int i = 2; i <= 45; ++i) cfg += "\r\n";
  cfg += std::string(ChapterName) + "\r\n";
  std::ofstream out(dir + "/BOOK.CFG", std::ios::binary | std::ios::trunc);
  out.write(cfg.data(), static_cast<std::streamsize>(cfg.size()));
  // A failed open also leaves the stream in a failed state, so this one test covers it too.
  if (!out) {
    if (error) *error = "cannot write " + dir + "/BOOK.CFG";
    return false;
  }
  return true;
}

bool WriteInfo(const std::string& dir, const ChapterInfo& info, std::string* error) {
  std::ofstream inf(InfoPath(dir), std::ios::trunc);
  inf << "version " << GeneratorVersion << "\nrequested " << info.requested << "\nseed " << info.seed << "\nbytes "
      << info.bytes << "\nlines " << info.lines << "\nrare_line " << info.rare_line << "\nrare_offset "
      << info.rare_offset << "\nutf8 " << (info.utf8 ? 1 : 0) << "\n";
  if (!inf) {
    if (error) *error = "cannot write " + InfoPath(dir);
    return false;
  }
  return true;
}

}  // namespace

uint64_t ParseSize(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  // strtod takes fractions and leaves end at the unit: "1.5K" gives 1500, "64KiB" gives 65536. A
  // blank before the unit, as in "1 M", matches no unit and gives 0.
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || value <= 0) return 0;
  std::string unit(end);
  for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  double scale = 1;
  if (unit == "K" || unit == "KB") scale = 1e3;
  else if (unit == "M" || unit == "MB") scale = 1e6;
  else if (unit == "G" || unit == "GB") scale = 1e9;
  else if (unit == "KI" || unit == "KIB") scale = 1024.0;
  else if (unit == "MI" || unit == "MIB") scale = 1024.0 * 1024;
  else if (unit == "GI" || unit == "GIB") scale = 1024.0 * 1024 * 1024;
  else if (!unit.empty() && unit != "B") return 0;
  return static_cast<uint64_t>(value * scale);
}

std::string SizeLabel(uint64_t bytes) {
  char buf[32];
  // A larger unit is used only when it divides the size exactly, so the label never rounds:
  // 1500000 becomes "1500 kB" and 1234 stays "1234 B".
  if (bytes >= 1000000000ull && bytes % 1000000000ull == 0) {
    std::snprintf(buf, sizeof buf, "%llu GB", static_cast<unsigned long long>(bytes / 1000000000ull));
  } else if (bytes >= 1000000ull && bytes % 1000000ull == 0) {
    std::snprintf(buf, sizeof buf, "%llu MB", static_cast<unsigned long long>(bytes / 1000000ull));
  } else if (bytes >= 1000ull && bytes % 1000ull == 0) {
    std::snprintf(buf, sizeof buf, "%llu kB", static_cast<unsigned long long>(bytes / 1000ull));
  } else {
    std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
  }
  return buf;
}

bool GenerateBook(const std::string& dir, uint64_t size, uint64_t seed, ChapterInfo* info, std::string* error,
                  bool utf8) {
  if (!WriteConfig(dir, SizeLabel(size), error)) return false;

  const std::string path = dir + "/" + ChapterName;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::vector<std::string> words = MakeWords(seed, utf8);
  Random rng(seed);
  // Dividing first keeps the product from overflowing: 1000000 gives 900000.
  const uint64_t rare_at = size / 10 * 9;
  ChapterInfo out{};
  out.requested = size;
  out.seed = seed;
  out.utf8 = utf8;
  std::string buffer;
  buffer.reserve(1 << 21);
  std::string line;
  line.reserve(128);
  bool rare_done = false;
  // Tested only between lines, so the last line is written whole and the chapter may pass the
  // requested size by up to 79 bytes.
  while (out.bytes < size) {
    ++out.lines;
    const int target = MinLine + static_cast<int>(rng.Below(MaxLine - MinLine + 1));
    line.clear();
    line += std::to_string(out.lines);
    // The line's own bytes are not yet counted, so rare_offset is where the line starts, not where
    // the word does. The word goes in right after the number, well clear of the cut at MaxLine.
    if (!rare_done && out.bytes >= rare_at) {
      line += ' ';
      line += RareWord;
      rare_done = true;
      out.rare_line = out.lines;
      out.rare_offset = out.bytes;
    }
    bool sentence_start = true;
    // The last word may overshoot the target; only what passes MaxLine is cut below.
    while (static_cast<int>(line.size()) < target) {
      std::string w = words[rng.Below(static_cast<uint32_t>(words.size()))];
      // Only a plain letter is capitalised: an accented one stays whole.
      if (sentence_start && rng.Below(4) == 0 && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
      sentence_start = false;
      const uint32_t mark = rng.Below(16);
      if (mark == 0) {
        w += '.';
        sentence_start = true;
      } else if (mark == 1) {
        w += ',';
      } else if (mark == 2 && utf8) {
        w += " \xE2\x80\x94";  // an em dash
      }
      line += ' ';
      line += w;
    }
    if (static_cast<int>(line.size()) > MaxLine) {
      line.resize(MaxLine);
      // No character is cut in two: a last one of several bytes goes whole.
      while (utf8 && static_cast<unsigned char>(line.back()) >= 0x80) line.pop_back();
      while (line.back() == ' ') line.pop_back();
    }
    line += "\r\n";
    buffer += line;
    out.bytes += line.size();
    // Flushing at 1 MiB, with 2 MiB reserved, means the buffer never has to grow.
    if (buffer.size() >= (1u << 20)) {
      if (std::fwrite(buffer.data(), 1, buffer.size(), f) != buffer.size()) break;
      buffer.clear();
    }
  }
  const bool wrote = std::fwrite(buffer.data(), 1, buffer.size(), f) == buffer.size();
  // fclose stands first so that the file is closed even after a failed write; it can also report
  // errors held back by buffering.
  if (std::fclose(f) != 0 || !wrote) {
    if (error) *error = "cannot write " + path + " (disk full?)";
    return false;
  }
  // With size 100, lines starting at 0, 40 and 85 miss the range 90 to 99. From 800 bytes on, the
  // last tenth is at least as long as the longest line, so some line must start in it.
  if (!rare_done) {
    // A chapter too small to reach 90 %: not one the benchmarks use.
    if (error) *error = "size too small for the rare line";
    return false;
  }
  if (!WriteInfo(dir, out, error)) return false;
  if (info) *info = out;
  return true;
}

bool GenerateManyLinesBook(const std::string& dir, uint64_t empty_lines, ChapterInfo* info, std::string* error) {
  // 3002 is the first line plus the 3001 written after the empty ones.
  if (!WriteConfig(dir, std::to_string(empty_lines + 3002) + " lines", error)) return false;
  const std::string path = dir + "/" + ChapterName;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  ChapterInfo out{};
  // Holds a count of empty lines here, not the byte size GenerateBook stores.
  out.requested = empty_lines;
  out.every_line_numbered = false;
  bool wrote = true;
  // Once a write fails, wrote stays false and later calls write nothing, so one test at the end is
  // enough.
  auto put = [&](std::string_view bytes) {
    wrote = wrote && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    out.bytes += bytes.size();
  };
  put("1 the first line, then a great many empty ones\r\n");
  // One block of CRs is written over and over, so memory use does not grow with empty_lines.
  const std::string crs(1 << 20, '\r');
  for (uint64_t left = empty_lines; left > 0 && wrote;) {
    const uint64_t n = std::min<uint64_t>(left, crs.size());
    put(std::string_view(crs).substr(0, n));
    left -= n;
  }
  out.lines = 1 + empty_lines;
  for (int k = 1; k <= 3001; ++k) {
    ++out.lines;
    std::string line = std::to_string(out.lines);
    if (k == 1500) {
      out.rare_line = out.lines;
      out.rare_offset = out.bytes;
      line += std::string(" ") + RareWord;
    }
    line += k <= 3000 ? " a numbered line after the empty ones\r\n" : " the last line";
    put(line);
  }
  if (std::fclose(f) != 0 || !wrote) {
    if (error) *error = "cannot write " + path + " (disk full?)";
    return false;
  }
  if (!WriteInfo(dir, out, error)) return false;
  if (info) *info = out;
  return true;
}

bool ReadBookInfo(const std::string& dir, uint64_t size, uint64_t seed, ChapterInfo* info, bool utf8) {
  std::ifstream in(InfoPath(dir));
  if (!in) return false;
  ChapterInfo got{};
  // Matches no real version, so a record without a version line is refused.
  int version = -1;
  std::string key;
  uint64_t value;
  while (in >> key >> value) {
    if (key == "version") version = static_cast<int>(value);
    else if (key == "requested") got.requested = value;
    else if (key == "seed") got.seed = value;
    else if (key == "bytes") got.bytes = value;
    else if (key == "lines") got.lines = value;
    else if (key == "rare_line") got.rare_line = value;
    else if (key == "rare_offset") got.rare_offset = value;
    else if (key == "utf8") got.utf8 = value == 1;
  }
  if (version != GeneratorVersion || got.requested != size || got.seed != seed || got.utf8 != utf8) return false;
  struct stat st;
  if (::stat((dir + "/" + ChapterName).c_str(), &st) != 0) return false;
  // Only the length is compared, which catches a truncated chapter without reading it. For
  // BOOK.CFG, being there is enough.
  if (static_cast<uint64_t>(st.st_size) != got.bytes) return false;
  if (::stat((dir + "/BOOK.CFG").c_str(), &st) != 0) return false;
  if (info) *info = got;
  return true;
}

bool EnsureBook(const std::string& dir, uint64_t size, uint64_t seed, ChapterInfo* info, std::string* error,
                bool* reused, bool utf8) {
  if (ReadBookInfo(dir, size, seed, info, utf8)) {
    if (reused) *reused = true;
    return true;
  }
  // Set before generating, so it is false after a failure as well.
  if (reused) *reused = false;
  return GenerateBook(dir, size, seed, info, error, utf8);
}

long long LeadingLineNumber(const std::string& row) {
  long long n = 0;
  size_t i = 0;
  // Fifteen digits at most keep n far from overflow; a longer number meets a digit where the blank
  // should be and gives -1, as does a number ending the row.
  while (i < row.size() && row[i] >= '0' && row[i] <= '9' && i < 15) {
    n = n * 10 + (row[i] - '0');
    ++i;
  }
  if (i == 0 || i >= row.size() || row[i] != ' ') return -1;
  return n;
}

}  // namespace quire::bench
