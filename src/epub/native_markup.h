// Internal to epub/: no other folder includes it.
//
// The two readers behind ParseXml and ParseHtml in the native program
// (markup_native.cpp). Expat, small and loaded with the first file
// (expat_on_demand.cpp), reads every well-formed file in an encoding it
// knows: the books people have. libxml2, loaded only when it is
// first needed, reads the rest as it always did: a malformed file (which
// its XML parser recovers from, and its HTML parser after it), a legacy
// encoding, a document that declares entities of its own.
#pragma once

#include <string_view>

#include "epub/markup.h"

namespace quire::epub {

// True when expat read `bytes` to its end as well-formed XML, every event
// given to `sink`; false when it found the file malformed, or left it to
// libxml2 before or while reading (`sink` then holds what came before).
bool ExpatReadsWhole(std::string_view bytes, MarkupSink& sink);

// libxml2 loaded (on the first call) and set up; false without it.
bool Libxml2Loaded();
// libxml2's XML parser in recovering mode, and its HTML parser; each
// Damaged, with no event, without the library.
Parsed Libxml2Xml(std::string_view bytes, MarkupSink& sink);
Parsed Libxml2Html(std::string_view bytes, MarkupSink& sink);

}  // namespace quire::epub
