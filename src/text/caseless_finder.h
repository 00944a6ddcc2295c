// Search of UTF-8 text without regard to case, in every script, by Unicode
// full case folding (case_fold.h): "ВОЙНА" finds "война", "ΣΟΦΊΑ" finds
// "σοφία", "STRASSE" finds "Straße" and "ß" finds "SS". A match is a run of
// whole characters of the text whose folding is the needle's folding, so
// a match never starts or ends inside what one character folds to: "s"
// alone does not find "ß", nor "i" the "İ" that folds to i and a combining
// dot. Bytes that are not UTF-8 are units of their own that match nothing.
// Folding is all there is: a precomposed "é" and "e" with a combining acute
// are different texts, as they are to a byte search.
//
// How it is meant to be used, by a search over a UTF-8 chapter (a code page
// 437 chapter keeps the viewer's own search of its bytes):
//   - one CaselessFinder per search text, built once (it looks at the
//     folding tables then, never while searching);
//   - Find(line, from) on each line for the first match at or after a byte
//     offset, as a byte range of the line. A line is given without its line
//     end; no character folds to or from CR or LF, and a needle holding one
//     matches nothing, so no match crosses a line end, while lines wrapped on
//     screen are still whole lines here;
//   - a CaselessScan fed the chapter's raw bytes piece by piece, cut
//     anywhere, even inside a character, to learn quickly whether a stretch
//     can hold a hit at all, and where the first one starts: a stretch fed
//     with longest_match_bytes() - 1 bytes after it, so that a hit starting
//     near its end is whole, holds a hit of its own when found_at() lies
//     inside it.
// An empty needle matches nothing; what an empty search means (the viewer:
// every line with a character) is the caller's to say.
// The scan looks for the bytes of the forms the needle's first characters
// can take (every UTF-8 form that folds to them, a few at most for a
// letter), 16 or 32 bytes at a time, and folds characters only where those
// bytes stand. Searching never allocates; a finder may be shared by threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

struct TextMatch {
  size_t begin = 0;  // the match's first byte
  size_t end = 0;    // just after its last byte
};

// How the bytes are looked at: one at a time, or 16 or 32 places at once
// with SSE2 or AVX2. All find the same; the best the processor offers is
// used.
enum class FinderScan : uint8_t { Plain, Sse2, Avx2 };
FinderScan BestFinderScan();
// Whether this build and processor offer `scan`.
bool FinderScanOffered(FinderScan scan);

class CaselessFinder {
 public:
  // The needle in UTF-8. One that folds to nothing (empty), that is not
  // UTF-8, or that holds a line end matches nothing.
  explicit CaselessFinder(std::string_view needle);

  // The match that starts first at or after byte `from` of `text`.
  std::optional<TextMatch> Find(std::string_view text, size_t from = 0, FinderScan scan = BestFinderScan()) const;

  // Whether the needle can match anything at all.
  bool matches_something() const { return !folded_.empty(); }
  // No match is longer than this many bytes.
  size_t longest_match_bytes() const { return 4 * folded_.size(); }

 private:
  static constexpr size_t MostAlternatives = 4;
  static constexpr size_t MostConditions = 4;
  static constexpr size_t MostProbes = 12;
  static constexpr size_t MostReach = 48;  // the furthest a condition looks
  // Bytes one of which must stand at `offset` from a match's start.
  struct Condition {
    uint8_t offset = 0;
    uint8_t count = 0;
    uint8_t wanted = 0;  // where its bytes start among all the probes' bytes, in order
    unsigned char bytes[MostAlternatives] = {};
  };
  // What the bytes of a match that starts with one group of forms of the
  // first character hold.
  struct Probe {
    uint8_t count = 0;
    uint8_t first_tests = 0;  // conditions tested before the block is passed over
    bool rare = false;        // for an uncommon form: tested once the gate lets it
    Condition conditions[MostConditions];
  };

  // The probes are built in these steps, in this order.
  void BuildProbes();
  void ChainProbes();
  void MergeProbes();
  void NumberConditions();
  void BuildGate();
  void SpreadBytes();
  // Adds a probe of these conditions, those from `rare` on an uncommon form's.
  void AddProbe(std::vector<Condition> found, size_t rare);
  bool Probed(const unsigned char* p, size_t left) const;
  bool MatchAt(const unsigned char* p, size_t size, size_t at, size_t* end) const;
  std::optional<TextMatch> FindScalar(const unsigned char* p, size_t size, size_t from) const;
  // The vector scans, each in the instructions it needs.
  friend struct CaselessKernels;

  std::vector<char32_t> folded_;  // the needle folded
  std::vector<Probe> probes_;
  size_t reach_ = 0;  // the largest offset a probe looks at
  // The probes for common forms come first, those for rare ones from here
  // on; a block is tested for them only where one of the gate's bytes (the
  // rare forms' lead bytes) stands at offsets gate_low_ to gate_high_ + the
  // block's width. No gate (gate_count_ 0): they are always tested.
  size_t common_probes_ = 0;
  // Each byte the conditions look for, in the order of their `wanted`, then
  // the gate's, spread over a vector register's width.
  struct alignas(32) Spread {
    unsigned char bytes[32];
  };
  std::vector<Spread> spread_;
  // At most MostProbes probes, each with a condition: the vector scans'
  // registers have room for them.
  bool vector_scans_ = false;
  unsigned char gate_[MostAlternatives] = {};
  size_t gate_count_ = 0;
  size_t gate_low_ = 0;
  size_t gate_high_ = 0;
  bool first_byte_[256] = {};
};

// A finder's search over text shown to it piece by piece; a match may
// straddle pieces.
class CaselessScan {
 public:
  explicit CaselessScan(const CaselessFinder& finder);

  void Reset();
  void Feed(std::string_view piece);
  bool found() const { return found_; }
  // Where the first match found starts, in bytes fed since the last Reset.
  uint64_t found_at() const { return found_at_; }
  // Bytes fed since the last Reset.
  uint64_t fed() const { return fed_; }

 private:
  const CaselessFinder& finder_;
  size_t keep_;          // the longest match, less one byte
  std::string carry_;    // the last bytes fed, up to keep_ of them
  std::string scratch_;  // the carry and the head of a new piece
  uint64_t fed_ = 0;
  uint64_t found_at_ = 0;
  bool found_ = false;
};

}  // namespace quire
