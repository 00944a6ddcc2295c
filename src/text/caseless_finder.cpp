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
  ForEachFoldingCharacter([&](char32_t code, const char32_t* to, size_t length) {
    if (length <= count && std::equal(to, to + length, folded)) add(code, length);
  });
  return forms;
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
  // The bytes at one place of each form, as a condition, or none when
  // they are too many to tell much.
  auto condition = [](const std::vector<Form>& at, size_t k, size_t offset, Condition* out) {
    out->offset = static_cast<uint8_t>(offset);
    out->count = 0;
    for (const Form& form : at) {
      const unsigned char byte = form.bytes[k];
      if (std::find(out->bytes, out->bytes + out->count, byte) != out->bytes + out->count) continue;
      if (out->count == MostAlternatives) return false;
      out->bytes[out->count++] = byte;
    }
    return true;
  };
  constexpr size_t MostLooked = 8;
  for (const Form& start : forms_at(0)) {
    first_byte_[start.bytes[0]] = true;
    std::vector<Condition> found;
    for (size_t k = 0; k < start.width; ++k) {
      Condition c;
      condition(std::vector<Form>{start}, k, k, &c);
      found.push_back(c);
    }
    // On through the characters that follow, while their places in the
    // bytes are certain: each form of the next one as wide as the others.
    size_t j = start.folds;
    size_t offset = start.width;
    while (j < n && found.size() < MostLooked) {
      const std::vector<Form>& next = forms_at(j);
      const bool same_width =
          std::all_of(next.begin(), next.end(), [&](const Form& f) { return f.width == next[0].width; });
      const bool same_folds =
          std::all_of(next.begin(), next.end(), [&](const Form& f) { return f.folds == next[0].folds; });
      const size_t width = same_width ? next[0].width : 1;
      for (size_t k = 0; k < width; ++k) {
        Condition c;
        if (condition(next, k, offset + k, &c)) found.push_back(c);
      }
      if (!same_width || !same_folds) break;
      j += next[0].folds;
      offset += width;
    }
    // The first byte, then those that tell most.
    std::stable_partition(found.begin() + 1, found.end(),
                          [](const Condition& c) { return std::none_of(c.bytes, c.bytes + c.count, TellsLittle); });
    found.resize(std::min(found.size(), MostConditions));
    std::sort(found.begin(), found.end(), [](const Condition& a, const Condition& b) { return a.offset < b.offset; });
    Probe probe;
    probe.count = static_cast<uint8_t>(found.size());
    std::copy(found.begin(), found.end(), probe.conditions);
    probes_.push_back(probe);
  }
  // Probes that differ at one place only become one, its bytes joined
  // (a capital and its small letter, mostly).
  auto differ_at_one = [](const Probe& a, const Probe& b, size_t* at) {
    if (a.count != b.count) return false;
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
  for (const Probe& probe : probes_) {
    for (size_t k = 0; k < probe.count; ++k) reach_ = std::max<size_t>(reach_, probe.conditions[k].offset);
  }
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
struct CaselessKernels {
  static std::optional<TextMatch> Sse2(const CaselessFinder& f, const unsigned char* p, size_t size, size_t from) {
    size_t i = from;
    for (; i + 16 + f.reach_ <= size; i += 16) {
      unsigned mask = 0;
      for (const CaselessFinder::Probe& probe : f.probes_) {
        __m128i all = _mm_set1_epi8(-1);
        for (size_t k = 0; k < probe.count; ++k) {
          const CaselessFinder::Condition& c = probe.conditions[k];
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + c.offset));
          __m128i any = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c.bytes[0])));
          for (size_t b = 1; b < c.count; ++b) {
            any = _mm_or_si128(any, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c.bytes[b]))));
          }
          all = _mm_and_si128(all, any);
        }
        mask |= static_cast<unsigned>(_mm_movemask_epi8(all));
      }
      while (mask != 0) {
        const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
        size_t end = 0;
        if (f.MatchAt(p, size, at, &end)) return TextMatch{at, end};
        mask &= mask - 1;
      }
    }
    return f.FindScalar(p, size, i);
  }

  __attribute__((target("avx2"))) static std::optional<TextMatch> Avx2(const CaselessFinder& f, const unsigned char* p,
                                                                       size_t size, size_t from) {
    size_t i = from;
    for (; i + 32 + f.reach_ <= size; i += 32) {
      unsigned mask = 0;
      for (const CaselessFinder::Probe& probe : f.probes_) {
        __m256i all = _mm256_set1_epi8(-1);
        for (size_t k = 0; k < probe.count; ++k) {
          const CaselessFinder::Condition& c = probe.conditions[k];
          const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + c.offset));
          __m256i any = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c.bytes[0])));
          for (size_t b = 1; b < c.count; ++b) {
            any = _mm256_or_si256(any, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c.bytes[b]))));
          }
          all = _mm256_and_si256(all, any);
        }
        mask |= static_cast<unsigned>(_mm256_movemask_epi8(all));
      }
      while (mask != 0) {
        const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
        size_t end = 0;
        if (f.MatchAt(p, size, at, &end)) return TextMatch{at, end};
        mask &= mask - 1;
      }
    }
    return Sse2(f, p, size, i);
  }
};
#endif

std::optional<TextMatch> CaselessFinder::Find(std::string_view text, size_t from) const {
  if (folded_.empty() || from >= text.size()) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
#if defined(__SSE2__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? CaselessKernels::Avx2(*this, p, text.size(), from) : CaselessKernels::Sse2(*this, p, text.size(), from);
#else
  return FindScalar(p, text.size(), from);
#endif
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
