// The markup events in the web build, from the browser's own parser
// where the native parsers are not built: the bytes decoded as the file declares
// (TextDecoder), the text parsed into a document that is never attached to
// the page (so nothing it names is ever loaded), and the
// document walked in order into one flat buffer that markup_buffer.cpp
// plays into the sink with the same naming rules as the native reader.
#include <emscripten.h>

#include <climits>
#include <string>

#include "epub/markup.h"
#include "epub/markup_buffer.h"

// The page's JavaScript, laid out as JavaScript.
// clang-format off
// Decodes the bytes with the encoding `label` names (UTF-8 when the
// browser knows no such name); the text is held in the page, as UTF-8,
// until C++ takes it. Returns its size in bytes, or -1 when `fatal` and the
// bytes are not valid in that encoding.
EM_JS(int, quire_markup_decode, (const char* bytes, int size, const char* label, int fatal), {
  let decoder;
  try {
    decoder = new TextDecoder(UTF8ToString(label), { fatal: fatal !== 0 });
  } catch (unknown) {
    decoder = new TextDecoder("utf-8", { fatal: fatal !== 0 });
  }
  let text;
  try {
    text = decoder.decode(HEAPU8.subarray(bytes, bytes + size));
  } catch (malformed) {
    return -1;
  }
  Module.quireMarkupResult = new TextEncoder().encode(text);
  return Module.quireMarkupResult.length;
});

// Parses the text (UTF-8) as XML (xml != 0) or HTML into the event
// buffer. XML is parsed as the content of an element of a document made
// for it, which raises an error on malformed markup (where a parsed
// document would show an error element, styled inline against the page's
// policy); what is malformed is parsed as HTML for what that recovers.
// Returns the buffer's size, and sets Module.quireMarkupWhole.
EM_JS(int, quire_markup_parse, (const char* text, int size, int xml), {
  const source = new TextDecoder().decode(HEAPU8.subarray(text, text + size));
  let root = null;
  Module.quireMarkupWhole = false;
  if (xml) {
    const holder = document.implementation.createDocument(null, "quire", null).documentElement;
    try {
      holder.innerHTML = source;
      root = holder;
      Module.quireMarkupWhole = true;
    } catch (malformed) {
      root = null;
    }
  }
  if (!root) root = new DOMParser().parseFromString(source, "text/html");
  const encoder = new TextEncoder();
  let out = new Uint8Array(1024 + 3 * source.length);
  let at = 0;
  const room = (n) => {
    if (at + n <= out.length) return;
    const bigger = new Uint8Array(Math.max(2 * out.length, at + n));
    bigger.set(out.subarray(0, at));
    out = bigger;
  };
  const count = (n, where) => {
    out[where] = n & 255;
    out[where + 1] = (n >>> 8) & 255;
    out[where + 2] = (n >>> 16) & 255;
    out[where + 3] = (n >>> 24) & 255;
  };
  const string = (s) => {
    room(4 + 3 * s.length);
    const written = encoder.encodeInto(s, out.subarray(at + 4)).written;
    count(written, at);
    at += 4 + written;
  };
  const kind = (k) => {
    room(1);
    out[at++] = k;
  };
  const start = (element) => {
    kind(1);
    string(element.localName);
    room(4);
    count(element.attributes.length, at);
    at += 4;
    for (const a of element.attributes) {
      string(a.namespaceURI || "");
      string(a.localName);
      string(a.value);
    }
  };
  const end = (element) => {
    kind(3);
    string(element.localName);
  };
  let node = root.firstChild;
  while (node) {
    if (node.nodeType === Node.ELEMENT_NODE) {
      start(node);
      if (node.firstChild) {
        node = node.firstChild;
        continue;
      }
      end(node);
    } else if (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE) {
      kind(2);
      string(node.data);
    }
    while (node && !node.nextSibling) {
      node = node.parentNode;
      if (node === root) node = null;
      else end(node);
    }
    if (node) node = node.nextSibling;
  }
  Module.quireMarkupResult = out.subarray(0, at);
  return at;
});

// Copies what the last call made into `out`, and lets it go. Returns
// whether the document was parsed whole.
EM_JS(int, quire_markup_take, (char* out), {
  HEAPU8.set(Module.quireMarkupResult, out);
  Module.quireMarkupResult = null;
  return Module.quireMarkupWhole ? 1 : 0;
});
// clang-format on

namespace quire::epub {
namespace {

// The result the browser holds, `size` bytes of it.
std::string Taken(int size, bool* whole) {
  std::string out(static_cast<size_t>(size), '\0');
  const int said = quire_markup_take(out.data());
  if (whole) *whole = said != 0;
  return out;
}

// `bytes` as UTF-8, decoded as the file declares; false when `strict` and
// they are not all valid in that encoding.
bool Decoded(std::string_view bytes, bool strict, std::string& text) {
  if (bytes.size() > static_cast<size_t>(INT_MAX) / 4) return false;  // more than the page's memory holds
  const std::string label = BrowserEncoding(bytes);
  const int size = quire_markup_decode(bytes.data(), static_cast<int>(bytes.size()), label.c_str(), strict ? 1 : 0);
  if (size < 0) return false;
  text = Taken(size, nullptr);
  return true;
}

Parsed Parse(const std::string& text, bool xml, MarkupSink& sink) {
  const int size = quire_markup_parse(text.data(), static_cast<int>(text.size()), xml ? 1 : 0);
  bool whole = false;
  const std::string events = Taken(size, &whole);
  if (!ReplayMarkupBuffer(events, sink)) whole = false;
  return whole ? Parsed::Whole : Parsed::Damaged;
}

}  // namespace

// A file that is not valid in its encoding is malformed XML, as for
// libxml2; the HTML reading decodes it with U+FFFD for each bad byte.
Parsed ParseXml(std::string_view bytes, MarkupSink& sink) {
  std::string text;
  if (!Decoded(bytes, true, text)) return Parsed::Damaged;
  return Parse(WithStylesRenamed(PreparedXml(text)), true, sink);
}

Parsed RecordXml(std::string_view bytes, MarkupRecording& recording) {
  recording.Clear();
  return ParseXml(bytes, recording);
}

Parsed ParseHtml(std::string_view bytes, MarkupSink& sink) {
  std::string text;
  Decoded(bytes, false, text);
  Parse(WithStylesRenamed(text), false, sink);
  return Parsed::Damaged;  // only ever asked to read what the XML parser could not
}

}  // namespace quire::epub
