#include "text/caseless_finder.h"

#include <algorithm>
#include <cstring>

#include "text/case_fold.h"
#include "text/utf8_decode.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quire {

namespace {

// One character that may stand at a place in a match: its code point, how
// many of the needle's folded code points it covers, and its bytes.
struct Form {
  char32_t code = 0;
  size_t folds = 0;
  unsigned char bytes[4] = {};
  size_t width = 0;
};

// A character whose folding is not itself alone, found by the first code
// point it folds to.
struct Folding {
  char32_t first = 0;
  char32_t code = 0;
  char32_t folded[MostFolded] = {};
  size_t count = 0;
};

// Every such character, by `first`; made once, by the first finder (43 kB).
const std::vector<Folding>& FoldingsByFirst() {
  static const std::vector<Folding> all = [] {
    std::vector<Folding> list;
    ForEachFoldingCharacter([&](char32_t code, const char32_t* folded, size_t count) {
      Folding f;
      f.first = folded[0];
      f.code = code;
      std::copy_n(folded, count, f.folded);
      f.count = count;
      list.push_back(f);
    });
    std::sort(list.begin(), list.end(), [](const Folding& a, const Folding& b) { return a.first < b.first; });
    return list;
  }();
  return all;
}

// Every character whose folding is the start of folded[0..count): the
// first folded code point itself (a folding folds to itself) and every
// character that folds to it or to it and what follows.
std::vector<Form> FormsStarting(const char32_t* folded, size_t count) {
  std::vector<Form> forms;
  auto add = [&](char32_t code, size_t folds) {
    Form form;
    form.code = code;
    form.folds = folds;
    form.width = EncodeUtf8(code, form.bytes);
    forms.push_back(form);
  };
  add(folded[0], 1);
  const std::vector<Folding>& all = FoldingsByFirst();
  const auto from =
      std::lower_bound(all.begin(), all.end(), folded[0], [](const Folding& f, char32_t c) { return f.first < c; });
  for (auto f = from; f != all.end() && f->first == folded[0]; ++f) {
    if (f->count <= count && std::equal(f->folded, f->folded + f->count, folded)) add(f->code, f->count);
  }
  return forms;
}

// The forms in groups of one width and one count of folded code points.
std::vector<std::vector<Form>> GroupsOf(const std::vector<Form>& forms) {
  std::vector<std::vector<Form>> groups;
  for (const Form& form : forms) {
    auto group = std::find_if(groups.begin(), groups.end(), [&](const std::vector<Form>& g) {
      return g[0].width == form.width && g[0].folds == form.folds;
    });
    if (group == groups.end()) {
      groups.push_back({form});
    } else {
      group->push_back(form);
    }
  }
  return groups;
}

// The distinct bytes at place k of the forms, written to `out`: how many
// there are, or more than `most` once they do not fit.
size_t DistinctBytesAt(const std::vector<Form>& forms, size_t k, unsigned char* out, size_t most) {
  size_t count = 0;
  for (const Form& form : forms) {
    const unsigned char byte = form.bytes[k];
    if (std::find(out, out + count, byte) != out + count) continue;
    if (count == most) return most + 1;
    out[count++] = byte;
  }
  return count;
}

// A lead byte of a character of two or more bytes: the same few stand
// before most characters of a script, so they tell little.
bool TellsLittle(unsigned char byte) { return byte >= 0xC0; }

}  // namespace

CaselessFinder::CaselessFinder(std::string_view needle) {
  const auto* p = reinterpret_cast<const unsigned char*>(needle.data());
  for (size_t i = 0; i < needle.size();) {
    size_t length = 0;
    const char32_t unit = DecodeUtf8(p + i, needle.size() - i, &length);
    if (IsNotUtf8(unit) || unit == '\n' || unit == '\r') {
      folded_.clear();
      return;
    }
    char32_t folded[MostFolded];
    folded_.insert(folded_.end(), folded, folded + CaseFold(unit, folded));
    i += length;
  }
  if (!folded_.empty()) BuildProbes();
}

void CaselessFinder::BuildProbes() {
  ChainProbes();
  MergeProbes();
  NumberConditions();
  BuildGate();
  SpreadBytes();
}

void CaselessFinder::ChainProbes() {
  const size_t n = folded_.size();
  std::vector<std::vector<Form>> forms(n);
  std::vector<bool> known(n, false);
  auto forms_at = [&](size_t j) -> const std::vector<Form>& {
    if (!known[j]) {
      forms[j] = FormsStarting(folded_.data() + j, n - j);
      known[j] = true;
    }
    return forms[j];
  };
  for (const Form& start : forms_at(0)) first_byte_[start.bytes[0]] = true;
  // Along the needle, each place's forms in groups of one width and one
  // count of folded code points. The main group, as wide as the folded code
  // point itself and covering it alone, goes on to the next place, its
  // bytes at certain offsets; each other group (a sign for a letter, a
  // character that folds to two) ends a probe of its own.
  constexpr size_t MostLooked = 8;
  std::vector<Condition> chain;
  size_t offset = 0;
  for (size_t j = 0;; ++j) {
    unsigned char bytes[4];
    const size_t main_width = EncodeUtf8(folded_[j], bytes);
    const std::vector<std::vector<Form>> groups = GroupsOf(forms_at(j));
    // Past the first place, the probe for each other group is left out
    // by ending the chain here instead, once they would be too many.
    if (j > 0 && probes_.size() + groups.size() > MostProbes) break;
    std::vector<Condition> next_chain;
    for (const std::vector<Form>& group : groups) {
      std::vector<Condition> found = chain;
      const size_t own = found.size();
      for (size_t k = 0; k < group[0].width; ++k) {
        // The bytes at one place of each form, as a condition, or none
        // when they are too many to tell much.
        Condition c;
        c.offset = static_cast<uint8_t>(offset + k);
        const size_t count = DistinctBytesAt(group, k, c.bytes, MostAlternatives);
        if (count > MostAlternatives) continue;
        c.count = static_cast<uint8_t>(count);
        found.push_back(c);
      }
      if (group[0].width == main_width && group[0].folds == 1) {
        next_chain = std::move(found);
      } else {
        AddProbe(std::move(found), own);
      }
    }
    chain = std::move(next_chain);
    offset += main_width;
    if (j + 1 == n || chain.size() >= MostLooked || offset + 4 > MostReach) break;
  }
  const size_t chained = chain.size();
  AddProbe(std::move(chain), chained);
}

// A probe of at most MostConditions conditions, in the order they are
// tested. Those from `rare` on are an uncommon form's bytes: its lead
// byte, first, stands in few texts, and alone passes over most blocks.
// Else the first and the last that tell most, far apart, come first.
void CaselessFinder::AddProbe(std::vector<Condition> found, size_t rare) {
  Probe probe;
  if (rare < found.size()) {
    std::rotate(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(rare), found.end());
    probe.first_tests = 1;
    probe.rare = true;
  } else {
    const auto telling = std::stable_partition(found.begin(), found.end(), [](const Condition& c) {
      return std::none_of(c.bytes, c.bytes + c.count, TellsLittle);
    });
    if (telling - found.begin() > 2) std::rotate(found.begin() + 1, telling - 1, telling);
    probe.first_tests = static_cast<uint8_t>(std::min<size_t>(found.size(), 2));
  }
  found.resize(std::min(found.size(), MostConditions));
  probe.count = static_cast<uint8_t>(found.size());
  std::copy(found.begin(), found.end(), probe.conditions);
  probes_.push_back(probe);
}

void CaselessFinder::MergeProbes() {
  // Probes that differ at one place only become one, its bytes joined
  // (a capital and its small letter, mostly).
  auto differ_at_one = [](const Probe& a, const Probe& b, size_t* at) {
    if (a.count != b.count || a.first_tests != b.first_tests || a.rare != b.rare) return false;
    size_t differing = 0;
    for (size_t k = 0; k < a.count; ++k) {
      const Condition& x = a.conditions[k];
      const Condition& y = b.conditions[k];
      if (x.offset != y.offset) return false;
      if (x.count == y.count && std::equal(x.bytes, x.bytes + x.count, y.bytes)) continue;
      ++differing;
      *at = k;
    }
    return differing <= 1;
  };
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t a = 0; a < probes_.size() && !merged; ++a) {
      for (size_t b = a + 1; b < probes_.size() && !merged; ++b) {
        size_t at = 0;
        if (!differ_at_one(probes_[a], probes_[b], &at)) continue;
        Condition& into = probes_[a].conditions[at];
        const Condition& from = probes_[b].conditions[at];
        Condition joined = into;
        bool fits = true;
        for (size_t k = 0; k < from.count && fits; ++k) {
          if (std::find(joined.bytes, joined.bytes + joined.count, from.bytes[k]) != joined.bytes + joined.count) {
            continue;
          }
          if (joined.count == MostAlternatives) {
            fits = false;
          } else {
            joined.bytes[joined.count++] = from.bytes[k];
          }
        }
        if (!fits) continue;
        into = joined;
        probes_.erase(probes_.begin() + static_cast<std::ptrdiff_t>(b));
        merged = true;
      }
    }
  }
}

void CaselessFinder::NumberConditions() {
  std::stable_partition(probes_.begin(), probes_.end(), [](const Probe& probe) { return !probe.rare; });
  common_probes_ = static_cast<size_t>(
      std::find_if(probes_.begin(), probes_.end(), [](const Probe& probe) { return probe.rare; }) - probes_.begin());
  size_t wanted = 0;
  for (Probe& probe : probes_) {
    for (size_t k = 0; k < probe.count; ++k) {
      Condition& c = probe.conditions[k];
      reach_ = std::max<size_t>(reach_, c.offset);
      c.wanted = static_cast<uint8_t>(wanted);
      wanted += c.count;
    }
  }
}

void CaselessFinder::BuildGate() {
  // The gate: every rare probe's first bytes, when they are few and near.
  gate_low_ = reach_;
  bool too_many = false;
  for (size_t q = common_probes_; q < probes_.size(); ++q) {
    const Condition& c = probes_[q].conditions[0];
    gate_low_ = std::min<size_t>(gate_low_, c.offset);
    gate_high_ = std::max<size_t>(gate_high_, c.offset);
    for (size_t b = 0; b < c.count && !too_many; ++b) {
      if (std::find(gate_, gate_ + gate_count_, c.bytes[b]) != gate_ + gate_count_) continue;
      too_many = gate_count_ == MostAlternatives;
      if (!too_many) gate_[gate_count_++] = c.bytes[b];
    }
  }
  // Two loads of 16 bytes at gate_low_ and gate_high_ cover it all.
  if (too_many || gate_high_ - gate_low_ > 16) gate_count_ = 0;
}

void CaselessFinder::SpreadBytes() {
  auto spread = [&](unsigned char byte) {
    Spread s;
    std::fill(std::begin(s.bytes), std::end(s.bytes), byte);
    spread_.push_back(s);
  };
  for (const Probe& probe : probes_) {
    for (size_t k = 0; k < probe.count; ++k)
      std::for_each_n(probe.conditions[k].bytes, probe.conditions[k].count, spread);
  }
  std::for_each_n(gate_, gate_count_, spread);
  // Never so with the Unicode data of today; the plain scan holds for any.
  vector_scans_ = probes_.size() <= MostProbes &&
                  std::none_of(probes_.begin(), probes_.end(), [](const Probe& probe) { return probe.count == 0; });
}

bool CaselessFinder::Probed(const unsigned char* p, size_t left) const {
  for (const Probe& probe : probes_) {
    bool holds = true;
    for (size_t k = 0; k < probe.count && holds; ++k) {
      const Condition& c = probe.conditions[k];
      holds = c.offset < left && std::find(c.bytes, c.bytes + c.count, p[c.offset]) != c.bytes + c.count;
    }
    if (holds) return true;
  }
  return false;
}

bool CaselessFinder::MatchAt(const unsigned char* p, size_t size, size_t at, size_t* end) const {
  const size_t n = folded_.size();
  size_t j = 0;
  while (j < n) {
    if (at >= size) return false;
    size_t length = 0;
    const char32_t unit = DecodeUtf8(p + at, size - at, &length);
    char32_t folded[MostFolded];
    const size_t count = CaseFold(unit, folded);
    if (j + count > n || !std::equal(folded, folded + count, folded_.data() + j)) return false;
    j += count;
    at += length;
  }
  *end = at;
  return true;
}

std::optional<TextMatch> CaselessFinder::FindScalar(const unsigned char* p, size_t size, size_t from) const {
  for (size_t i = from; i < size; ++i) {
    size_t end = 0;
    if (first_byte_[p[i]] && Probed(p + i, size - i) && MatchAt(p, size, i, &end)) return TextMatch{i, end};
  }
  return std::nullopt;
}

#if defined(__SSE2__)
// Each block of 16 or 32 starting places: the first conditions of every
// probe (of the rare ones only where the gate lets them), and the block
// passed over when no place holds them all for some probe; else the rest
// of them, and the places every condition of some probe holds at are
// matched in full. The last places, too near the end for a block's loads,
// are looked at in a copy with zeros after them: a zero byte found there is
// beyond the text, where MatchAt finds nothing.
struct CaselessKernels {
  using Spread = CaselessFinder::Spread;
  using Condition = CaselessFinder::Condition;
  using Probe = CaselessFinder::Probe;

  static __m128i Spread16(const Spread& s) { return _mm_load_si128(reinterpret_cast<const __m128i*>(s.bytes)); }

  static __m128i Holds16(const unsigned char* at, const Condition& c, const Spread* wanted) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + c.offset));
    const Spread* bytes = wanted + c.wanted;
    __m128i any = _mm_cmpeq_epi8(v, Spread16(bytes[0]));
    for (size_t b = 1; b < c.count; ++b) any = _mm_or_si128(any, _mm_cmpeq_epi8(v, Spread16(bytes[b])));
    return any;
  }

  // The places of the 16 starting at `at` where some probe holds.
  __attribute__((always_inline)) static unsigned Block16(const CaselessFinder& f, const unsigned char* at) {
    const Spread* wanted = f.spread_.data();
    const size_t probes = f.probes_.size();
    size_t tested = f.common_probes_;
    if (tested < probes && f.gate_count_ > 0) {
      const Spread* gate = wanted + f.spread_.size() - f.gate_count_;
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + f.gate_low_));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + f.gate_high_));
      __m128i seen = _mm_setzero_si128();
      for (size_t g = 0; g < f.gate_count_; ++g) {
        const __m128i byte = Spread16(gate[g]);
        seen = _mm_or_si128(seen, _mm_or_si128(_mm_cmpeq_epi8(low, byte), _mm_cmpeq_epi8(high, byte)));
      }
      if (_mm_movemask_epi8(seen) != 0) tested = probes;
    } else {
      tested = probes;
    }
    __m128i held[CaselessFinder::MostProbes];
    __m128i some = _mm_setzero_si128();
    for (size_t q = 0; q < tested; ++q) {
      const Probe& probe = f.probes_[q];
      held[q] = Holds16(at, probe.conditions[0], wanted);
      if (probe.first_tests > 1) held[q] = _mm_and_si128(held[q], Holds16(at, probe.conditions[1], wanted));
      some = _mm_or_si128(some, held[q]);
    }
    if (_mm_movemask_epi8(some) == 0) return 0;
    unsigned mask = 0;
    for (size_t q = 0; q < tested; ++q) {
      const Probe& probe = f.probes_[q];
      for (size_t k = probe.first_tests; k < probe.count; ++k) {
        held[q] = _mm_and_si128(held[q], Holds16(at, probe.conditions[k], wanted));
      }
      mask |= static_cast<unsigned>(_mm_movemask_epi8(held[q]));
    }
    return mask;
  }

  __attribute__((target("avx2"))) static __m256i Spread32(const Spread& s) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(s.bytes));
  }

  __attribute__((target("avx2"))) static __m256i Holds32(const unsigned char* at, const Condition& c,
                                                         const Spread* wanted) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + c.offset));
    const Spread* bytes = wanted + c.wanted;
    __m256i any = _mm256_cmpeq_epi8(v, Spread32(bytes[0]));
    for (size_t b = 1; b < c.count; ++b) any = _mm256_or_si256(any, _mm256_cmpeq_epi8(v, Spread32(bytes[b])));
    return any;
  }

  // The places of the 32 starting at `at` where some probe holds.
  __attribute__((always_inline, target("avx2"))) static unsigned Block32(const CaselessFinder& f,
                                                                         const unsigned char* at) {
    const Spread* wanted = f.spread_.data();
    const size_t probes = f.probes_.size();
    size_t tested = f.common_probes_;
    if (tested < probes && f.gate_count_ > 0) {
      const Spread* gate = wanted + f.spread_.size() - f.gate_count_;
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + f.gate_low_));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + f.gate_high_));
      __m256i seen = _mm256_setzero_si256();
      for (size_t g = 0; g < f.gate_count_; ++g) {
        const __m256i byte = Spread32(gate[g]);
        seen = _mm256_or_si256(seen, _mm256_or_si256(_mm256_cmpeq_epi8(low, byte), _mm256_cmpeq_epi8(high, byte)));
      }
      if (!_mm256_testz_si256(seen, seen)) tested = probes;
    } else {
      tested = probes;
    }
    __m256i held[CaselessFinder::MostProbes];
    __m256i some = _mm256_setzero_si256();
    for (size_t q = 0; q < tested; ++q) {
      const Probe& probe = f.probes_[q];
      held[q] = Holds32(at, probe.conditions[0], wanted);
      if (probe.first_tests > 1) held[q] = _mm256_and_si256(held[q], Holds32(at, probe.conditions[1], wanted));
      some = _mm256_or_si256(some, held[q]);
    }
    if (_mm256_testz_si256(some, some)) return 0;
    unsigned mask = 0;
    for (size_t q = 0; q < tested; ++q) {
      const Probe& probe = f.probes_[q];
      for (size_t k = probe.first_tests; k < probe.count; ++k) {
        held[q] = _mm256_and_si256(held[q], Holds32(at, probe.conditions[k], wanted));
      }
      mask |= static_cast<unsigned>(_mm256_movemask_epi8(held[q]));
    }
    return mask;
  }

  // The first match among the places of `mask`, counted from `base`.
  static std::optional<TextMatch> MatchIn(const CaselessFinder& f, const unsigned char* p, size_t size, size_t base,
                                          unsigned mask) {
    while (mask != 0) {
      const size_t start = base + static_cast<size_t>(__builtin_ctz(mask));
      size_t end = 0;
      if (f.MatchAt(p, size, start, &end)) return TextMatch{start, end};
      mask &= mask - 1;
    }
    return std::nullopt;
  }

  // The last places, from i on, too near the end for a block's loads, in
  // a copy with zeros after them; how many there are.
  static constexpr size_t TailBytes = 64 + 2 * CaselessFinder::MostReach;
  static size_t CopyTail(const unsigned char* p, size_t size, size_t i, unsigned char* tail) {
    const size_t left = size - i;  // below a block's width + reach_
    std::memcpy(tail, p + i, left);
    return left;
  }

  static std::optional<TextMatch> Sse2(const CaselessFinder& f, const unsigned char* p, size_t size, size_t from) {
    size_t i = from;
    for (; i + 16 + f.reach_ <= size; i += 16) {
      if (const unsigned mask = Block16(f, p + i)) {
        if (auto match = MatchIn(f, p, size, i, mask)) return match;
      }
    }
    alignas(32) unsigned char tail[TailBytes] = {};
    const size_t left = i < size ? CopyTail(p, size, i, tail) : 0;
    for (size_t t = 0; t < left; t += 16) {
      const unsigned mask = Block16(f, tail + t) & (left - t < 16 ? (1u << (left - t)) - 1 : ~0u);
      if (auto match = MatchIn(f, p, size, i + t, mask)) return match;
    }
    return std::nullopt;
  }

  __attribute__((target("avx2"))) static std::optional<TextMatch> Avx2(const CaselessFinder& f, const unsigned char* p,
                                                                       size_t size, size_t from) {
    size_t i = from;
    for (; i + 32 + f.reach_ <= size; i += 32) {
      if (const unsigned mask = Block32(f, p + i)) {
        if (auto match = MatchIn(f, p, size, i, mask)) return match;
      }
    }
    alignas(32) unsigned char tail[TailBytes] = {};
    const size_t left = i < size ? CopyTail(p, size, i, tail) : 0;
    for (size_t t = 0; t < left; t += 32) {
      const unsigned mask = Block32(f, tail + t) & (left - t < 32 ? (1u << (left - t)) - 1 : ~0u);
      if (auto match = MatchIn(f, p, size, i + t, mask)) return match;
    }
    return std::nullopt;
  }
};
#endif

FinderScan BestFinderScan() {
#if defined(__SSE2__)
  static const FinderScan best = __builtin_cpu_supports("avx2") ? FinderScan::Avx2 : FinderScan::Sse2;
  return best;
#else
  return FinderScan::Plain;
#endif
}

bool FinderScanOffered(FinderScan scan) {
#if defined(__SSE2__)
  return scan != FinderScan::Avx2 || __builtin_cpu_supports("avx2");
#else
  return scan == FinderScan::Plain;
#endif
}

std::optional<TextMatch> CaselessFinder::Find(std::string_view text, size_t from,
                                              [[maybe_unused]] FinderScan scan) const {
  if (folded_.empty() || from >= text.size()) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
#if defined(__SSE2__)
  if (vector_scans_) {
    if (scan == FinderScan::Avx2) return CaselessKernels::Avx2(*this, p, text.size(), from);
    if (scan == FinderScan::Sse2) return CaselessKernels::Sse2(*this, p, text.size(), from);
  }
#endif
  return FindScalar(p, text.size(), from);
}

CaselessScan::CaselessScan(const CaselessFinder& finder)
    : finder_(finder), keep_(finder.longest_match_bytes() > 0 ? finder.longest_match_bytes() - 1 : 0) {
  // Room for the longest carry now, so that feeding never allocates.
  carry_.reserve(keep_);
  scratch_.reserve(2 * keep_);
}

void CaselessScan::Reset() {
  carry_.clear();
  fed_ = 0;
  found_at_ = 0;
  found_ = false;
}

void CaselessScan::Feed(std::string_view piece) {
  const uint64_t piece_start = fed_;
  fed_ += piece.size();
  if (found_ || !finder_.matches_something()) return;
  // A match that starts in the pieces before and ends in this one.
  if (!carry_.empty()) {
    scratch_.assign(carry_);
    scratch_.append(piece.substr(0, std::min(piece.size(), keep_)));
    const auto match = finder_.Find(scratch_);
    if (match && match->begin < carry_.size()) {
      found_ = true;
      found_at_ = piece_start - carry_.size() + match->begin;
      return;
    }
  }
  if (const auto match = finder_.Find(piece)) {
    found_ = true;
    found_at_ = piece_start + match->begin;
    return;
  }
  // The tail a match starting here could still need, with what came
  // before when this piece is shorter than that.
  if (piece.size() >= keep_) {
    carry_.assign(piece.substr(piece.size() - keep_));
  } else {
    carry_.append(piece);
    if (carry_.size() > keep_) carry_.erase(0, carry_.size() - keep_);
  }
}

}  // namespace quire
