// Expat's functions that markup_expat.cpp calls, each loading the library
// on its first use, so that a run that reads no EPUB book never maps it. It
// needs nothing but the C library. Without it, no parser is created, and
// every file is left to libxml2.
//
// Each function here has the library's own name and signature, so the code
// that reads markup calls the library as usual.
#include <dlfcn.h>
#include <expat.h>

namespace {

constexpr const char* LibraryName = "libexpat.so.1";

void* Library() {
  // A local static is initialised once, the first caller's thread doing it
  // while any other waits.
  static void* const handle = ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The library's own function of that name, or null when it cannot be had.
template <typename F>
F Real(const char* name) {
  void* lib = Library();
  return lib ? reinterpret_cast<F>(::dlsym(lib, name)) : nullptr;
}

}  // namespace

// Defines the function `name` of this signature, forwarding to the
// library's, or giving `fallback` without it. `params` and `args` are
// whole parenthesised lists, so they go in bare.
#define QUIRE_EXPAT_FORWARD(result, name, fallback, params, args)                                    \
  extern "C" result name params {                                                                    \
    static const auto real = Real<result(*) params>(#name); /* NOLINT(bugprone-macro-parentheses) */ \
    if (!real) return fallback;                                                                      \
    return real args;                                                                                \
  }

QUIRE_EXPAT_FORWARD(XML_Parser, XML_ParserCreateNS, nullptr, (const XML_Char* e, XML_Char s), (e, s))

// The rest are called only on a parser the library created.
QUIRE_EXPAT_FORWARD(XML_Parser, XML_ExternalEntityParserCreate, nullptr,
                    (XML_Parser p, const XML_Char* c, const XML_Char* e), (p, c, e))
QUIRE_EXPAT_FORWARD(enum XML_Status, XML_Parse, XML_STATUS_ERROR, (XML_Parser p, const char* s, int n, int f),
                    (p, s, n, f))
QUIRE_EXPAT_FORWARD(enum XML_Status, XML_StopParser, XML_STATUS_ERROR, (XML_Parser p, XML_Bool r), (p, r))
QUIRE_EXPAT_FORWARD(enum XML_Error, XML_UseForeignDTD, XML_ERROR_NO_MEMORY, (XML_Parser p, XML_Bool u), (p, u))
QUIRE_EXPAT_FORWARD(int, XML_SetParamEntityParsing, 0, (XML_Parser p, enum XML_ParamEntityParsing e), (p, e))

// Defines the function `name`, which gives nothing back, forwarding to the
// library's.
#define QUIRE_EXPAT_FORWARD_VOID(name, params, args)                                               \
  extern "C" void name params {                                                                    \
    static const auto real = Real<void(*) params>(#name); /* NOLINT(bugprone-macro-parentheses) */ \
    if (real) real args;                                                                           \
  }

QUIRE_EXPAT_FORWARD_VOID(XML_ParserFree, (XML_Parser p), (p))
QUIRE_EXPAT_FORWARD_VOID(XML_SetUserData, (XML_Parser p, void* d), (p, d))
QUIRE_EXPAT_FORWARD_VOID(XML_SetElementHandler, (XML_Parser p, XML_StartElementHandler s, XML_EndElementHandler e),
                         (p, s, e))
QUIRE_EXPAT_FORWARD_VOID(XML_SetCharacterDataHandler, (XML_Parser p, XML_CharacterDataHandler h), (p, h))
QUIRE_EXPAT_FORWARD_VOID(XML_SetStartDoctypeDeclHandler, (XML_Parser p, XML_StartDoctypeDeclHandler h), (p, h))
QUIRE_EXPAT_FORWARD_VOID(XML_SetSkippedEntityHandler, (XML_Parser p, XML_SkippedEntityHandler h), (p, h))
QUIRE_EXPAT_FORWARD_VOID(XML_SetExternalEntityRefHandler, (XML_Parser p, XML_ExternalEntityRefHandler h), (p, h))
