#include "book/crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quire {

namespace {

#if defined(__x86_64__)

// The checksum is the remainder mod P(x) of the message M(x), its first
// bit the highest power, times x^32, all in GF(2). In the reflected order
// ZIP uses, bit 0 of each byte is its highest power, so a 128-bit register
// loaded from 16 bytes holds 128 coefficients with the highest at bit 0.
//
// Folding: 64 bits h lying at bit s of M x^32 may be taken out and h times
// (x^e mod P) added back as the 128 bits from s + e - 64 on, since both
// stand for h times the same power of x: the remainder stays. The two
// halves of a 128-bit block are so folded onto a block 512 bits later with
// e = 576 and 512, and onto the next block with 192 and 128 (in 256-bit
// registers, two blocks each, 1024 bits on with 1088 and 1024, and a pair
// onto the next with 320 and 256). Multiplying
// two reflected numbers carries the product one place up, and a 32-bit
// constant's product fills a 128-bit register from its 32nd place: so each
// constant is x^(e-32) mod P, reflected in 32 bits and shifted up by one.
//
// What is left, 128 bits followed by the 32 zero bits of x^32, is folded
// to 64 bits W (its first 64 with e = 128, then the first 32 of the rest
// with e = 96), whose remainder Barrett's reduction finds: with mu = x^64
// div P, the first 32 bits of (W's first 32 bits) * mu are q = W div P,
// and W + q P is W mod P, in W's last 32 bits.
constexpr uint64_t Polynomial = 0x104C11DB7;  // x^32 + ... + 1, bit i the coefficient of x^i

// x^n mod P, bit i the coefficient of x^i.
constexpr uint64_t PowerModP(unsigned n) {
  uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r >> 32) r ^= Polynomial;
  }
  return r;
}

// x^64 div P: long division, one bit of the dividend at a time.
constexpr uint64_t X64DivP() {
  uint64_t remainder = 0, quotient = 0;
  for (int bit = 64; bit >= 0; --bit) {
    remainder = (remainder << 1) | (bit == 64 ? 1 : 0);
    quotient <<= 1;
    if (remainder >> 32) {
      remainder ^= Polynomial;
      quotient |= 1;
    }
  }
  return quotient;
}

// The low `bits` bits of v in reverse order.
constexpr uint64_t Reflected(uint64_t v, unsigned bits) {
  uint64_t r = 0;
  for (unsigned i = 0; i < bits; ++i) r |= ((v >> i) & 1) << (bits - 1 - i);
  return r;
}

// The constant that multiplies a half by x^e mod P.
constexpr long long FoldBy(unsigned e) {
  const uint64_t k = Reflected(PowerModP(e - 32), 32) << 1;
  return static_cast<long long>(k);
}

constexpr long long Mu = static_cast<long long>(Reflected(X64DivP(), 33));
constexpr long long ReflectedPolynomial = static_cast<long long>(Reflected(Polynomial, 33));

// Folding needs four blocks to start with: of 16 bytes, or of 32 in the
// 256-bit registers.
constexpr size_t FoldMinimum = 64;
constexpr size_t WideFoldMinimum = 256;

#define QUIRE_FOLDS __attribute__((target("pclmul,sse4.1")))
#define QUIRE_FOLDS_WIDE __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

// x folded onto `onto`: its low half (its first 64 bits) times k's low
// constant, its high half times k's high constant.
QUIRE_FOLDS __m128i Fold(__m128i x, __m128i k, __m128i onto) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), onto);
}

QUIRE_FOLDS __m128i Load(const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// The checksum register (not inverted) after the bytes folded into x0 and
// then bytes [0, n), n a multiple of 16.
QUIRE_FOLDS uint32_t FinishFolding(__m128i x0, const unsigned char* p, size_t n) {
  const __m128i by128 = _mm_set_epi64x(FoldBy(128), FoldBy(128 + 64));
  for (; n >= 16; p += 16, n -= 16) x0 = Fold(x0, by128, Load(p));

  // 128 bits and x^32's 32 to 96, and 96 to the 64 bits W.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(x0, by128, 0x10));
  x0 = _mm_xor_si128(_mm_srli_si128(x0, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x0, low32), _mm_cvtsi64_si128(FoldBy(96)), 0x00));

  // Barrett's reduction of W, low in the register.
  const __m128i barrett = _mm_set_epi64x(Mu, ReflectedPolynomial);
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x0, q), 1));
}

// The checksum register (not inverted) after bytes [0, n), n a multiple of
// 16 and at least FoldMinimum: four blocks folded forward 512 bits at a
// time, each on its own chain so that the multiplications overlap.
QUIRE_FOLDS uint32_t FoldBlocks(uint32_t crc, const unsigned char* p, size_t n) {
  const __m128i by512 = _mm_set_epi64x(FoldBy(512), FoldBy(512 + 64));
  const __m128i by128 = _mm_set_epi64x(FoldBy(128), FoldBy(128 + 64));
  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x0 = Fold(x0, by512, Load(p));
    x1 = Fold(x1, by512, Load(p + 16));
    x2 = Fold(x2, by512, Load(p + 32));
    x3 = Fold(x3, by512, Load(p + 48));
  }
  return FinishFolding(Fold(Fold(Fold(x0, by128, x1), by128, x2), by128, x3), p, n);
}

// The same in 256-bit registers, two blocks each, where the processor
// multiplies them: twice the bytes for each multiplication.
QUIRE_FOLDS_WIDE __m256i FoldWide(__m256i x, __m256i k, __m256i onto) {
  return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), _mm256_clmulepi64_epi128(x, k, 0x11)),
                          onto);
}

QUIRE_FOLDS_WIDE __m256i LoadWide(const unsigned char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// As FoldBlocks, n at least WideFoldMinimum: four pairs of blocks folded
// forward 1024 bits at a time.
QUIRE_FOLDS_WIDE uint32_t FoldBlocksWide(uint32_t crc, const unsigned char* p, size_t n) {
  const __m256i by1024 = _mm256_set_epi64x(FoldBy(1024), FoldBy(1024 + 64), FoldBy(1024), FoldBy(1024 + 64));
  const __m256i by256 = _mm256_set_epi64x(FoldBy(256), FoldBy(256 + 64), FoldBy(256), FoldBy(256 + 64));
  __m256i x0 = _mm256_xor_si256(LoadWide(p), _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, static_cast<int>(crc)));
  __m256i x1 = LoadWide(p + 32), x2 = LoadWide(p + 64), x3 = LoadWide(p + 96);
  for (p += 128, n -= 128; n >= 128; p += 128, n -= 128) {
    x0 = FoldWide(x0, by1024, LoadWide(p));
    x1 = FoldWide(x1, by1024, LoadWide(p + 32));
    x2 = FoldWide(x2, by1024, LoadWide(p + 64));
    x3 = FoldWide(x3, by1024, LoadWide(p + 96));
  }
  x0 = FoldWide(FoldWide(FoldWide(x0, by256, x1), by256, x2), by256, x3);
  // The pair's first block onto its second. The upper halves of the wide
  // registers are cleared before the narrow code runs on: the processor
  // would otherwise keep them at a cost of some hundred cycles.
  const __m128i by128 = _mm_set_epi64x(FoldBy(128), FoldBy(128 + 64));
  const __m128i x = Fold(_mm256_castsi256_si128(x0), by128, _mm256_extracti128_si256(x0, 1));
  _mm256_zeroupper();
  return FinishFolding(x, p, n);
}

#undef QUIRE_FOLDS
#undef QUIRE_FOLDS_WIDE

enum class Folding { None, Narrow, Wide };

Folding FoldingHere() {
  static const Folding folding = [] {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse4.1")) return Folding::None;
    if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2")) return Folding::Wide;
    return Folding::Narrow;
  }();
  return folding;
}

#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const void* bytes, size_t n) {
  const auto* p = static_cast<const unsigned char*>(bytes);
#if defined(__x86_64__)
  if (const Folding folding = n >= FoldMinimum ? FoldingHere() : Folding::None; folding != Folding::None) {
    const size_t whole = n & ~size_t{15};
    crc = ~(folding == Folding::Wide && whole >= WideFoldMinimum ? FoldBlocksWide(~crc, p, whole)
                                                                 : FoldBlocks(~crc, p, whole));
    p += whole;
    n -= whole;
  }
#endif
  // Short runs, the last few bytes, and processors without the
  // multiplication: zlib's tables.
  return static_cast<uint32_t>(crc32_z(crc, p, n));
}

}  // namespace quire
