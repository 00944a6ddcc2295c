// A text file for the benchmark's text-file road (`quire FILE`): the
// paragraphs of script_text.h, each LF line led by its own line number and
// cut at a word to 78 characters, so that every screen row starts with the
// number of the line it shows, as a generated chapter's rows do. The line
// of the script's rare word, at 90 %, ends with the chapters' ASCII rare
// word as well, the one the search types.
#pragma once

#include <cstdint>
#include <string>

#include "book_gen.h"
#include "script_text.h"

namespace quire::bench {

constexpr const char* TextFileName = "story.txt";

// Writes dir/story.txt of about `size` bytes, unless one of that script and
// size is already there (kept beside it as TEXT.INFO). False with a reason
// in *error on failure. `info` holds its bytes, lines and the line of the
// rare words.
bool EnsureTextFile(const std::string& dir, Script script, uint64_t size, ChapterInfo* info, std::string* error);

}  // namespace quire::bench
