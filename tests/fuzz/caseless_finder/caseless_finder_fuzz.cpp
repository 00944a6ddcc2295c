// The case-insensitive search over any bytes. Input: one byte for the
// needle's length (below 64), one for where the text is cut into pieces,
// the needle, then the text.
//
// Properties: every scan finds the same match as a slow search that folds
// the text a unit at a time from each place: the first run of whole units
// at or after the offset whose folding is the needle's; a match holds no
// line end; a needle that is not UTF-8, or holds a line end, matches
// nothing; and the text fed in pieces cut anywhere is found where the whole
// text finds it.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "text/case_fold.h"
#include "text/caseless_finder.h"
#include "text/utf8_decode.h"

namespace {

using quire::TextMatch;

// The folded units of `text`, with the byte each starts at (and the end).
std::vector<char32_t> Folded(std::string_view text, std::vector<size_t>* starts, std::vector<size_t>* folded_at,
                             bool* valid) {
  std::vector<char32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    const char32_t unit = quire::DecodeUtf8(p + i, text.size() - i, &length);
    if (valid && (quire::IsNotUtf8(unit) || unit == '\n' || unit == '\r')) *valid = false;
    if (starts) starts->push_back(i);
    if (folded_at) folded_at->push_back(out.size());
    char32_t folded[quire::MostFolded];
    out.insert(out.end(), folded, folded + quire::CaseFold(unit, folded));
    i += length;
  }
  if (starts) starts->push_back(text.size());
  if (folded_at) folded_at->push_back(out.size());
  return out;
}

std::optional<TextMatch> SlowFind(const std::vector<char32_t>& needle, std::string_view text, size_t from) {
  if (needle.empty()) return std::nullopt;
  std::vector<size_t> starts;
  std::vector<size_t> folded_at;
  const std::vector<char32_t> folded = Folded(text, &starts, &folded_at, nullptr);
  for (size_t s = 0; s + 1 < starts.size(); ++s) {
    if (starts[s] < from) continue;
    const size_t begin = folded_at[s];
    if (folded.size() - begin < needle.size()) break;
    if (!std::equal(needle.begin(), needle.end(), folded.begin() + static_cast<std::ptrdiff_t>(begin))) continue;
    // The match must end where a unit's folding ends.
    const auto end =
        std::find(folded_at.begin() + static_cast<std::ptrdiff_t>(s), folded_at.end(), begin + needle.size());
    if (end != folded_at.end()) return TextMatch{starts[s], starts[static_cast<size_t>(end - folded_at.begin())]};
  }
  return std::nullopt;
}

bool Same(const std::optional<TextMatch>& a, const std::optional<TextMatch>& b) {
  return a.has_value() == b.has_value() && (!a || (a->begin == b->begin && a->end == b->end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Choices choices(data, size);
  const size_t needle_length = choices.Byte() % 64;
  const uint8_t cut = choices.Byte();
  const std::string needle(choices.Take(needle_length));
  const std::string text(choices.Rest());

  bool valid = true;
  const std::vector<char32_t> folded_needle = Folded(needle, nullptr, nullptr, &valid);
  const quire::CaselessFinder finder(needle);
  FUZZ_CHECK(finder.matches_something() == (valid && !folded_needle.empty()),
             "a needle matches something exactly when it is UTF-8 with no line end");
  const std::vector<char32_t> wanted = valid ? folded_needle : std::vector<char32_t>();

  std::vector<quire::FinderScan> scans;
  for (auto scan : {quire::FinderScan::Plain, quire::FinderScan::Sse2, quire::FinderScan::Avx2}) {
    if (quire::FinderScanOffered(scan)) scans.push_back(scan);
  }
  // From the start, and on from each match found, and from a few places
  // inside characters.
  std::vector<size_t> froms = {0, 1, 2, 3, text.size() / 2};
  for (size_t k = 0; k < froms.size() && k < 64; ++k) {
    const size_t from = froms[k];
    if (from > text.size()) continue;
    const auto want = SlowFind(wanted, text, from);
    for (auto scan : scans) {
      const auto got = finder.Find(text, from, scan);
      FUZZ_CHECK(Same(got, want), "scan %d from %zu: found [%zu, %zu), the slow search [%zu, %zu)",
                 static_cast<int>(scan), from, got ? got->begin : 0, got ? got->end : 0, want ? want->begin : 0,
                 want ? want->end : 0);
    }
    if (want) {
      const std::string_view hit = std::string_view(text).substr(want->begin, want->end - want->begin);
      FUZZ_CHECK(hit.find_first_of("\r\n") == std::string_view::npos, "a match holds a line end");
      froms.push_back(want->begin + 1);
    }
  }

  // Pieces of 1 to 16 bytes, or 1 to 256, cut where the cut byte says.
  const auto whole = finder.Find(text);
  quire::CaselessScan scan(finder);
  const size_t most = (cut & 1) ? 16 : 256;
  size_t piece = 1 + cut % most;
  for (size_t at = 0; at < text.size();) {
    const size_t n = std::min(piece, text.size() - at);
    scan.Feed(std::string_view(text).substr(at, n));
    at += n;
    piece = 1 + (piece * 7 + cut) % most;
  }
  FUZZ_CHECK(scan.found() == whole.has_value(), "fed in pieces, found %d; whole, %d", scan.found(), whole.has_value());
  FUZZ_CHECK(!whole || scan.found_at() == whole->begin, "fed in pieces, found at %llu; whole, at %zu",
             static_cast<unsigned long long>(scan.found_at()), whole ? whole->begin : 0);
  return 0;
}
