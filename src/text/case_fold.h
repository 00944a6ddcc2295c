// Unicode full case folding, for comparing text without regard to case:
// capitals and small letters of every script fold alike, final sigma folds
// to sigma, and a few characters fold to more than one (ß to "ss", the
// ligature ﬁ to "fi", İ to i and a combining dot above). The Turkic
// variant is not used: dotless ı folds to itself, as everywhere else.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quire {

// The most code points one character folds to.
constexpr size_t MostFolded = 3;

// What `code` folds to, written to out; returns how many code points (1 to
// MostFolded). A unit that is no character (see utf8_decode.h) folds to
// itself.
size_t CaseFold(char32_t code, char32_t* out);

// UTF-8 text folded; bytes that are not UTF-8 are kept as they are.
std::string CaseFoldUtf8(std::string_view text);

// Calls visit(code, folded, count) for every character whose folding is
// not itself alone.
void ForEachFoldingCharacter(const std::function<void(char32_t code, const char32_t* folded, size_t count)>& visit);

// The Unicode version of the folding data.
std::string_view CaseFoldVersion();

}  // namespace quire
