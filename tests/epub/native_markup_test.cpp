// The two native readers of markup: expat reads a well-formed file as
// libxml2 always read it (the same events, so the same text), and leaves to
// libxml2 every file it would read otherwise; HTML's entities in attribute
// values come out whole.
#include "epub/native_markup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "epub/epub.h"
#include "epub_fixture.h"
#include "markup_log.h"

namespace quire::epub {
namespace {

using testing::Chapter;
using testing::Shown;

using testing::LogSink;

std::string Utf16Le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

TEST(NativeMarkup, ExpatReadsAWellFormedFileAsLibxml2Does) {
  const std::string files[] = {
      Chapter("Title", "<p id=\"a\" class=\"x  y\">One <b>two</b>\r\nthree</p>"),
      // Namespaces: the EPUB one's attributes named "epub:", the XML one's
      // "xml:", any other's by their local names; names in lower case.
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:e=\"http://www.idpf.org/2007/ops\" "
      "xmlns:x=\"urn:other\"><BODY xml:lang=\"en\"><a e:type=\"noteref\" x:Href=\"#n\" HREF=\"#m\">1</a>"
      "</BODY></html>",
      // Entities: XML's, HTML's (one of two characters), numeric ones.
      "<p>&lt;&amp;&gt;&quot;&apos; caf&eacute;&nbsp;&NotEqualTilde;&#233;&#x263A;</p>",
      // CDATA, comments and processing instructions.
      "<?xml version=\"1.0\"?><?pi x?><p><!-- no &eacute; --><![CDATA[<b>&eacute;</b>]]><?pi y?>z</p>",
      // A document type naming a file that is never read, and HTML's
      // entities known all the same.
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"
      "<html><p>&mdash;</p></html>",
      "<!DOCTYPE html><html><p>a&hellip;</p></html>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><p title=\"\xE9\">na\xEFve</p>",
      "\xEF\xBB\xBF<p>\xC3\xA9</p>",
      Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><p>&eacute;&amp;</p>"),
      // Attribute values with white space made spaces, references kept.
      "<p title=\"a\tb\nc&#10;d\">x</p>",
  };
  for (const std::string& file : files) {
    LogSink expat;
    LogSink libxml2;
    EXPECT_TRUE(ExpatReadsWhole(file, expat)) << file;
    EXPECT_EQ(Libxml2Xml(file, libxml2), Parsed::Whole) << file;
    EXPECT_EQ(expat.log, libxml2.log) << file;
  }
}

TEST(NativeMarkup, ExpatLeavesToLibxml2WhatItWouldReadOtherwise) {
  const std::string files[] = {
      "<p>a &b</p>",                                          // an "&" that starts no reference
      "<p>&nosuchentity;</p>",                                // an entity no one declares
      "<p title=\"&nosuch;\">x</p>",                          // the same in an attribute value
      "<!DOCTYPE html [<!ENTITY me \"Quire\">]><p>&me;</p>",  // its own entities
      "<!DOCTYPE html [<!ENTITY % p SYSTEM \"x.dtd\"> %p;]><p>x</p>",
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><p>\xCF</p>",  // encodings expat does not know
      "<html><head><meta charset=\"iso-8859-1\"/></head><body>\xE9</body></html>",
      "<p>one<p>two</p>",  // malformed
      "<epub:p>unbound prefix</epub:p>",
      "",
  };
  for (const std::string& file : files) {
    LogSink sink;
    EXPECT_FALSE(ExpatReadsWhole(file, sink)) << file;
  }
}

// The document type a file names is never read: HTML's entities are
// declared in its place, whatever that file would declare.
TEST(NativeMarkup, TheDocumentTypeAFileNamesIsNeverRead) {
  const std::string dtd = ::testing::TempDir() + "/quire-native-markup.dtd";
  std::ofstream(dtd) << "<!ENTITY mdash \"LEAKED\"><!ENTITY leak \"LEAKED\">";
  for (const std::string& reference : {"file://" + dtd, dtd}) {
    const std::string file = "<!DOCTYPE html SYSTEM \"" + reference + "\"><p title=\"&mdash;\">a&mdash;b</p>";
    LogSink sink;
    EXPECT_TRUE(ExpatReadsWhole(file, sink)) << file;
    EXPECT_EQ(sink.log, "<p title=\u2014>\na\u2014b\n</p>\n") << file;
    // An entity only that file declares is left to libxml2, which loads
    // nothing either.
    LogSink leak;
    EXPECT_FALSE(ExpatReadsWhole("<!DOCTYPE html SYSTEM \"" + reference + "\"><p>&leak;</p>", leak));
  }
  std::filesystem::remove(dtd);
}

// Entities in attribute values stand for their whole text, HTML's as XML's.
TEST(NativeMarkup, EntitiesInAttributeValuesAreTheirText) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {Chapter("", "<p><img src=\"x.png\" alt=\"caf&eacute; &amp;\"/></p>"), "[image: caf\u00E9 &]\n"},
      {Chapter("", "<p><img src=\"x.png\" alt=\"&#38;&#x26;&lt;&gt;&quot;&apos;\"/></p>"), "[image: &&<>\"']\n"},
      {Chapter("", "<p><img src=\"x.png\" alt=\"&mdash;&NotEqualTilde;&nbsp;x\"/></p>"),
       "[image: \u2014\u2242\u0338\u00A0x]\n"},
      {Utf16Le("<html><body><p><img src=\"x.png\" alt=\"caf&eacute; &amp;\"/></p></body></html>"),
       "[image: caf\u00E9 &]\n"},
  };
  for (const Case& c : cases) {
    const ChapterText text = ChapterToText(c.bytes, 80);
    EXPECT_EQ(Shown(text), c.text) << c.bytes;
    EXPECT_FALSE(text.damaged) << c.bytes;
  }
}

}  // namespace
}  // namespace quire::epub
