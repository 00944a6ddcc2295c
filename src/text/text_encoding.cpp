#include "text/text_encoding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/chapter_source.h"
#include "text/cp437.h"
#include "text/line_rule.h"
#include "text/utf8_check.h"

namespace quire {

namespace {

// What a fold shows lies in the first plane (an initialiser beyond it would
// not compile), so its characters take two bytes each: 12 bytes an entry.
struct FoldEntry {
  char32_t code_point;
  char16_t shown[3];
  uint8_t count;
};

constexpr FoldEntry Folds[] = {
#include "text/unicode_fold.inc"
};

constexpr char32_t LastCodePoint = 0x10FFFF;
constexpr size_t PageBits = 8;
constexpr size_t PageSize = size_t{1} << PageBits;
constexpr size_t Pages = (LastCodePoint >> PageBits) + 1;

constexpr ShownCells Unknown{1, {'?', 0, 0}};

// Cell bytes that act instead of showing when written (bell, backspace,
// line feed, carriage return): no decoded character becomes one of them.
bool ActsOnScreen(int byte) { return byte == 7 || byte == 8 || byte == 10 || byte == 13; }

// Every code point's cells, a page of 256 at a time, each page built when
// a character of it is first looked up (a chapter needs a handful); pages
// that hold no fold nor glyph share one where every character shows as
// '?'. Several threads may look up at once: a page is built under a lock
// and published whole.
class ShownTable {
 public:
  using Page = std::array<ShownCells, PageSize>;

  // Nothing to build before the first look-up, so that the first chapter
  // decoded pays for the pages it looks up and no more. The pages built
  // are owned through pages_.
  constexpr ShownTable() = default;
  ~ShownTable() {
    for (auto& page : pages_) {
      const Page* built = page.load(std::memory_order_relaxed);
      if (built != &UnknownPage) delete built;
    }
  }
  ShownTable(const ShownTable&) = delete;
  ShownTable& operator=(const ShownTable&) = delete;

  const ShownCells& operator[](char32_t cp) const {
    const Page* page = pages_[cp >> PageBits].load(std::memory_order_acquire);
    if (!page) page = Build(cp >> PageBits);
    return (*page)[cp & (PageSize - 1)];
  }

 private:
  const Page* Build(char32_t number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const Page* done = pages_[number].load(std::memory_order_acquire)) return done;
    const char32_t first = number << PageBits, end = first + PageSize;
    auto page = std::make_unique<Page>(UnknownPage);
    bool any = false;
    const auto folds = std::lower_bound(std::begin(Folds), std::end(Folds), first,
                                        [](const FoldEntry& f, char32_t cp) { return f.code_point < cp; });
    for (auto fold = folds; fold != std::end(Folds) && fold->code_point < end; ++fold) {
      ShownCells cells{0, {0, 0, 0}};
      for (uint8_t i = 0; i < fold->count; ++i) {
        const int byte = UnicodeToCp437(fold->shown[i]);
        cells.bytes[cells.count++] = byte > 0 && !ActsOnScreen(byte) ? static_cast<char>(byte) : '?';
      }
      (*page)[fold->code_point - first] = cells;
      any = true;
    }
    // A glyph of its own wins over a fold.
    for (const auto& [cp, byte] : GlyphsByCodePoint()) {
      if (cp < first || cp >= end || cp < 0x80 || ActsOnScreen(byte)) continue;
      (*page)[cp - first] = ShownCells{1, {static_cast<char>(byte), 0, 0}};
      any = true;
    }
    if (number == 0) {
      for (char32_t cp = 0; cp < 0x80; ++cp) (*page)[cp] = ShownCells{1, {static_cast<char>(cp), 0, 0}};
      any = true;
    }
    const Page* built = any ? page.release() : &UnknownPage;
    pages_[number].store(built, std::memory_order_release);
    return built;
  }

  static constexpr Page UnknownPage = [] {
    Page page;
    page.fill(Unknown);
    return page;
  }();
  mutable std::array<std::atomic<const Page*>, Pages> pages_{};
  mutable std::mutex mutex_;
};

const ShownTable& Table() {
  static const ShownTable table;
  return table;
}

size_t Put(const ShownCells& cells, char* out) {
  std::memcpy(out, cells.bytes, sizeof cells.bytes);
  return cells.count;
}

// Latin-1 bytes are the first 256 code points.
const std::array<ShownCells, 256>& Latin1Table() {
  static const auto table = [] {
    std::array<ShownCells, 256> cells{};
    for (size_t b = 0; b < cells.size(); ++b) cells[b] = Table()[static_cast<char32_t>(b)];
    return cells;
  }();
  return table;
}

}  // namespace

std::optional<EncodingChoice> EncodingChoiceNamed(std::string_view name) {
  if (name == "cp437") return EncodingChoice::Cp437;
  if (name == "utf-8") return EncodingChoice::Utf8;
  if (name == "latin1") return EncodingChoice::Latin1;
  if (name == "auto") return EncodingChoice::Auto;
  return std::nullopt;
}

ShownCells ShownFor(char32_t code_point) {
  if (code_point > LastCodePoint) return Unknown;
  return Table()[code_point];
}

size_t TextDecoder::Step(uint8_t byte, char* out) {
  if (encoding_ == TextEncoding::Latin1) return Put(Latin1Table()[byte], out);
  if (encoding_ == TextEncoding::Cp437) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  if (needed_ > 0) {
    if (byte >= low_ && byte <= high_) {
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      low_ = 0x80;
      high_ = 0xBF;
      if (--needed_ > 0) return 0;
      return Put(Table()[code_point_], out);
    }
    // The sequence is broken: it shows as one '?', and this byte starts anew.
    needed_ = 0;
    ++malformed_;
    out[0] = '?';
    return 1 + Step(byte, out + 1);
  }
  if (byte < 0x80) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  const Utf8Lead lead = Utf8LeadOf(byte);
  if (lead.needed == 0) {
    out[0] = '?';  // a continuation byte alone, or a byte UTF-8 never holds
    ++malformed_;
    return 1;
  }
  needed_ = lead.needed;
  low_ = lead.low;
  high_ = lead.high;
  code_point_ = byte & (0x3F >> lead.needed);
  return 0;
}

size_t TextDecoder::Decode(const char* in, size_t size, char* out) {
  if (encoding_ == TextEncoding::Cp437) {
    std::memcpy(out, in, size);
    return size;
  }
  const ShownTable& table = Table();
  const auto byte = [in](size_t i) { return static_cast<uint8_t>(in[i]); };
  const auto continues = [](uint8_t b) { return (b & 0xC0) == 0x80; };
  char* const start = out;
  size_t i = 0;
  while (i < size) {
    if (needed_ == 0) {
      // Plain ASCII between characters is itself, copied up to the next
      // byte above 127 (the room given holds a block's store past it).
#if defined(__SSE2__)
      while (i + 16 <= size) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
        const size_t plain = high == 0 ? 16 : static_cast<size_t>(__builtin_ctz(high));
        i += plain;
        out += plain;
        if (plain < 16) break;
      }
#endif
      while (i < size && byte(i) < 0x80) *out++ = in[i++];
      if (i == size) break;
      // Whole characters of two and three bytes, the common ones, at once.
      if (encoding_ == TextEncoding::Utf8) {
        const uint8_t lead = byte(i);
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && continues(byte(i + 1))) {
          out += Put(table[static_cast<char32_t>((lead & 0x1F) << 6 | (byte(i + 1) & 0x3F))], out);
          i += 2;
          continue;
        }
        // E0 and ED limit their second byte; the others take any.
        const bool plain_three = (lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF;
        if (plain_three && i + 2 < size && continues(byte(i + 1)) && continues(byte(i + 2))) {
          out +=
              Put(table[static_cast<char32_t>((lead & 0x0F) << 12 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F))],
                  out);
          i += 3;
          continue;
        }
      }
    }
    out += Step(byte(i), out);
    ++i;
  }
  return static_cast<size_t>(out - start);
}

size_t TextDecoder::Finish(char* out) {
  if (needed_ == 0) return 0;
  needed_ = 0;
  ++malformed_;
  out[0] = '?';
  return 1;
}

TextEncoding DetectEncoding(ChapterSource& source) {
  constexpr uint64_t Examined = uint64_t{1} << 20;
  constexpr size_t Piece = size_t{1} << 14;  // read and checked in the processor's cache
  std::array<char, Piece + 4> buffer;
  bool multi_byte = false;
  size_t carried = 0;  // the start of a character the last piece cut off
  for (uint64_t offset = 0; offset < Examined;) {
    const size_t got = source.ReadAt(offset, buffer.data() + carried, Piece);
    if (offset == 0 && got >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0) return TextEncoding::Utf8;
    const void* eot = std::memchr(buffer.data() + carried, TextEndByte, got);
    const size_t text = eot ? static_cast<size_t>(static_cast<const char*>(eot) - buffer.data()) : carried + got;
    // The text ends here (a 26 or the physical end), or the examined MiB does.
    const bool text_ends = eot || got < Piece;
    offset += got;
    bool cut = false;
    const size_t good = WellFormedUtf8(buffer.data(), text, &multi_byte, &cut);
    if (good < text && !cut) return TextEncoding::Cp437;
    // A character cut off by the end of the text is malformed; by the end of
    // the examined MiB it counts; by the end of a piece it goes on in the next.
    if (cut && text_ends) return TextEncoding::Cp437;
    if (text_ends || offset >= Examined) break;
    carried = text - good;
    std::memmove(buffer.data(), buffer.data() + good, carried);
  }
  return multi_byte ? TextEncoding::Utf8 : TextEncoding::Cp437;
}

std::optional<TextEncoding> FixedEncoding(EncodingChoice choice) {
  switch (choice) {
    case EncodingChoice::Cp437:
      return TextEncoding::Cp437;
    case EncodingChoice::Utf8:
      return TextEncoding::Utf8;
    case EncodingChoice::Latin1:
      return TextEncoding::Latin1;
    case EncodingChoice::Auto:
      break;
  }
  return std::nullopt;
}

TextEncoding ChosenEncoding(EncodingChoice choice, ChapterSource& source) {
  const std::optional<TextEncoding> fixed = FixedEncoding(choice);
  return fixed ? *fixed : DetectEncoding(source);
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding) {
  TextDecoder decoder(encoding);
  std::string out(bytes.size() * TextDecoder::MostCellsPerByte + 3, '\0');
  size_t n = decoder.Decode(bytes.data(), bytes.size(), out.data());
  n += decoder.Finish(out.data() + n);
  out.resize(n);
  return out;
}

}  // namespace quire
