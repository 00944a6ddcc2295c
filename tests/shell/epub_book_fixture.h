// Small EPUB books written by the tests that open them as a reader does:
// a package with metadata, a navigation document with nested entries (one
// into the middle of a chapter, one that names no chapter of the spine),
// and chapters of known lines; each shape changes one thing.
#pragma once

#include <string>
#include <vector>

#include "book/zip_fixture.h"
#include "epub/epub_fixture.h"

namespace quire::testing {

struct EpubShape {
  std::string title = "Caf\xC3\xA9 Stories";  // UTF-8: the screen shows code page 437's e acute
  std::vector<std::string> creators = {"Ann Writer", "Bo Second"};
  std::string publisher = "Small Press";
  std::string date = "2020-01-02";
  int extra_chapters = 0;          // more chapters after the three, each with its own entry
  bool encrypted_text = false;     // encryption.xml covers a chapter
  bool package = true;             // false: the container names a package that is not there
  bool damaged_third = false;      // the third chapter's markup breaks off
  bool missing_second = false;     // the second chapter's member is not in the archive
  std::string second_body;         // replaces the second chapter's body when set
  std::string later_id = "later";  // the id of chapter one's section, which an entry names
  // The contents' labels of the three chapters.
  std::vector<std::string> labels = {"Chapter One", "Chapter Two", "Chapter Three"};
};

// Chapter one: its heading, 30 numbered paragraphs, a section with the id
// "later" (or another), 30 more and a needle.
inline std::string FirstChapterBody(const std::string& later_id = "later") {
  std::string body = "<h1>Chapter One</h1>";
  for (int i = 1; i <= 30; ++i) body += "<p>Line " + std::to_string(i) + " of the first chapter.</p>";
  body += "<h2 id=\"" + later_id + "\">Later On</h2>";
  for (int i = 1; i <= 30; ++i) body += "<p>After " + std::to_string(i) + ".</p>";
  return body + "<p>A needle at the end.</p>";
}

inline std::string EpubPackage(const EpubShape& shape) {
  std::string meta = "<dc:title>" + shape.title + "</dc:title>";
  for (const std::string& c : shape.creators) meta += "<dc:creator>" + c + "</dc:creator>";
  if (!shape.publisher.empty()) meta += "<dc:publisher>" + shape.publisher + "</dc:publisher>";
  if (!shape.date.empty()) meta += "<dc:date>" + shape.date + "</dc:date>";
  std::string manifest = R"(<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>)";
  std::string spine;
  for (int i = 1; i <= 3 + shape.extra_chapters; ++i) {
    const std::string n = std::to_string(i);
    manifest += "<item id=\"c" + n + "\" href=\"c" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"c" + n + "\"/>";
  }
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">x</dc:identifier>)" +
         meta + "</metadata>\n<manifest>" + manifest + "</manifest>\n<spine>" + spine + "</spine>\n</package>\n";
}

inline std::string EpubNav(const EpubShape& shape) {
  std::string more;
  for (int i = 4; i <= 3 + shape.extra_chapters; ++i) {
    more += "<li><a href=\"c" + std::to_string(i) + ".xhtml\">Extra chapter number " + std::to_string(i) + "</a></li>";
  }
  return epub::testing::Chapter(
      "Contents",
      R"(<nav epub:type="toc"><ol>
<li><a href="c1.xhtml">)" +
          shape.labels[0] +
          R"(</a><ol><li><a href="c1.xhtml#later">Later On, a section whose label is far too long to fit in the menu box at all</a></li></ol></li>
<li><a href="c2.xhtml">)" +
          shape.labels[1] +
          R"(</a></li>
<li><a href="c3.xhtml">)" +
          shape.labels[2] +
          R"(</a></li>
<li><a href="elsewhere.xhtml">Not in the spine</a></li>)" +
          more + "</ol></nav>");
}

inline std::vector<ZipMember> EpubMembers(const EpubShape& shape) {
  using epub::testing::Chapter;
  std::vector<ZipMember> members = {
      {"mimetype", "application/epub+zip", false},
      {"META-INF/container.xml", epub::testing::Container("OEBPS/content.opf")},
      {"OEBPS/nav.xhtml", EpubNav(shape)},
      {"OEBPS/c1.xhtml", Chapter("One", FirstChapterBody(shape.later_id))},
      {"OEBPS/c3.xhtml", shape.damaged_third ? std::string("<html><body><h1>Chapter Three</h1><p>Broken off <b>here")
                                             : Chapter("Three", "<h1>Chapter Three</h1><p>The third, a needle.</p>")},
  };
  if (shape.package) members.push_back({"OEBPS/content.opf", EpubPackage(shape)});
  if (!shape.missing_second) {
    const std::string body = shape.second_body.empty()
                                 ? "<h1>Chapter Two</h1><p>The second.</p><blockquote><p>Quoted.</p></blockquote>"
                                 : shape.second_body;
    members.push_back({"OEBPS/c2.xhtml", Chapter("Two", body)});
  }
  for (int i = 4; i <= 3 + shape.extra_chapters; ++i) {
    members.push_back(
        {"OEBPS/c" + std::to_string(i) + ".xhtml", Chapter("Extra", "<p>Extra text " + std::to_string(i) + ".</p>")});
  }
  if (shape.encrypted_text) {
    members.push_back(
        {"META-INF/encryption.xml",
         R"(<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" xmlns:enc="http://www.w3.org/2001/04/xmlenc#"><enc:EncryptedData><enc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#aes128-cbc"/><enc:CipherData><enc:CipherReference URI="OEBPS/c2.xhtml"/></enc:CipherData></enc:EncryptedData></encryption>)"});
  }
  return members;
}

inline void WriteEpub(const std::string& path, const EpubShape& shape = {}) { WriteZip(path, EpubMembers(shape)); }

}  // namespace quire::testing
