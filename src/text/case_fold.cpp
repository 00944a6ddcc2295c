/*
 * Folds characters by two tables from case_fold.inc: runs of evenly spaced characters that share
 * one offset, then single entries for foldings listed in full. CaseFold searches both by
 * bisection, so each must stay sorted, runs by first and entries by code. CaseFoldUtf8 decodes,
 * folds and encodes again, while ForEachFoldingCharacter walks the same tables the other way, from
 * entry to character.
 */
#include "text/case_fold.h"

#include <algorithm>

#include "text/utf8_decode.h"

namespace quire {

namespace {

struct FoldRun {
  char32_t first;
  unsigned length;
  unsigned stride;
  int offset;
};

struct FullFold {
  char32_t code;
  char32_t folded[MostFolded];
};

#include "text/case_fold.inc"

// Unused places hold zero, so an entry that fills all MostFolded places needs no end mark.
size_t FullLength(const FullFold& entry) {
  size_t count = 0;
  while (count < MostFolded && entry.folded[count] != 0) ++count;
  return count;
}

}  // namespace

size_t CaseFold(char32_t code, char32_t* out) {
  if (code < 0x80) {
    out[0] = code >= 'A' && code <= 'Z' ? code + 32 : code;
    return 1;
  }
  // Set first, so that each early return of 1 below leaves the character folding to itself.
  out[0] = code;
  if (IsNotUtf8(code)) return 1;
  // The last run that starts at or before code.
  const auto* run = std::upper_bound(std::begin(FoldRuns), std::end(FoldRuns), code,
                                     [](char32_t c, const FoldRun& r) { return c < r.first; }) -
                    1;
  // Cannot wrap as long as the first run starts at or below 0x80.
  const char32_t step = code - run->first;
  // With first 0x100, stride 2 and offset 1, 0x102 folds to 0x103, but 0x101 falls between steps
  // and goes on to the full table.
  if (step % run->stride == 0 && step / run->stride < run->length) {
    out[0] = static_cast<char32_t>(static_cast<int>(code) + run->offset);
    return 1;
  }
  const auto* full = std::lower_bound(std::begin(FullFolds), std::end(FullFolds), code,
                                      [](const FullFold& f, char32_t c) { return f.code < c; });
  if (full == std::end(FullFolds) || full->code != code) return 1;
  const size_t count = FullLength(*full);
  std::copy_n(full->folded, count, out);
  return count;
}

std::string CaseFoldUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    const char32_t unit = DecodeUtf8(p + i, text.size() - i, &length);
    if (IsNotUtf8(unit)) {
      // Copies one byte, so it counts on length being 1 here.
      out.push_back(text[i]);
    } else {
      char32_t folded[MostFolded];
      const size_t count = CaseFold(unit, folded);
      for (size_t k = 0; k < count; ++k) {
        unsigned char bytes[4];
        out.append(reinterpret_cast<const char*>(bytes), EncodeUtf8(folded[k], bytes));
      }
    }
    i += length;
  }
  return out;
}

void ForEachFoldingCharacter(const std::function<void(char32_t code, const char32_t* folded, size_t count)>& visit) {
  for (const FoldRun& run : FoldRuns) {
    for (unsigned k = 0; k < run.length; ++k) {
      const char32_t code = run.first + k * run.stride;
      const auto folded = static_cast<char32_t>(static_cast<int>(code) + run.offset);
      // The pointer is to a local, good only during the call.
      visit(code, &folded, 1);
    }
  }
  for (const FullFold& entry : FullFolds) visit(entry.code, entry.folded, FullLength(entry));
}

std::string_view CaseFoldVersion() { return CaseFoldVersionText; }

}  // namespace quire
