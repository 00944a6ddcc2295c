// A deterministic generated book for the benchmarks: one chapter of CR LF
// lines of word-like text, each line starting with its own line number, and
// one rare word on exactly one line at 90 % of the file. A second kind holds
// more than 2^31 lines, nearly all of them empty.
#pragma once

#include <cstdint>
#include <string>

namespace quire::bench {

constexpr const char* ChapterName = "CHAPTER.TXT";
constexpr const char* ChapterTitle = "Generated chapter";
// Made of common letters, starting and ending with frequent ones, so that a
// search pays for its candidates; the generator never writes an "hr".
constexpr const char* RareWord = "enthralled";
constexpr uint64_t DefaultSeed = 20240601;

// What a generated chapter holds; written beside it as GEN.INFO so a later
// run can reuse the files.
struct ChapterInfo {
  uint64_t requested = 0;  // size asked for, in bytes
  uint64_t seed = 0;
  uint64_t bytes = 0;  // size written
  uint64_t lines = 0;
  uint64_t rare_line = 0;  // the one line holding RareWord
  uint64_t rare_offset = 0;
  bool every_line_numbered = true;  // false for the chapter of many empty lines
  bool utf8 = false;                // UTF-8 text with accented letters
};

// "1M", "100M", "1G", "64K" or a plain byte count; 0 when unreadable.
uint64_t ParseSize(const std::string& text);
// "1 MB", "100 MB", "1 GB".
std::string SizeLabel(uint64_t bytes);

// Writes CHAPTER.TXT, BOOK.CFG and GEN.INFO into dir (created when
// missing). False with a reason in *error on failure. A UTF-8 chapter has
// an accented vowel in about one word in four (some with a code page 437
// glyph, some shown as their plain letter) and a dash now and then; its
// line lengths count bytes.
bool GenerateBook(const std::string& dir, uint64_t size, uint64_t seed, ChapterInfo* info, std::string* error,
                  bool utf8 = false);
// The chapter of many lines: a text line, `empty_lines` bare CRs, 3,000
// numbered lines (the rare word on the 1,500th of them) and a last line
// without a CR, each non-empty line starting with its file line number.
bool GenerateManyLinesBook(const std::string& dir, uint64_t empty_lines, ChapterInfo* info, std::string* error);

// Reads GEN.INFO back; true when it is there, names the same size, seed
// and kind of text, and the chapter on disk has the recorded size.
bool ReadBookInfo(const std::string& dir, uint64_t size, uint64_t seed, ChapterInfo* info, bool utf8 = false);
// Generates unless a matching book is already there.
bool EnsureBook(const std::string& dir, uint64_t size, uint64_t seed, ChapterInfo* info, std::string* error,
                bool* reused = nullptr, bool utf8 = false);

// The text of line `number` as the generator writes it is not kept; tests of
// what is on screen go by the line number at the start of each line. This
// reads that number from a screen row: -1 when the row does not start with
// digits followed by a blank.
long long LeadingLineNumber(const std::string& row);

}  // namespace quire::bench
