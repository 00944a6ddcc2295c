// The decoding of UTF-8 and Latin-1 chapters over any bytes. Input: one
// byte for the encoding, one for where the bytes are cut into pieces and
// how wide a field a line is read into, then the bytes.
//
// Properties: decoded in pieces cut anywhere, the text shows as decoded
// whole; bytes below 128 show as themselves and no other byte shows as a
// bell, backspace, line feed or carriage return, so the line ends of the
// shown text are the file's; at most three cells come of a byte; each line
// read decoded into a field is the line's bytes decoded on their own, cut
// to the field; and Auto says UTF-8 exactly of a text the decoder finds no
// fault in (before a 26) and that holds a byte above 127, or that starts
// with a byte order mark; each way of checking UTF-8 stops where the one
// that looks a byte at a time does.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "text/bounded_string.h"
#include "text/chapter_source.h"
#include "text/text_encoding.h"
#include "text/text_file.h"
#include "text/utf8_check.h"

namespace {

using quire::TextDecoder;
using quire::TextEncoding;
using quire::fuzz::MemorySource;

size_t CountOf(std::string_view s, char c) { return static_cast<size_t>(std::count(s.begin(), s.end(), c)); }

// Reads every line into a field of width N and holds it against the line's
// bytes decoded alone.
template <size_t N>
void CheckLines(const std::string& bytes, TextEncoding encoding) {
  quire::TextFile file;
  file.Open(std::make_unique<MemorySource>(bytes), "");
  file.SetEncoding(encoding);
  const size_t end = std::min(bytes.find('\x1a'), bytes.size());
  size_t pos = 0;
  while (!file.AtEnd()) {
    FUZZ_CHECK(pos < end, "a line read past the text's end");
    size_t cr = bytes.find('\r', pos);
    if (cr == std::string::npos || cr > end) cr = end;
    quire::BoundedString<N> line;
    file.ReadLine(line);
    const std::string want = quire::DecodeText(std::string_view(bytes).substr(pos, cr - pos), encoding).substr(0, N);
    FUZZ_CHECK(line.view() == want, "line at %zu reads otherwise than decoded alone", pos);
    pos = cr;
    if (pos < end) {
      ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    FUZZ_CHECK(file.Position() == pos || pos >= end, "the read position is not the next line's start");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Choices choices(data, size);
  const TextEncoding encoding = choices.Byte() % 2 == 0 ? TextEncoding::Utf8 : TextEncoding::Latin1;
  const uint8_t shape = choices.Byte();
  const std::string bytes(choices.Rest());

  const std::string whole = quire::DecodeText(bytes, encoding);
  FUZZ_CHECK(whole.size() <= TextDecoder::MostCellsPerByte * bytes.size() + 1, "too many cells");
  for (const char c : {'\x07', '\x08', '\x0a', '\x0d'}) {
    FUZZ_CHECK(CountOf(whole, c) == CountOf(bytes, c), "byte %d shown otherwise than as itself", c);
  }

  // The same bytes in pieces of a width the input chooses.
  const size_t width = 1 + shape % 17;
  TextDecoder decoder(encoding);
  std::string pieces(TextDecoder::MostCellsPerByte * bytes.size() + 8, '\0');
  size_t n = 0;
  for (size_t at = 0; at < bytes.size(); at += width) {
    const size_t take = std::min(width, bytes.size() - at);
    n += decoder.Decode(bytes.data() + at, take, pieces.data() + n);
  }
  n += decoder.Finish(pieces.data() + n);
  FUZZ_CHECK(std::string_view(pieces.data(), n) == whole, "pieces of %zu decode otherwise than the whole", width);

  if (shape & 0x80) {
    CheckLines<3>(bytes, encoding);
  } else {
    CheckLines<79>(bytes, encoding);
  }

  // Auto says UTF-8 of a text exactly when the decoder finds no fault in it
  // before its first 26 and it holds a byte above 127, or when it starts
  // with a byte order mark.
  MemorySource source(bytes);
  const std::string_view text = std::string_view(bytes).substr(0, std::min(bytes.find('\x1a'), bytes.size()));
  TextDecoder strict(TextEncoding::Utf8);
  std::string out(TextDecoder::MostCellsPerByte * text.size() + 8, '\0');
  strict.Decode(text.data(), text.size(), out.data());
  strict.Finish(out.data());
  const bool high = std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
  const bool utf8 = bytes.rfind("\xEF\xBB\xBF", 0) == 0 || (strict.malformed() == 0 && high);
  FUZZ_CHECK((quire::DetectEncoding(source) == TextEncoding::Utf8) == utf8, "Auto and the decoder disagree");

  // Each way of checking the bytes stops where the one a byte at a time does.
  bool plain_multi = false;
  bool plain_cut = false;
  const size_t plain =
      quire::WellFormedUtf8(text.data(), text.size(), &plain_multi, &plain_cut, quire::Utf8Scan::Plain);
  for (const quire::Utf8Scan scan : {quire::Utf8Scan::Sse2, quire::Utf8Scan::Avx2}) {
    if (!quire::Utf8ScanOffered(scan)) continue;
    bool multi = false;
    bool cut = false;
    const size_t good = quire::WellFormedUtf8(text.data(), text.size(), &multi, &cut, scan);
    FUZZ_CHECK(good == plain && cut == plain_cut, "scan %d stops otherwise than byte by byte", static_cast<int>(scan));
    FUZZ_CHECK(good < text.size() || multi == plain_multi, "scan %d finds a character of more bytes otherwise",
               static_cast<int>(scan));
  }
  return 0;
}
