// Expat's functions that markup_expat.cpp calls, each loading the library
// on its first use, so that a run that reads no EPUB book never maps it. It
// needs nothing but the C library. Without it, no parser is created, and
// every file is left to libxml2.
//
// Each function here has the library's own name and signature, so the code
// that reads markup calls the library as usual.
#include <expat.h>

#include "system/library_on_demand.h"

namespace {

void* Library() {
  static void* const handle = quire::OpenLibrary("libexpat.so.1");
  return handle;
}

}  // namespace

#define QUIRE_EXPAT_FORWARD(...) QUIRE_FORWARD_ON_DEMAND(Library, __VA_ARGS__)
#define QUIRE_EXPAT_FORWARD_VOID(...) QUIRE_FORWARD_VOID_ON_DEMAND(Library, __VA_ARGS__)

QUIRE_EXPAT_FORWARD(XML_Parser, XML_ParserCreateNS, nullptr, (const XML_Char* e, XML_Char s), (e, s))

// The rest are called only on a parser the library created.
QUIRE_EXPAT_FORWARD(XML_Parser, XML_ExternalEntityParserCreate, nullptr,
                    (XML_Parser p, const XML_Char* c, const XML_Char* e), (p, c, e))
QUIRE_EXPAT_FORWARD(enum XML_Status, XML_Parse, XML_STATUS_ERROR, (XML_Parser p, const char* s, int n, int f),
                    (p, s, n, f))
QUIRE_EXPAT_FORWARD(enum XML_Status, XML_StopParser, XML_STATUS_ERROR, (XML_Parser p, XML_Bool r), (p, r))
QUIRE_EXPAT_FORWARD(enum XML_Error, XML_UseForeignDTD, XML_ERROR_NO_MEMORY, (XML_Parser p, XML_Bool u), (p, u))
QUIRE_EXPAT_FORWARD(int, XML_SetParamEntityParsing, 0, (XML_Parser p, enum XML_ParamEntityParsing e), (p, e))

QUIRE_EXPAT_FORWARD_VOID(XML_ParserFree, (XML_Parser p), (p))
QUIRE_EXPAT_FORWARD_VOID(XML_SetUserData, (XML_Parser p, void* d), (p, d))
QUIRE_EXPAT_FORWARD_VOID(XML_SetElementHandler, (XML_Parser p, XML_StartElementHandler s, XML_EndElementHandler e),
                         (p, s, e))
QUIRE_EXPAT_FORWARD_VOID(XML_SetCharacterDataHandler, (XML_Parser p, XML_CharacterDataHandler h), (p, h))
QUIRE_EXPAT_FORWARD_VOID(XML_SetStartDoctypeDeclHandler, (XML_Parser p, XML_StartDoctypeDeclHandler h), (p, h))
QUIRE_EXPAT_FORWARD_VOID(XML_SetSkippedEntityHandler, (XML_Parser p, XML_SkippedEntityHandler h), (p, h))
QUIRE_EXPAT_FORWARD_VOID(XML_SetExternalEntityRefHandler, (XML_Parser p, XML_ExternalEntityRefHandler h), (p, h))
