// The markup events from libxml2: its XML parser in recovering mode, for
// the files expat does not read, and its HTML parser for what the XML one
// cannot recover. Both are driven through SAX callbacks, so no document
// tree is ever built. The library is loaded when it is first needed.

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "epub/declared_encoding.h"
#include "epub/html_entities.h"
#include "epub/libxml2_library.h"
#include "epub/native_markup.h"
#include "text/utf8_decode.h"

namespace quire::epub {
namespace {

constexpr std::string_view OpsNamespace = "http://www.idpf.org/2007/ops";

std::string_view View(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : ""; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void AppendLower(std::string& out, std::string_view s) {
  for (char c : s) out.push_back(Lower(c));
}

// Nothing outside the bytes is loaded, whatever a file asks for.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// The library, loaded and set up on the first call; null without it.
const Libxml2* SetUpLibrary() {
  static const Libxml2* const library = [] {
    const Libxml2* const lib = Libxml2Library();
    if (lib) {
      lib->xmlInitParser();
      lib->xmlSetExternalEntityLoader(RefuseExternal);
    }
    return lib;
  }();
  return library;
}

// Entities handed to the parser as predefined ones (as &lt; is), so that
// it puts their text straight in and never expands or loads anything. The
// map owns them and their names; `text` must outlive them.
using Entities = std::map<std::string, std::unique_ptr<xmlEntity>, std::less<>>;

xmlEntityPtr AddEntity(Entities& entities, std::string_view name, std::string_view text) {
  auto entity = std::make_unique<xmlEntity>();
  std::memset(entity.get(), 0, sizeof(xmlEntity));
  entity->type = XML_ENTITY_DECL;
  entity->etype = XML_INTERNAL_PREDEFINED_ENTITY;
  const auto it = entities.emplace(std::string(name), std::move(entity)).first;
  // libxml2 only reads them.
  it->second->name = reinterpret_cast<const xmlChar*>(it->first.c_str());
  it->second->content = const_cast<xmlChar*>(reinterpret_cast<const xmlChar*>(text.data()));
  it->second->orig = it->second->content;
  it->second->length = static_cast<int>(text.size());
  return it->second.get();
}

// The length of the valid UTF-8 character at the start of `s`, or 0.
size_t CharacterLength(std::string_view s) {
  size_t length = 0;
  return IsNotUtf8(DecodeUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), &length)) ? 0 : length;
}

// `s` as it is when it is valid UTF-8, else a copy in `scratch` with each
// bad byte replaced by U+FFFD (the HTML parser can pass bytes on as it
// found them).
std::string_view ValidUtf8(std::string_view s, std::string& scratch) {
  size_t i = 0;
  while (i < s.size()) {
    // Eight ASCII bytes at a time.
    uint64_t word;
    if (i + 8 <= s.size() && (std::memcpy(&word, s.data() + i, 8), (word & 0x8080808080808080u) == 0)) {
      i += 8;
      continue;
    }
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = CharacterLength(s.substr(i));
    if (length == 0) break;
    i += length;
  }
  if (i == s.size()) return s;
  scratch.assign(s.substr(0, i));
  while (i < s.size()) {
    const size_t length = CharacterLength(s.substr(i));
    if (length == 0) {
      scratch += "\xEF\xBF\xBD";
      ++i;
    } else {
      scratch.append(s.substr(i, length));
      i += length;
    }
  }
  return scratch;
}

// What the callbacks share: the sink, buffers reused for every element, and
// the entities the document declares itself.
struct Reading {
  MarkupSink& sink;
  std::string name;
  std::string names;  // the attributes' names, one after another
  std::vector<Attribute> attributes;
  Entities entities;                                // the document's own, and HTML's as they are used
  std::vector<std::unique_ptr<std::string>> texts;  // the document's entities' texts
  std::string scratch;
  std::vector<std::string> values;  // attribute values that were not UTF-8, mended
};

Reading& Of(void* context) { return *static_cast<Reading*>(context); }

void OnText(void* context, const xmlChar* text, int length) {
  if (length <= 0) return;
  Reading& r = Of(context);
  r.sink.Text(ValidUtf8(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)), r.scratch));
}

void OnError(void*, xmlErrorPtr) {}

xmlEntityPtr OnEntity(void* context, const xmlChar* name) {
  Reading& r = Of(context);
  const auto it = r.entities.find(View(name));
  if (it != r.entities.end()) return it->second.get();
  const std::optional<std::string_view> text = HtmlEntity(View(name));
  return text ? AddEntity(r.entities, View(name), *text) : nullptr;
}

// A document's own general entity is its text when that is plain text, and
// nothing otherwise: external ones are never loaded, and entities made of
// entities (which can grow without bound) are never expanded.
void OnEntityDeclared(void* context, const xmlChar* name, int type, const xmlChar*, const xmlChar*, xmlChar* content) {
  Reading& r = Of(context);
  if (type == XML_INTERNAL_PARAMETER_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY) return;
  if (r.entities.count(View(name))) return;  // the first declaration holds
  const std::string_view text = View(content);
  const bool plain = type == XML_INTERNAL_GENERAL_ENTITY && text.find_first_of("&<") == std::string_view::npos;
  const std::string& kept = *r.texts.emplace_back(std::make_unique<std::string>(plain ? text : ""));
  AddEntity(r.entities, View(name), kept);
}

void OnXmlStart(void* context, const xmlChar* local, const xmlChar*, const xmlChar*, int, const xmlChar**,
                int attribute_count, int, const xmlChar** fields) {
  Reading& r = Of(context);
  r.name.clear();
  AppendLower(r.name, View(local));
  // The names first, all in one buffer, then views into it.
  r.names.clear();
  std::vector<std::pair<size_t, size_t>> spans;
  for (int i = 0; i < attribute_count; ++i) {
    const xmlChar* const* field = fields + 5 * i;  // local name, prefix, URI, value, value end
    const size_t begin = r.names.size();
    if (View(field[2]) == OpsNamespace) r.names += "epub:";
    if (View(field[1]) == "xml") r.names += "xml:";
    AppendLower(r.names, View(field[0]));
    spans.emplace_back(begin, r.names.size() - begin);
  }
  r.attributes.clear();
  if (r.values.size() < static_cast<size_t>(attribute_count)) r.values.resize(static_cast<size_t>(attribute_count));
  for (int i = 0; i < attribute_count; ++i) {
    const xmlChar* const* field = fields + 5 * i;
    const auto value =
        std::string_view(reinterpret_cast<const char*>(field[3]), static_cast<size_t>(field[4] - field[3]));
    r.attributes.push_back(
        {std::string_view(r.names).substr(spans[static_cast<size_t>(i)].first, spans[static_cast<size_t>(i)].second),
         ValidUtf8(value, r.values[static_cast<size_t>(i)])});
  }
  r.sink.Start(r.name, r.attributes);
}

void OnXmlEnd(void* context, const xmlChar* local, const xmlChar*, const xmlChar*) {
  Reading& r = Of(context);
  r.name.clear();
  AppendLower(r.name, View(local));
  r.sink.End(r.name);
}

void OnHtmlStart(void* context, const xmlChar* name, const xmlChar** pairs) {
  Reading& r = Of(context);
  r.name.clear();
  AppendLower(r.name, View(name));
  r.names.clear();
  size_t count = 0;
  for (; pairs && pairs[2 * count]; ++count) AppendLower(r.names, View(pairs[2 * count]));
  r.attributes.clear();
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t size = View(pairs[2 * i]).size();
    r.attributes.push_back({std::string_view(r.names).substr(at, size), View(pairs[2 * i + 1])});
    at += size;
  }
  // Values may hold whatever bytes the file did.
  if (r.values.size() < count) r.values.resize(count);
  for (size_t i = 0; i < count; ++i) r.attributes[i].value = ValidUtf8(r.attributes[i].value, r.values[i]);
  r.sink.Start(r.name, r.attributes);
}

void OnHtmlEnd(void* context, const xmlChar* name) {
  Reading& r = Of(context);
  r.name.clear();
  AppendLower(r.name, View(name));
  r.sink.End(r.name);
}

// Reads with the encoding named, where the parser would not find it itself.
void UseEncoding(const Libxml2& lib, xmlParserCtxtPtr context, std::string_view name) {
  if (name.empty() || EqualsNoCase(name, "utf-8")) return;
  const std::string terminated(name);
  if (xmlCharEncodingHandlerPtr handler = lib.xmlFindCharEncodingHandler(terminated.c_str())) {
    lib.xmlSwitchToEncoding(context, handler);
  }
}

bool TooLarge(std::string_view bytes) { return bytes.size() > static_cast<size_t>(INT_MAX); }

}  // namespace

bool Libxml2Loaded() { return SetUpLibrary() != nullptr; }

Parsed Libxml2Xml(std::string_view bytes, MarkupSink& sink) {
  const Libxml2* const lib = SetUpLibrary();
  if (!lib || TooLarge(bytes)) return Parsed::Damaged;
  xmlSAXHandler handler{};
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = OnXmlStart;
  handler.endElementNs = OnXmlEnd;
  handler.characters = OnText;
  handler.ignorableWhitespace = OnText;
  handler.cdataBlock = OnText;
  handler.getEntity = OnEntity;
  handler.entityDecl = OnEntityDeclared;
  handler.serror = OnError;
  xmlParserCtxtPtr context = lib->xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
  if (!context) return Parsed::Damaged;
  std::memcpy(context->sax, &handler, sizeof(handler));
  Reading reading{sink, {}, {}, {}, {}, {}, {}, {}};
  context->userData = &reading;
  // Recovering, and never the network; no DTD is read and no entity is
  // replaced by the parser (its own and HTML's come in as text).
  lib->xmlCtxtUseOptions(context, XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  context->sax->serror = OnError;
  if (!HasByteOrderMark(bytes) && DeclaredInXml(bytes).empty()) UseEncoding(*lib, context, DeclaredInMeta(bytes));
  lib->xmlParseDocument(context);
  const bool whole = context->wellFormed != 0 && !context->disableSAX;
  if (context->myDoc) lib->xmlFreeDoc(context->myDoc);
  lib->xmlFreeParserCtxt(context);
  return whole ? Parsed::Whole : Parsed::Damaged;
}

Parsed Libxml2Html(std::string_view bytes, MarkupSink& sink) {
  const Libxml2* const lib = SetUpLibrary();
  if (!lib || TooLarge(bytes)) return Parsed::Damaged;
  htmlSAXHandler handler{};
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElement = OnHtmlStart;
  handler.endElement = OnHtmlEnd;
  handler.characters = OnText;
  handler.ignorableWhitespace = OnText;
  handler.cdataBlock = OnText;
  handler.getEntity = OnEntity;
  handler.serror = OnError;
  htmlParserCtxtPtr context = lib->htmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
  if (!context) return Parsed::Damaged;
  std::memcpy(context->sax, &handler, sizeof(handler));
  Reading reading{sink, {}, {}, {}, {}, {}, {}, {}};
  context->userData = &reading;
  lib->htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOWARNING | HTML_PARSE_NOERROR);
  context->sax->serror = OnError;
  if (!HasByteOrderMark(bytes)) {
    const std::string_view in_xml = DeclaredInXml(bytes);
    UseEncoding(*lib, context, in_xml.empty() ? DeclaredInMeta(bytes) : in_xml);
  }
  lib->htmlParseDocument(context);
  if (context->myDoc) lib->xmlFreeDoc(context->myDoc);
  lib->htmlFreeParserCtxt(context);
  return Parsed::Damaged;  // only ever asked to read what the XML parser could not
}

}  // namespace quire::epub
