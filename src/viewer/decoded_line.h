// A decoded chapter's lines as their characters in UTF-8, for what needs
// the characters themselves rather than the code page 437 cells a slot
// shows them as: the search without regard to case in every script, and
// printing. Internal to viewer/: no other folder includes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_encoding.h"
#include "text/text_file.h"
#include "text/utf8_decode.h"

namespace quire {

// Reads the next line of `file` as the bytes it holds, its line end left
// off, keeping at most `most` of them; the rest of the line is passed over.
inline void ReadLineBytes(TextFile& file, std::string* line, size_t most) {
  line->clear();
  file.SkipLines(1, [line, most](std::string_view piece) {
    if (line->size() < most) line->append(piece.substr(0, most - line->size()));
  });
  const size_t end = line->find('\r');
  if (end != std::string::npos) line->resize(end);
}

// The bytes a line needs at most for its first `cells` cells: four a
// character, and room for marks on them.
constexpr size_t LineBytesFor(size_t cells) { return 8 * cells + 64; }

// The characters of a line of `encoding` that start within the first
// `cells` cells the line shows as (a slot's 79, a printed line's 255), in
// UTF-8; a byte that is not UTF-8 becomes U+FFFD, as the screen shows it.
inline std::string DecodedLineUtf8(std::string_view bytes, TextEncoding encoding, size_t cells) {
  TextDecoder decoder(encoding);
  char shown_cells[8];
  size_t shown = 0;
  size_t kept = 0;
  while (kept < bytes.size() && shown < cells) shown += decoder.Step(static_cast<uint8_t>(bytes[kept++]), shown_cells);
  std::string out;
  out.reserve(2 * kept);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  unsigned char encoded[4];
  for (size_t i = 0; i < kept;) {
    size_t length = 1;
    const char32_t unit = encoding == TextEncoding::Latin1 ? p[i] : DecodeUtf8(p + i, kept - i, &length);
    if (IsNotUtf8(unit)) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(reinterpret_cast<const char*>(encoded), EncodeUtf8(unit, encoded));
    }
    i += length;
  }
  return out;
}

}  // namespace quire
