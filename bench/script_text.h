// Generated paragraphs of Cyrillic, Greek or ASCII words for the search
// benchmarks: LF lines of up to 72 characters, a blank line between
// paragraphs, sentences starting with a capital, a word in capitals now and
// then, and the script's rare word, in small letters, on one line at 90 %
// of the text. Seeded, so the same text comes of the same arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quire::bench {

enum class Script { Cyrillic, Greek, Ascii };

// "cyrillic", "greek" or "ascii"; false for anything else.
bool ParseScript(std::string_view name, Script* script);
std::string_view ScriptName(Script script);

// The rare word as it stands in the text, and in capitals, as a reader
// would type it to find it.
std::string_view RareWordOf(Script script);
std::string_view RareWordInCapitals(Script script);

// About `size` bytes of the script's paragraphs.
std::string ScriptText(Script script, uint64_t size, uint64_t seed = 20270102);

}  // namespace quire::bench
