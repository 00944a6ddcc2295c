// libxml2 opened at run time, and its functions looked up by name.
#include "epub/libxml2_library.h"

#include <dlfcn.h>

#include <type_traits>

#include "system/library_on_demand.h"

namespace quire::epub {

bool LoadLibxml2(const char* name, Libxml2& functions) {
  functions = {};
  void* const library = OpenLibrary(name);
  if (!library) return false;
  bool found = true;
  const auto find = [&](const char* symbol, auto& function) {
    function = LibraryFunction<std::remove_reference_t<decltype(function)>>(library, symbol);
    found = found && function != nullptr;
  };
  Libxml2& f = functions;
  find("xmlInitParser", f.xmlInitParser);
  find("xmlSetExternalEntityLoader", f.xmlSetExternalEntityLoader);
  find("xmlCreateMemoryParserCtxt", f.xmlCreateMemoryParserCtxt);
  find("xmlCtxtUseOptions", f.xmlCtxtUseOptions);
  find("xmlFindCharEncodingHandler", f.xmlFindCharEncodingHandler);
  find("xmlSwitchToEncoding", f.xmlSwitchToEncoding);
  find("xmlParseDocument", f.xmlParseDocument);
  find("xmlFreeDoc", f.xmlFreeDoc);
  find("xmlFreeParserCtxt", f.xmlFreeParserCtxt);
  find("htmlCreateMemoryParserCtxt", f.htmlCreateMemoryParserCtxt);
  find("htmlCtxtUseOptions", f.htmlCtxtUseOptions);
  find("htmlParseDocument", f.htmlParseDocument);
  find("htmlFreeParserCtxt", f.htmlFreeParserCtxt);
  if (!found) {
    functions = {};
    ::dlclose(library);
  }
  return found;
}

const Libxml2* Libxml2Library() {
  // A local static is initialised once, the first caller's thread doing it
  // while any other waits.
  static const Libxml2* const library = [] {
    static Libxml2 functions{};
    return LoadLibxml2(Libxml2Name, functions) ? &functions : nullptr;
  }();
  return library;
}

}  // namespace quire::epub
