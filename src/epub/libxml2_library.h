// Internal to epub/: no other folder includes it.
//
// libxml2, loaded the first time a file needs it (native_markup.h) rather
// than with the program: mapped and relocated, it and what it brings (ICU
// and the shared C++ runtime) cost more than 2 MB of memory. Its headers
// give the types and constants; the functions markup_libxml2.cpp calls
// come from here.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace quire::epub {

// The library's functions that markup_libxml2.cpp calls, each with the library's
// own signature.
struct Libxml2 {
  decltype(&::xmlInitParser) xmlInitParser;
  decltype(&::xmlSetExternalEntityLoader) xmlSetExternalEntityLoader;
  decltype(&::xmlCreateMemoryParserCtxt) xmlCreateMemoryParserCtxt;
  decltype(&::xmlCtxtUseOptions) xmlCtxtUseOptions;
  decltype(&::xmlFindCharEncodingHandler) xmlFindCharEncodingHandler;
  decltype(&::xmlSwitchToEncoding) xmlSwitchToEncoding;
  decltype(&::xmlParseDocument) xmlParseDocument;
  decltype(&::xmlFreeDoc) xmlFreeDoc;
  decltype(&::xmlFreeParserCtxt) xmlFreeParserCtxt;
  decltype(&::htmlCreateMemoryParserCtxt) htmlCreateMemoryParserCtxt;
  decltype(&::htmlCtxtUseOptions) htmlCtxtUseOptions;
  decltype(&::htmlParseDocument) htmlParseDocument;
  decltype(&::htmlFreeParserCtxt) htmlFreeParserCtxt;
};

inline constexpr const char* Libxml2Name = "libxml2.so.2";

// The shared library `name` opened and every function above found in it;
// false, with every function null, when it cannot be opened or lacks one
// of them (then it is closed again).
bool LoadLibxml2(const char* name, Libxml2& functions);

// libxml2.so.2 loaded once, on the first call (safe from any thread);
// null from then on when it cannot be.
const Libxml2* Libxml2Library();

}  // namespace quire::epub
