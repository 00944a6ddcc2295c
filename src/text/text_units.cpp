#include "text/text_units.h"

#include "text/char_width.h"
#include "text/utf8_decode.h"

namespace quire {
namespace {

constexpr char32_t ZeroWidthSpace = 0x200B;
constexpr char32_t UnicodeHyphen = 0x2010;

bool IsRegionalIndicator(char32_t code) { return code >= 0x1F1E6 && code <= 0x1F1FF; }

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

UnitKind KindOf(char32_t code, int width, const TextLayout& layout) {
  if (code == ' ') return UnitKind::Space;
  if (code == '\t' && layout.tab_stop > 0) return UnitKind::Tab;
  if (code == '-' || code == UnicodeHyphen) return UnitKind::Hyphen;
  if (IsNotUtf8(code)) return UnitKind::NotUtf8;
  if (width == WidthControl && !layout.byte_cells) return UnitKind::Control;
  return UnitKind::Text;
}

}  // namespace

TextUnit UnitAt(std::string_view text, int column, const TextLayout& layout) {
  const unsigned char* p = Bytes(text);
  const size_t size = text.size();
  if (layout.byte_cells) {
    const char32_t code = p[0];
    TextUnit unit{1, code, 1, KindOf(code, 1, layout), false};
    if (unit.kind == UnitKind::Tab) unit.width = static_cast<uint8_t>(layout.tab_stop - column % layout.tab_stop);
    return unit;
  }
  size_t length = 0;
  const char32_t base = DecodeUtf8(p, size, &length);
  const int base_width = CharWidth(base);
  TextUnit unit{length, base, 1, KindOf(base, base_width, layout), base == ZeroWidthSpace};
  if (base_width == 0) {
    unit.kind = UnitKind::Marks;
    unit.width = 0;
  } else if (base_width == 2) {
    unit.width = 2;
  } else if (unit.kind == UnitKind::Tab) {
    unit.width = static_cast<uint8_t>(layout.tab_stop - column % layout.tab_stop);
  }
  // The zero-width characters after the base stand on it (none is ASCII),
  // and so does a second regional indicator after a first: the two are one
  // flag, two columns wide, as terminals show it.
  bool flag_open = IsRegionalIndicator(base);
  while (unit.length < size && p[unit.length] >= 0x80) {
    size_t next_length = 0;
    const char32_t next = DecodeUtf8(p + unit.length, size - unit.length, &next_length);
    const bool flag = flag_open && IsRegionalIndicator(next);
    if (CharWidth(next) != 0 && !flag) break;
    flag_open = false;
    unit.length += next_length;
    unit.zero_width_space_after = next == ZeroWidthSpace;
  }

  // A space, tab or hyphen with marks on it is a character like any other.
  const bool lone = unit.length == length;
  if (!lone && (unit.kind == UnitKind::Space || unit.kind == UnitKind::Tab || unit.kind == UnitKind::Hyphen)) {
    unit.kind = UnitKind::Text;
  }
  return unit;
}

}  // namespace quire
