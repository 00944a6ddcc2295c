// libxml2 loaded at run time: every function found in the real library,
// none kept from one that is missing or is another library.
#include "epub/libxml2_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quire::epub {
namespace {

// True when every function pointer is set; false when every one is null.
// Anything else is a half-loaded library and fails the test.
bool AllFound(const Libxml2& f) {
  const void* const pointers[] = {
      reinterpret_cast<const void*>(f.xmlInitParser),
      reinterpret_cast<const void*>(f.xmlSetExternalEntityLoader),
      reinterpret_cast<const void*>(f.xmlCreateMemoryParserCtxt),
      reinterpret_cast<const void*>(f.xmlCtxtUseOptions),
      reinterpret_cast<const void*>(f.xmlFindCharEncodingHandler),
      reinterpret_cast<const void*>(f.xmlSwitchToEncoding),
      reinterpret_cast<const void*>(f.xmlParseDocument),
      reinterpret_cast<const void*>(f.xmlFreeDoc),
      reinterpret_cast<const void*>(f.xmlFreeParserCtxt),
      reinterpret_cast<const void*>(f.htmlCreateMemoryParserCtxt),
      reinterpret_cast<const void*>(f.htmlCtxtUseOptions),
      reinterpret_cast<const void*>(f.htmlParseDocument),
      reinterpret_cast<const void*>(f.htmlFreeParserCtxt),
  };
  static_assert(sizeof(pointers) == sizeof(Libxml2), "a function of Libxml2 is left out here");
  size_t set = 0;
  for (const void* p : pointers) set += p != nullptr;
  EXPECT_TRUE(set == 0 || set == std::size(pointers)) << set << " of " << std::size(pointers) << " found";
  return set == std::size(pointers);
}

TEST(Libxml2Library, LoadsEveryFunctionOrNone) {
  struct Case {
    const char* name;
    bool loads;
  } cases[] = {
      {Libxml2Name, true},
      {"libquire-no-such-library.so.1", false},
      {"libc.so.6", false},  // a library, but not this one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Libxml2 functions;
    std::memset(&functions, 0xA5, sizeof functions);  // what a failed load must not leave behind
    EXPECT_EQ(LoadLibxml2(c.name, functions), c.loads);
    EXPECT_EQ(AllFound(functions), c.loads);
  }
}

TEST(Libxml2Library, TheProgramsLibraryIsLoadedOnceAndParses) {
  const Libxml2* const library = Libxml2Library();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(Libxml2Library(), library);
  EXPECT_TRUE(AllFound(*library));
  // The functions are the library's: a document parsed and freed.
  constexpr std::string_view Xml = "<a><b/></a>";
  xmlParserCtxtPtr context = library->xmlCreateMemoryParserCtxt(Xml.data(), static_cast<int>(Xml.size()));
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(library->xmlParseDocument(context), 0);
  EXPECT_NE(context->wellFormed, 0);
  if (context->myDoc) library->xmlFreeDoc(context->myDoc);
  library->xmlFreeParserCtxt(context);
}

}  // namespace
}  // namespace quire::epub
