// Well-formed XML read by expat, a small library that needs only the C
// library, so that a book whose files are well formed never loads libxml2
// (nor ICU and the shared C++ runtime it brings). HTML's named entities
// come from a document type declaration written for the file, of the names
// it uses, read as its external subset whatever the file names there:
// expat then replaces them in text and attribute values alike, and still
// bounds how far entities may grow. Nothing outside the bytes is loaded.
//
// Whatever expat would read otherwise than libxml2 always has is left to
// libxml2: an encoding expat does not know, a document that declares its
// own entities, a reference to an entity no one declares.
#include <expat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "epub/declared_encoding.h"
#include "epub/html_entities.h"
#include "epub/native_markup.h"
#include "text/utf8_decode.h"

namespace quire::epub {
namespace {

constexpr std::string_view OpsNamespace = "http://www.idpf.org/2007/ops";
constexpr std::string_view XmlNamespace = "http://www.w3.org/XML/1998/namespace";
// Between a name's namespace and its local part, as expat hands them over;
// no name can hold it.
constexpr char NamespaceEnd = '\x01';
// HTML's longest name is 31 letters.
constexpr size_t LongestEntityName = 64;
// Expat copies what it is given into a buffer of its own: a file is given
// in pieces of this size, not whole.
constexpr size_t FedAtOnce = size_t{64} << 10;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void AppendLower(std::string& out, std::string_view s) {
  for (char c : s) out.push_back(Lower(c));
}

bool IsUtf16(std::string_view b) {
  return b.starts_with("\xFE\xFF") || b.starts_with("\xFF\xFE") || b.starts_with(std::string_view("<\0?\0", 4)) ||
         b.starts_with(std::string_view("\0<\0?", 4));
}

// Encodings expat decodes as libxml2 does: UTF-8 and UTF-16 (by their byte
// order marks, or as the XML declaration begins), ISO-8859-1 and US-ASCII.
bool KnownToExpat(std::string_view bytes) {
  if (IsUtf16(bytes) || HasByteOrderMark(bytes)) return true;
  const std::string_view declared = DeclaredInXml(bytes);
  if (!declared.empty()) {
    return EqualsNoCase(declared, "utf-8") || EqualsNoCase(declared, "iso-8859-1") ||
           EqualsNoCase(declared, "us-ascii");
  }
  const std::string_view meta = DeclaredInMeta(bytes);
  return meta.empty() || EqualsNoCase(meta, "utf-8");
}

// The file's ASCII characters where they stand in UTF-16, anything else as
// a byte that is not ASCII: enough to find its entity references.
std::string Narrowed(std::string_view bytes) {
  const bool big_endian = bytes.starts_with("\xFE\xFF") || bytes.starts_with(std::string_view("\0<", 2));
  std::string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char high = bytes[big_endian ? i : i + 1];
    const char low = bytes[big_endian ? i + 1 : i];
    out.push_back(high == 0 && static_cast<unsigned char>(low) < 0x80 ? low : '\x80');
  }
  return out;
}

bool EndsReference(char c) {
  return c == ';' || IsXmlSpace(c) || c == '<' || c == '&' || c == '"' || c == '\'' || c == '>';
}

bool PredefinedInXml(std::string_view name) {
  return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// The declarations of the HTML entities `text` refers to, each standing for
// character references, so that their text is never read as markup; false
// when it refers to one that neither XML nor HTML has, or holds an "&" that
// starts no reference (both malformed, left to libxml2's recovery). A
// reference inside a comment or a CDATA section is counted as well, which
// only declares an entity that is never used, or leaves a file to libxml2.
bool DeclareEntities(std::string_view text, std::string& declarations) {
  std::unordered_set<std::string_view> declared;
  for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at)) {
    ++at;
    if (at < text.size() && text[at] == '#') continue;
    size_t end = at;
    while (end < text.size() && end - at <= LongestEntityName && !EndsReference(text[end])) ++end;
    if (end >= text.size() || text[end] != ';') return false;
    const std::string_view name = text.substr(at, end - at);
    at = end + 1;
    if (PredefinedInXml(name) || declared.count(name) > 0) continue;
    const std::optional<std::string_view> html = HtmlEntity(name);
    if (!html) return false;
    declared.insert(name);
    declarations += "<!ENTITY ";
    declarations += name;
    declarations += " \"";
    // "&#38;#x...;": a character reference once the declaration is read.
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < html->size();) {
      size_t length = 0;
      char32_t c = DecodeUtf8(reinterpret_cast<const unsigned char*>(html->data() + i), html->size() - i, &length);
      i += length > 0 ? length : 1;
      declarations += "&#38;#x";
      std::string hex;
      for (; c > 0 || hex.empty(); c >>= 4) hex.insert(hex.begin(), Digits[c & 15]);
      declarations += hex;
      declarations += ';';
    }
    declarations += "\">\n";
  }
  return true;
}

struct Reading {
  Reading(XML_Parser p, MarkupSink& s, const std::string& d) : parser(p), sink(s), declarations(d) {}

  XML_Parser parser;
  MarkupSink& sink;
  const std::string& declarations;  // of the HTML entities the file uses
  bool left_to_libxml2 = false;
  std::string name;
  std::string names;  // the attributes' names, one after another
  std::vector<std::pair<size_t, size_t>> spans;
  std::vector<Attribute> attributes;
};

Reading& Of(void* data) { return *static_cast<Reading*>(data); }

void LeaveToLibxml2(Reading& r) {
  r.left_to_libxml2 = true;
  XML_StopParser(r.parser, XML_FALSE);
}

// "URI\x01local" or "local": the local part, and the namespace in *space.
std::string_view Split(const XML_Char* qualified, std::string_view* space) {
  const std::string_view all(qualified);
  const size_t end = all.find(NamespaceEnd);
  *space = end == std::string_view::npos ? std::string_view() : all.substr(0, end);
  return end == std::string_view::npos ? all : all.substr(end + 1);
}

void OnStart(void* data, const XML_Char* element, const XML_Char** fields) {
  Reading& r = Of(data);
  std::string_view space;
  r.name.clear();
  AppendLower(r.name, Split(element, &space));
  // The names first, all in one buffer, then views into it.
  r.names.clear();
  r.spans.clear();
  for (const XML_Char** field = fields; *field; field += 2) {
    const std::string_view local = Split(*field, &space);
    const size_t begin = r.names.size();
    if (space == OpsNamespace) r.names += "epub:";
    if (space == XmlNamespace) r.names += "xml:";
    AppendLower(r.names, local);
    r.spans.emplace_back(begin, r.names.size() - begin);
  }
  r.attributes.clear();
  for (size_t i = 0; i < r.spans.size(); ++i) {
    r.attributes.push_back({std::string_view(r.names).substr(r.spans[i].first, r.spans[i].second), fields[2 * i + 1]});
  }
  r.sink.Start(r.name, r.attributes);
}

void OnEnd(void* data, const XML_Char* element) {
  Reading& r = Of(data);
  std::string_view space;
  r.name.clear();
  AppendLower(r.name, Split(element, &space));
  r.sink.End(r.name);
}

void OnText(void* data, const XML_Char* text, int length) {
  if (length > 0) Of(data).sink.Text(std::string_view(text, static_cast<size_t>(length)));
}

// A document's own declarations are read as libxml2 reads them: their plain
// text only, nothing loaded, nothing expanded.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int has_internal_subset) {
  if (has_internal_subset) LeaveToLibxml2(Of(data));
}

void OnSkippedEntity(void* data, const XML_Char*, int) { LeaveToLibxml2(Of(data)); }

// The external subset, whatever the file names, is the declarations of the
// HTML entities it uses. No other external entity can be met: they are
// declared only in an internal subset, which is left to libxml2.
int OnExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char*, const XML_Char*, const XML_Char*) {
  if (context != nullptr) return XML_STATUS_ERROR;
  const Reading& r = Of(XML_GetUserData(parser));
  if (r.declarations.empty()) return XML_STATUS_OK;
  XML_Parser subset = XML_ExternalEntityParserCreate(parser, nullptr, nullptr);
  if (!subset) return XML_STATUS_ERROR;
  const enum XML_Status status =
      XML_Parse(subset, r.declarations.data(), static_cast<int>(r.declarations.size()), XML_TRUE);
  XML_ParserFree(subset);
  return status;
}

}  // namespace

bool ExpatReadsWhole(std::string_view bytes, MarkupSink& sink) {
  if (!KnownToExpat(bytes)) return false;
  std::string declarations;
  if (!DeclareEntities(IsUtf16(bytes) ? Narrowed(bytes) : bytes, declarations)) return false;
  XML_Parser parser = XML_ParserCreateNS(nullptr, NamespaceEnd);
  if (!parser) return false;
  Reading reading(parser, sink, declarations);
  XML_SetUserData(parser, &reading);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
  XML_SetSkippedEntityHandler(parser, OnSkippedEntity);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_ALWAYS);
  XML_UseForeignDTD(parser, XML_TRUE);
  XML_SetExternalEntityRefHandler(parser, OnExternalEntity);
  bool whole = true;
  size_t at = 0;
  do {
    const size_t piece = std::min(bytes.size() - at, FedAtOnce);
    whole = XML_Parse(parser, bytes.data() + at, static_cast<int>(piece), at + piece == bytes.size()) == XML_STATUS_OK;
    at += piece;
  } while (whole && at < bytes.size());
  XML_ParserFree(parser);
  return whole && !reading.left_to_libxml2;
}

}  // namespace quire::epub
