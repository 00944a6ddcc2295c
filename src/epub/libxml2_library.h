// Internal to epub/: no other folder includes it.
//
// libxml2, loaded the first time a book's markup is parsed rather than
// with the program: mapped and relocated at start, it and what it brings
// (ICU and the shared C++ runtime) cost every run more than 2 MB of memory,
// book or text file alone. Its headers give the types and constants; the
// functions markup.cpp calls come from here.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <string_view>

namespace quire::epub {

// The library's functions that markup.cpp calls, each with the library's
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
// Why a book cannot be read without it, as the reader is told.
inline constexpr std::string_view Libxml2Missing = "EPUB books need libxml2 (libxml2.so.2), which is not installed";

// The shared library `name` opened and every function above found in it;
// false, with every function null, when it cannot be opened or lacks one
// of them (then it is closed again).
bool LoadLibxml2(const char* name, Libxml2& functions);

// libxml2.so.2 loaded once, on the first call (safe from any thread);
// null from then on when it cannot be.
const Libxml2* Libxml2Library();

}  // namespace quire::epub
