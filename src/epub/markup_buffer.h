// The web build's markup comes from the browser's own parser
// (markup_browser.cpp): the bytes are decoded and the HTML entities an XML
// parser does not know are written out here, the browser
// parses the text, and its document comes back in one flat buffer of
// events that is played into a MarkupSink here, with the naming rules of
// markup.h. All of it is plain C++, so that it is tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "epub/markup.h"

namespace quire::epub {

// The encoding to decode `bytes` with, as a label the browser's decoder
// knows: a byte order mark, else the XML declaration's encoding (UTF-16
// without a mark is told by how "<?" is written), else a meta charset,
// else "utf-8".
std::string BrowserEncoding(std::string_view bytes);

// XML text (UTF-8) made ready for the browser's XML fragment parser,
// which reports malformed markup rather than making a document of it: the
// prolog (XML declaration, document type declaration, comments and
// processing instructions before the first element) left out, and every
// reference to an entity XML does not predefine written out as libxml2
// reads it natively: the document's own as its text when that is plain,
// else as nothing; HTML's named ones as character references. An unknown
// name is kept, and makes the text malformed. Comments, CDATA sections and
// processing instructions after the prolog are kept as they are.
std::string PreparedXml(std::string_view xml);

// Markup (UTF-8, XML or HTML) with every style attribute renamed
// RenamedStyle, which the replay names "style" again: the browser applies
// the page's own security policy to style attributes as it parses, even in
// a document that is never shown, and reports each one as refused.
// Comments, CDATA sections and processing instructions are kept as they
// are.
inline constexpr std::string_view RenamedStyle = "quire.style";
std::string WithStylesRenamed(std::string_view markup);

// The buffer: events one after another, each a kind byte, then strings as
// a 32-bit little-endian byte count and that many bytes of UTF-8.
//   Start: kind 1, the element's local name, an attribute count (32-bit),
//          then for each attribute its namespace URI ("" for none), local
//          name and value.
//   Text:  kind 2, the text (character data and CDATA sections alike).
//   End:   kind 3, the element's local name.
enum class BufferEvent : uint8_t { Start = 1, Text = 2, End = 3 };

// Plays the buffer's events into `sink`: names in lower case, attributes
// of the EPUB namespace as "epub:NAME" and of the XML namespace as
// "xml:NAME", RenamedStyle as "style", namespace declarations left out. False when the buffer is cut
// short or holds an unknown kind; the events before that are played.
bool ReplayMarkupBuffer(std::string_view buffer, MarkupSink& sink);

}  // namespace quire::epub
