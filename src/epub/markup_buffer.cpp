#include "epub/markup_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "epub/declared_encoding.h"
#include "epub/html_entities.h"
#include "text/utf8_decode.h"

namespace quire::epub {
namespace {

constexpr std::string_view OpsNamespace = "http://www.idpf.org/2007/ops";
constexpr std::string_view XmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view XmlnsNamespace = "http://www.w3.org/2000/xmlns/";

void AppendLower(std::string& out, std::string_view s) {
  for (char c : s) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || c == ':';
}

// Where the markup construct at `at` ("<!--", "<![CDATA[", "<?") ends, or
// npos when `at` starts none of them.
size_t SkippedUntil(std::string_view xml, size_t at) {
  for (const auto& [open, close] :
       {std::pair<std::string_view, std::string_view>{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}}) {
    if (xml.substr(at, open.size()) != open) continue;
    const size_t found = xml.find(close, at + open.size());
    return found == std::string_view::npos ? xml.size() : found + close.size();
  }
  return std::string_view::npos;
}

// Where the quoted value at `at` ends (after its closing quote).
size_t QuotedEnd(std::string_view s, size_t at) {
  const size_t close = s.find(s[at], at + 1);
  return close == std::string_view::npos ? s.size() : close + 1;
}

// `text` fit to stand in an attribute value or in text.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"') out += "&quot;";
    else if (c == '\'') out += "&apos;";
    else out.push_back(c);
  }
  return out;
}

// `value` with its character references replaced by their characters, as
// an entity's text is made.
std::string WithCharacterReferences(std::string_view value) {
  std::string out;
  size_t at = 0;
  while (at < value.size()) {
    const size_t end = value.find(';', at);
    if (value.substr(at, 2) != "&#" || end == std::string_view::npos) {
      out.push_back(value[at++]);
      continue;
    }
    const bool hex = value.substr(at + 2, 1) == "x";
    const std::string digits(value.substr(at + (hex ? 3 : 2), end - at - (hex ? 3 : 2)));
    char* stop = nullptr;
    const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
    if (digits.empty() || *stop != '\0' || code == 0 || code > 0x10FFFF) {
      out.push_back(value[at++]);
      continue;
    }
    unsigned char bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), EncodeUtf8(static_cast<char32_t>(code), bytes));
    at = end + 1;
  }
  return out;
}

// The document's own general entities from the internal subset: each its
// text (character references replaced) when that is plain, and nothing
// otherwise: external ones are never loaded, and entities made of markup or
// of other entities are never expanded. The first declaration holds.
void ReadEntities(std::string_view subset, std::map<std::string, std::string, std::less<>>& entities) {
  for (size_t at = 0; (at = subset.find("<!ENTITY", at)) != std::string_view::npos;) {
    at += 8;
    while (at < subset.size() && IsXmlSpace(subset[at])) ++at;
    if (at < subset.size() && subset[at] == '%') continue;  // a parameter entity
    const size_t begin = at;
    while (at < subset.size() && IsNameCharacter(subset[at])) ++at;
    const std::string name(subset.substr(begin, at - begin));
    while (at < subset.size() && IsXmlSpace(subset[at])) ++at;
    std::string text;
    if (at < subset.size() && (subset[at] == '"' || subset[at] == '\'')) {
      const size_t end = QuotedEnd(subset, at);
      const std::string_view value = subset.substr(at + 1, end - at - 2);
      const std::string expanded = WithCharacterReferences(value);
      if (expanded.find_first_of("&<") == std::string::npos) text = Escaped(expanded);
      at = end;
    }
    if (!name.empty()) entities.emplace(name, std::move(text));
  }
}

// Where the document type declaration at `at` ends, its internal subset
// (if any) in *subset.
size_t DoctypeEnd(std::string_view xml, size_t at, std::string_view* subset) {
  size_t i = at + 9;
  while (i < xml.size() && xml[i] != '[' && xml[i] != '>')
    i = xml[i] == '"' || xml[i] == '\'' ? QuotedEnd(xml, i) : i + 1;
  if (i < xml.size() && xml[i] == '[') {
    const size_t open = ++i;
    while (i < xml.size() && xml[i] != ']') {
      const size_t skipped = xml[i] == '<' ? SkippedUntil(xml, i) : std::string_view::npos;
      i = skipped != std::string_view::npos ? skipped : xml[i] == '"' || xml[i] == '\'' ? QuotedEnd(xml, i) : i + 1;
    }
    *subset = xml.substr(open, std::min(i, xml.size()) - open);
  }
  const size_t close = xml.find('>', i);
  return close == std::string_view::npos ? xml.size() : close + 1;
}

// Where the prolog ends: the XML declaration, comments, processing
// instructions and the document type declaration before the first element.
size_t PrologEnd(std::string_view xml, std::map<std::string, std::string, std::less<>>& entities) {
  size_t at = 0;
  for (;;) {
    while (at < xml.size() && IsXmlSpace(xml[at])) ++at;
    const size_t skipped = SkippedUntil(xml, at);
    if (skipped != std::string_view::npos && xml.substr(at, 9) != "<![CDATA[") {
      at = skipped;
    } else if (xml.substr(at, 9) == "<!DOCTYPE") {
      std::string_view subset;
      at = DoctypeEnd(xml, at, &subset);
      ReadEntities(subset, entities);
    } else {
      return at;
    }
  }
}

bool PredefinedInXml(std::string_view name) {
  return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// `text` (UTF-8) as character references.
void AppendReferences(std::string& out, std::string_view text) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  size_t i = 0;
  while (i < text.size()) {
    size_t length = 0;
    const char32_t c = DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data() + i), text.size() - i, &length);
    i += length > 0 ? length : 1;
    if (IsNotUtf8(c)) continue;
    std::string hex;
    for (char32_t v = c; v > 0 || hex.empty(); v >>= 4) hex.insert(hex.begin(), Digits[v & 15]);
    out += "&#x" + hex + ";";
  }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool EndsAttributeName(char c) { return IsXmlSpace(c) || c == '=' || c == '>' || c == '/'; }

// The start tag at `at` ("<" and a letter) copied to `out` with its style
// attributes renamed; returns where it ends.
size_t CopyTag(std::string_view markup, size_t at, std::string& out) {
  size_t i = at + 1;
  while (i < markup.size() && !EndsAttributeName(markup[i])) ++i;
  out.append(markup.substr(at, i - at));
  while (i < markup.size() && markup[i] != '>') {
    size_t begin = i;
    while (i < markup.size() && (IsXmlSpace(markup[i]) || markup[i] == '/')) ++i;
    out.append(markup.substr(begin, i - begin));
    begin = i;
    while (i < markup.size() && !EndsAttributeName(markup[i])) ++i;
    const std::string_view name = markup.substr(begin, i - begin);
    out.append(EqualsNoCase(name, "style") ? RenamedStyle : name);
    begin = i;
    while (i < markup.size() && IsXmlSpace(markup[i])) ++i;
    if (i < markup.size() && markup[i] == '=') {
      ++i;
      while (i < markup.size() && IsXmlSpace(markup[i])) ++i;
      if (i < markup.size() && (markup[i] == '"' || markup[i] == '\'')) {
        const size_t close = markup.find(markup[i], i + 1);
        i = close == std::string_view::npos ? markup.size() : close + 1;
      } else {
        while (i < markup.size() && !IsXmlSpace(markup[i]) && markup[i] != '>') ++i;
      }
    }
    out.append(markup.substr(begin, i - begin));
  }
  return i;
}

// Reads the buffer's pieces, each false once it runs out.
class Reader {
 public:
  explicit Reader(std::string_view buffer) : buffer_(buffer) {}
  bool done() const { return at_ == buffer_.size(); }
  bool Byte(uint8_t* value) {
    if (at_ >= buffer_.size()) return false;
    *value = static_cast<uint8_t>(buffer_[at_++]);
    return true;
  }
  bool Count(uint32_t* value) {
    if (buffer_.size() - at_ < 4) return false;
    *value = 0;
    for (int i = 3; i >= 0; --i) *value = (*value << 8) | static_cast<uint8_t>(buffer_[at_ + static_cast<size_t>(i)]);
    at_ += 4;
    return true;
  }
  bool String(std::string_view* value) {
    uint32_t size = 0;
    if (!Count(&size) || buffer_.size() - at_ < size) return false;
    *value = buffer_.substr(at_, size);
    at_ += size;
    return true;
  }

 private:
  std::string_view buffer_;
  size_t at_ = 0;
};

struct RawAttribute {
  std::string_view space, name, value;
};

// An attribute's name as markup.h names it; false for a namespace
// declaration, which is no attribute.
bool AttributeName(const RawAttribute& a, std::string& out) {
  if (a.space == XmlnsNamespace) return false;
  if (a.space == OpsNamespace) out += "epub:";
  if (a.space == XmlNamespace) out += "xml:";
  AppendLower(out, a.space.empty() && a.name == RenamedStyle ? "style" : a.name);
  return true;
}

bool ReplayStart(Reader& reader, MarkupSink& sink, std::vector<RawAttribute>& raw, std::string& names,
                 std::vector<Attribute>& attributes) {
  std::string_view local;
  uint32_t count = 0;
  if (!reader.String(&local) || !reader.Count(&count)) return false;
  raw.clear();
  for (uint32_t i = 0; i < count; ++i) {
    RawAttribute a;
    if (!reader.String(&a.space) || !reader.String(&a.name) || !reader.String(&a.value)) return false;
    raw.push_back(a);
  }
  // The lower-case names all in one buffer first, then views into it.
  names.clear();
  AppendLower(names, local);
  std::vector<std::pair<size_t, size_t>> spans;
  for (const RawAttribute& a : raw) {
    const size_t begin = names.size();
    spans.emplace_back(begin, AttributeName(a, names) ? names.size() - begin : std::string::npos);
  }
  attributes.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (spans[i].second == std::string::npos) continue;
    attributes.push_back({std::string_view(names).substr(spans[i].first, spans[i].second), raw[i].value});
  }
  sink.Start(std::string_view(names).substr(0, local.size()), attributes);
  return true;
}

}  // namespace

std::string BrowserEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return "utf-8";
  if (bytes.starts_with("\xFE\xFF") || bytes.starts_with(std::string_view("\0<\0?", 4))) return "utf-16be";
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with(std::string_view("<\0?\0", 4))) return "utf-16le";
  std::string_view declared = DeclaredInXml(bytes);
  if (declared.empty()) declared = DeclaredInMeta(bytes);
  std::string label;
  AppendLower(label, declared.empty() ? "utf-8" : declared);
  return label;
}

std::string PreparedXml(std::string_view xml) {
  std::map<std::string, std::string, std::less<>> declared;
  size_t at = PrologEnd(xml, declared);
  std::string out;
  out.reserve(xml.size() + xml.size() / 16);
  size_t copied = at;
  while ((at = xml.find_first_of("<&", at)) != std::string_view::npos) {
    if (xml[at] == '<') {
      const size_t skipped = SkippedUntil(xml, at);
      at = skipped == std::string_view::npos ? at + 1 : skipped;
      continue;
    }
    size_t end = at + 1;
    while (end < xml.size() && IsNameCharacter(xml[end])) ++end;
    const std::string_view name = xml.substr(at + 1, end - at - 1);
    if (end >= xml.size() || xml[end] != ';' || PredefinedInXml(name)) {
      at = end;
      continue;
    }
    const auto own = declared.find(name);
    const std::optional<std::string_view> html = own == declared.end() ? HtmlEntity(name) : std::nullopt;
    if (own != declared.end() || html) {
      out.append(xml.substr(copied, at - copied));
      if (html) AppendReferences(out, *html);
      else out += own->second;
      copied = end + 1;
    }
    at = end;
  }
  out.append(xml.substr(copied));
  return out;
}

std::string WithStylesRenamed(std::string_view markup) {
  std::string out;
  out.reserve(markup.size() + 64);
  size_t copied = 0;
  size_t at = 0;
  while ((at = markup.find('<', at)) != std::string_view::npos) {
    const size_t skipped = SkippedUntil(markup, at);
    if (skipped != std::string_view::npos) {
      at = skipped;
    } else if (at + 1 < markup.size() && IsAsciiLetter(markup[at + 1])) {
      out.append(markup.substr(copied, at - copied));
      at = copied = CopyTag(markup, at, out);
    } else {
      ++at;
    }
  }
  out.append(markup.substr(copied));
  return out;
}

bool ReplayMarkupBuffer(std::string_view buffer, MarkupSink& sink) {
  Reader reader(buffer);
  std::vector<RawAttribute> raw;
  std::string names;
  std::vector<Attribute> attributes;
  while (!reader.done()) {
    uint8_t kind = 0;
    std::string_view s;
    reader.Byte(&kind);
    switch (static_cast<BufferEvent>(kind)) {
      case BufferEvent::Start:
        if (!ReplayStart(reader, sink, raw, names, attributes)) return false;
        break;
      case BufferEvent::Text:
        if (!reader.String(&s)) return false;
        sink.Text(s);
        break;
      case BufferEvent::End:
        if (!reader.String(&s)) return false;
        names.clear();
        AppendLower(names, s);
        sink.End(names);
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace quire::epub
