// Whether bytes are well-formed UTF-8. Auto looks at the first MiB of a
// chapter before its first page shows, so the bytes are looked at 64 at a
// time with the processor's vector instructions where it has them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quire {

// What a lead byte asks of the bytes after it: how many continue its
// character (none for a byte that cannot lead), and the range the next one
// must lie in so that no character is written longer than it needs, nor as
// a surrogate, nor past the last code point.
struct Utf8Lead {
  uint8_t needed;
  uint8_t low;
  uint8_t high;
};

constexpr Utf8Lead Utf8LeadOf(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  return {0, 0, 0};
}

// How the bytes are looked at: one at a time, or 64 at once with SSE2 or
// AVX2. All give the same answers; the best the processor offers is used.
enum class Utf8Scan : uint8_t { Plain, Sse2, Avx2 };
Utf8Scan BestUtf8Scan();
// Whether this build and processor offer `scan`.
bool Utf8ScanOffered(Utf8Scan scan);

// How many bytes of `text` are well-formed UTF-8, stopping before the first
// malformed byte or before a character the text cuts off (*cut then says
// so). Sets *multi_byte on meeting a byte that leads a character of more
// than one byte; where the bytes are not well formed that decides nothing.
size_t WellFormedUtf8(const char* text, size_t size, bool* multi_byte, bool* cut, Utf8Scan scan = BestUtf8Scan());

}  // namespace quire
