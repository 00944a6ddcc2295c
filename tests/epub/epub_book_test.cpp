// Opening EPUB 2 and EPUB 3 books written in memory: the package's
// metadata, manifest and spine, the contents from the navigation document,
// the NCX or the spine, the encryption list, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "epub/epub.h"
#include "epub/epub_fixture.h"
#include "epub/package_reader.h"

namespace quire::epub {
namespace {

using testing::Chapter;
using testing::Container;
using testing::OpenBook;
using testing::Shown;

// Positions in this package are what the tests below count by. The cover comes fifth in the
// manifest but first in the spine, so it is spine item 0 and c1, c2 and c3 are items 1, 2 and 3;
// c3 is also manifest item 3. Moving an item or itemref shifts the numbers in the expected
// contents. The uneven white space, the second title, the roundabout path of c3 and the idref
// without an item each feed a check in the first test.
const char* const Epub3Package = R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="id">urn:uuid:1</dc:identifier>
    <dc:title>  The   Long
      Voyage </dc:title>
    <dc:title>A Second Title</dc:title>
    <dc:creator>Ann Author</dc:creator>
    <dc:creator>Ben  Writer</dc:creator>
    <dc:publisher>House &amp; Sons</dc:publisher>
    <dc:date>2019-04-01</dc:date>
    <meta property="dcterms:modified">2020-01-01T00:00:00Z</meta>
  </metadata>
  <manifest>
    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
    <item id="c1" href="text/chapter%201.xhtml" media-type="application/xhtml+xml"/>
    <item id="c2" href="text/c2.xhtml" media-type="application/xhtml+xml"/>
    <item id="c3" href="./text/../text/c3.xhtml" media-type="application/xhtml+xml"/>
    <item id="cover" href="cover.xhtml" media-type="application/xhtml+xml"/>
    <item id="font" href="fonts/a.otf" media-type="font/otf"/>
    <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
  </manifest>
  <spine toc="ncx">
    <itemref idref="cover" linear="no"/>
    <itemref idref="c1"/>
    <itemref idref="c2"/>
    <itemref idref="c3"/>
    <itemref idref="missing"/>
  </spine>
</package>)";

// Nested contents, a grouping heading without a link, a fragment, and a
// second nav (landmarks) that is not the contents.
const char* const Epub3Nav = R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>Contents</title></head>
<body>
  <nav epub:type="landmarks"><ol><li><a href="cover.xhtml">Cover</a></li></ol></nav>
  <nav epub:type="toc" id="toc">
    <h1>Contents</h1>
    <ol>
      <li><a href="text/chapter%201.xhtml">Chapter
          <em>One</em></a></li>
      <li><span>Part Two</span>
        <ol>
          <li><a href="text/c2.xhtml#sec%201">The First Section</a>
            <ol><li><a href="text/c3.xhtml">Deepest</a></li></ol>
          </li>
          <li><a href="http://example.org/">Elsewhere</a></li>
        </ol>
      </li>
    </ol>
  </nav>
</body>
</html>)";

// The docTitle and the pageList hold text, labels and targets just as a navPoint does, so a reader
// that gathered labels without regard to navMap would add entries such as "Page 1". p2 lies inside
// p1 and so stands one level deeper. The src values are relative: the same text serves as
// OEBPS/toc.ncx, where they match the spine, and as a root-level contents.xml, where they match
// nothing.
const char* const Epub2Ncx = R"(<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <head><meta name="dtb:uid" content="1"/></head>
  <docTitle><text>Ignored</text></docTitle>
  <navMap>
    <navPoint id="p1" playOrder="1"><navLabel><text>Opening</text></navLabel><content src="text/chapter%201.xhtml"/>
      <navPoint id="p2" playOrder="2"><navLabel><text> In the
        Middle </text></navLabel><content src="text/c2.xhtml#mid"/></navPoint>
    </navPoint>
    <navPoint id="p3" playOrder="3"><navLabel><text>Close</text></navLabel><content src="text/c3.xhtml"/></navPoint>
  </navMap>
  <pageList><pageTarget type="normal" value="1"><navLabel><text>Page 1</text></navLabel>
    <content src="text/c2.xhtml"/></pageTarget></pageList>
</ncx>)";

// Returns a new map on each call, so a test may erase or replace members without touching another
// test. The keys are the decoded names, "chapter 1.xhtml" with a real space where the href has
// %20. Two things are left out on purpose of the checks: the font that the manifest lists has no
// member, and there is no META-INF/encryption.xml, yet the book must open.
std::map<std::string, std::string> Epub3Book() {
  return {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml", Container("OEBPS/content.opf")},
      {"OEBPS/content.opf", Epub3Package},
      {"OEBPS/nav.xhtml", Epub3Nav},
      {"OEBPS/toc.ncx", Epub2Ncx},
      {"OEBPS/cover.xhtml", Chapter("Cover", "<p>cover</p>")},
      {"OEBPS/text/chapter 1.xhtml", Chapter("One", "<h1>One</h1><p>first</p>")},
      {"OEBPS/text/c2.xhtml", Chapter("Two", "<p>before</p><h2 id=\"sec 1\">Section</h2><p id=\"mid\">after</p>")},
      {"OEBPS/text/c3.xhtml", Chapter("Three", "<p>third</p>")},
  };
}

// Writes one line for each entry, so that a single string comparison covers order, nesting, label,
// target and fragment. An entry at depth 1 with spine index 2 and fragment "sec 1" becomes two
// spaces, the label, then "-> 2#sec 1". NoSpineItem is written as "none", and a fragment is still
// shown after it.
std::string Described(const std::vector<ContentsEntry>& contents) {
  std::string out;
  for (const ContentsEntry& e : contents) {
    out += std::string(2 * static_cast<size_t>(e.depth), ' ') + e.label + " -> " +
           (e.spine_index == NoSpineItem ? std::string("none") : std::to_string(e.spine_index)) +
           (e.fragment.empty() ? "" : "#" + e.fragment) + "\n";
  }
  return out;
}

TEST(EpubBook, Epub3PackageAndNavigation) {
  std::string error;
  // Filled by MemoryFiles, which notes a name before looking it up. That is why
  // META-INF/encryption.xml appears in the expected reads although this book has none, while
  // toc.ncx does not appear: the navigation document was enough.
  std::vector<std::string> reads;
  const auto book = OpenBook(Epub3Book(), error, &reads);
  ASSERT_TRUE(book) << error;
  const Package& p = book->package();
  EXPECT_EQ(p.path, "OEBPS/content.opf");
  // The first dc:title is taken and the second ignored; runs of spaces and line breaks become one
  // space and the ends are trimmed.
  EXPECT_EQ(p.metadata.title, "The Long Voyage");
  // Unlike the title, creators are all kept, in file order, with the double space inside the
  // second name folded.
  EXPECT_EQ(p.metadata.creators, (std::vector<std::string>{"Ann Author", "Ben Writer"}));
  EXPECT_EQ(p.metadata.publisher, "House & Sons");
  // The date comes from dc:date, not from the dcterms:modified meta that follows it.
  EXPECT_EQ(p.metadata.date, "2019-04-01");

  // The manifest records what the package declares, so the font counts here even though the book
  // holds no such member. The size is asserted because the lines below index into the vector.
  ASSERT_EQ(p.manifest.size(), 7u);
  EXPECT_EQ(p.manifest[1].path, "OEBPS/text/chapter 1.xhtml");  // percent-decoded, from the package's folder
  // "./text/../text/c3.xhtml" is resolved from OEBPS/: the dot is dropped and "text/.." cancels
  // out. Without this the path would not match the member's name.
  EXPECT_EQ(p.manifest[3].path, "OEBPS/text/c3.xhtml");
  EXPECT_EQ(p.manifest[0].properties, "nav");
  EXPECT_EQ(p.manifest[5].media_type, "font/otf");
  EXPECT_EQ(p.navigation_path, "OEBPS/nav.xhtml");
  // The NCX is noted even when a navigation document exists, so that it is there to fall back on.
  EXPECT_EQ(p.ncx_path, "OEBPS/toc.ncx");

  // The item the manifest lacks is left out of the spine and reported.
  ASSERT_EQ(p.spine.size(), 4u);
  // An item marked linear="no" keeps its place in the spine; dropping it would move each chapter's
  // index down by one.
  EXPECT_FALSE(p.spine[0].linear);
  EXPECT_TRUE(p.spine[1].linear);
  // A spine item refers to its manifest item by index, not by id.
  EXPECT_EQ(p.spine[3].manifest, 3u);
  EXPECT_EQ(p.problems, (std::vector<std::string>{"the spine names \"missing\", which the manifest does not hold"}));

  // Both kinds of contents are present and usable here, so this fixes the preference: the
  // navigation document comes before the NCX.
  EXPECT_EQ(p.contents_source, ContentsSource::Navigation);
  // "Part Two" has no link and takes the target of the first entry beneath it, 2#sec 1. The link
  // to another site keeps its label but has no spine item. "Cover" is absent because it belongs to
  // the landmarks nav.
  EXPECT_EQ(Described(p.contents),
            "Chapter One -> 1\n"
            "Part Two -> 2#sec 1\n"
            "  The First Section -> 2#sec 1\n"
            "    Deepest -> 3\n"
            "  Elsewhere -> none\n");
  EXPECT_FALSE(p.text_encrypted);

  // Opening read the book's own files and no chapter.
  EXPECT_EQ(reads, (std::vector<std::string>{"META-INF/container.xml", "OEBPS/content.opf", "META-INF/encryption.xml",
                                             "OEBPS/nav.xhtml"}));
}

// The manifest still names nav.xhtml after its member is erased. The failed read must not refuse
// the book: it is recorded as a problem and the NCX supplies the contents.
TEST(EpubBook, Epub2NcxWhenThereIsNoNavigationDocument) {
  auto members = Epub3Book();
  members.erase("OEBPS/nav.xhtml");
  std::string error;
  const auto book = OpenBook(members, error);
  ASSERT_TRUE(book) << error;
  EXPECT_EQ(book->package().contents_source, ContentsSource::Ncx);
  EXPECT_EQ(Described(book->package().contents),
            "Opening -> 1\n"
            "  In the Middle -> 2#mid\n"
            "Close -> 3\n");
  // Only the last problem is compared, since this package still has the unmatched spine entry that
  // the first test reports.
  EXPECT_EQ(book->package().problems.back(), "the contents OEBPS/nav.xhtml: no such member");
}

// Here the NCX can't be recognised by its media type, which is plain text/xml, so the spine's
// toc="contents" has to lead to it through the item's id. The package also lies at the root, and
// its paths therefore have no folder in front.
TEST(EpubBook, Epub2PackageFindsItsNcxByTheSpine) {
  const std::map<std::string, std::string> members = {
      {"META-INF/container.xml", Container("book.opf")},
      {"book.opf", R"(<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" xmlns:opf="http://www.idpf.org/2007/opf" version="2.0">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Old</dc:title>
    <dc:creator opf:role="aut">Cy</dc:creator></metadata>
  <manifest><item id="contents" href="contents.xml" media-type="text/xml"/>
    <item id="a" href="a.html" media-type="application/xhtml+xml"/>
    <item id="b" href="b.html" media-type="application/xhtml+xml"/></manifest>
  <spine toc="contents"><itemref idref="a"/><itemref idref="b"/></spine>
</package>)"},
      {"contents.xml", Epub2Ncx},
  };
  std::string error;
  const auto book = OpenBook(members, error);
  ASSERT_TRUE(book) << error;
  EXPECT_EQ(book->package().ncx_path, "contents.xml");
  EXPECT_EQ(book->package().contents_source, ContentsSource::Ncx);
  // Its entries name files this book does not have in its spine.
  EXPECT_EQ(Described(book->package().contents),
            "Opening -> none\n"
            "  In the Middle -> none#mid\n"
            "Close -> none\n");
}

// With both contents files gone, the last resort is a list made from the spine. The labels are
// file names without folder or extension, percent-decoded: text/chapter%201.xhtml gives "chapter
// 1".
TEST(EpubBook, SpineInOrderWithoutContents) {
  auto members = Epub3Book();
  members.erase("OEBPS/nav.xhtml");
  members.erase("OEBPS/toc.ncx");
  std::string error;
  std::vector<std::string> reads;
  const auto book = OpenBook(members, error, &reads);
  ASSERT_TRUE(book) << error;
  EXPECT_EQ(book->package().contents_source, ContentsSource::Spine);
  // The linear items, by their file names; the cover is not linear.
  EXPECT_EQ(Described(book->package().contents),
            "chapter 1 -> 1\n"
            "c2 -> 2\n"
            "c3 -> 3\n");
  // The chapters have titles of their own ("One", "Two"), but using them would mean reading the
  // chapters. A count of zero shows that opening stays cheap even when the contents must be made
  // up.
  EXPECT_EQ(std::count_if(reads.begin(), reads.end(),
                          [](const std::string& r) { return r.find("text/") != std::string::npos; }),
            0);
}

// Follows the path from a contents entry to a place in the text: the entry's spine index picks the
// chapter, and its fragment is then looked up in what ReadChapter returned.
TEST(EpubBook, ChapterReadWhenAskedAndOpensAtItsFragment) {
  std::string error;
  const auto book = OpenBook(Epub3Book(), error);
  ASSERT_TRUE(book) << error;
  // Entry 2 is "The First Section", which points at spine item 2, c2.xhtml, with the fragment "sec
  // 1". The entry's fragment is already decoded, so it equals the id in the chapter.
  const ContentsEntry& entry = book->package().contents[2];
  ChapterText text;
  ASSERT_TRUE(book->ReadChapter(entry.spine_index, 80, text, error)) << error;
  EXPECT_EQ(Shown(text), "before\n\nSection\n\nafter\n");
  EXPECT_EQ(text.title, "Two");
  // Asserted first because at() throws when the key is missing.
  ASSERT_TRUE(text.fragments.count(entry.fragment));
  EXPECT_EQ(text.fragments.at(entry.fragment), 2u);
  EXPECT_EQ(text.fragments.at("mid"), 4u);

  // The spine holds four items, 0 to 3, so 4 is the first index out of range. The message counts
  // from one and says chapter 5.
  EXPECT_FALSE(book->ReadChapter(4, 80, text, error));
  EXPECT_EQ(error, "the book has no chapter 5");
}

// A spine item without a member does not stop the book from opening; the error appears when that
// chapter is asked for, as the member's path followed by the reader's own message.
TEST(EpubBook, MissingChapterIsAnError) {
  auto members = Epub3Book();
  members.erase("OEBPS/text/c3.xhtml");
  std::string error;
  const auto book = OpenBook(members, error);
  ASSERT_TRUE(book) << error;
  ChapterText text;
  EXPECT_FALSE(book->ReadChapter(3, 80, text, error));
  EXPECT_EQ(error, "OEBPS/text/c3.xhtml: no such member");
}

// Each case starts from the good book and spoils one thing, and the complete message is compared,
// including the path that the container named.
TEST(EpubBook, Refusals) {
  struct Case {
    const char* what;
    std::vector<std::string> erase;
    std::map<std::string, std::string> add;
    std::string error;
  };
  // The last two cases share a message: a package that can't be parsed is treated like an empty
  // one, and what refuses it is the lack of chapters.
  const Case cases[] = {
      {"no container", {"META-INF/container.xml"}, {}, "not an EPUB book: META-INF/container.xml: no such member"},
      {"a missing package file", {"OEBPS/content.opf"}, {}, "the package file OEBPS/content.opf: no such member"},
      {"a container naming no package",
       {},
       {{"META-INF/container.xml", "<container><rootfiles/></container>"}},
       "META-INF/container.xml names no package file"},
      {"a package with no spine",
       {},
       {{"OEBPS/content.opf", "<package><manifest/><spine/></package>"}},
       "the package file OEBPS/content.opf lists no chapters"},
      {"a package that is not XML",
       {},
       {{"OEBPS/content.opf", "\x01\x02 not a package"}},
       "the package file OEBPS/content.opf lists no chapters"},
  };
  for (const Case& c : cases) {
    auto members = Epub3Book();
    // Erasing comes before adding, so a name given in both lists would end up with the added
    // bytes.
    for (const std::string& name : c.erase) members.erase(name);
    for (const auto& [name, bytes] : c.add) members[name] = bytes;
    std::string error;
    EXPECT_FALSE(OpenBook(members, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

// Takes pairs of algorithm and URI and writes one EncryptedData for each. The URIs are full member
// paths from the book's root, not relative to the package. Both strings go into attributes as they
// stand, so they must already be fit for one.
std::string Encryption(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = R"(<?xml version="1.0"?>
<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" xmlns:enc="http://www.w3.org/2001/04/xmlenc#">)";
  for (const auto& [algorithm, uri] : members) {
    out += "<enc:EncryptedData><enc:EncryptionMethod Algorithm=\"" + algorithm +
           "\"/><enc:CipherData><enc:CipherReference URI=\"" + uri + "\"/></enc:CipherData></enc:EncryptedData>";
  }
  return out + "</encryption>";
}

// Encryption is reported, not refused: each of these books opens. The flag concerns text, so a
// font sets nothing even under a real cipher, while a chapter or the navigation document sets it.
TEST(EpubBook, EncryptionOfFontsOnlyOrOfText) {
  const std::string idpf = "http://www.idpf.org/2008/embedding";
  const std::string adobe = "http://ns.adobe.com/pdf/enc#RC";
  const std::string aes = "http://www.w3.org/2001/04/xmlenc#aes128-cbc";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> encrypted;
    bool text_encrypted;
  };
  const Case cases[] = {
      {"fonts obfuscated both ways", {{idpf, "OEBPS/fonts/a.otf"}, {adobe, "OEBPS/fonts/b.otf"}}, false},
      {"a font encrypted", {{aes, "OEBPS/fonts/a.otf"}}, false},
      {"a chapter encrypted", {{idpf, "OEBPS/fonts/a.otf"}, {aes, "OEBPS/text/c2.xhtml"}}, true},
      {"a chapter named percent-encoded", {{aes, "OEBPS/text/chapter%201.xhtml"}}, true},
      {"the navigation document encrypted", {{aes, "OEBPS/nav.xhtml"}}, true},
  };
  for (const Case& c : cases) {
    auto members = Epub3Book();
    // The fixture has no such member, so this assignment adds the list. The members it names keep
    // their readable bytes; the list alone marks them as encrypted.
    members["META-INF/encryption.xml"] = Encryption(c.encrypted);
    std::string error;
    const auto book = OpenBook(members, error);
    ASSERT_TRUE(book) << c.what << ": " << error;
    EXPECT_EQ(book->package().text_encrypted, c.text_encrypted) << c.what;
    // The list keeps fonts too, and even b.otf, which the manifest lacks. The third case therefore
    // counts two entries though one of them is text.
    EXPECT_EQ(book->package().encrypted.size(), c.encrypted.size()) << c.what;
  }

  // An encrypted navigation document is never read as the contents, and an
  // encrypted chapter never as text.
  auto members = Epub3Book();
  members["META-INF/encryption.xml"] = Encryption({{aes, "OEBPS/nav.xhtml"}, {aes, "OEBPS/text/c2.xhtml"}});
  std::string error;
  const auto book = OpenBook(members, error);
  ASSERT_TRUE(book) << error;
  // nav.xhtml is intact in this book and would parse, so getting the NCX here shows that the list
  // was consulted before the contents were chosen.
  EXPECT_EQ(book->package().contents_source, ContentsSource::Ncx);
  ChapterText text;
  // Spine item 2 is c2.xhtml. Its member exists, and the message must say that it is encrypted,
  // not that it is missing.
  EXPECT_FALSE(book->ReadChapter(2, 80, text, error));
  EXPECT_EQ(error, "OEBPS/text/c2.xhtml is encrypted");
}

// The unknown entity is dropped and the spaces around it fold into one, giving "Two here"; the
// second link is never closed but still yields its entry. Partial contents are preferred to
// falling back on the NCX, and the damage is reported.
TEST(EpubBook, MalformedNavigationKeepsWhatItHolds) {
  auto members = Epub3Book();
  members["OEBPS/nav.xhtml"] =
      R"(<html xmlns:epub="http://www.idpf.org/2007/ops"><body><nav epub:type="toc"><ol>
<li><a href="text/c2.xhtml">Two &bogus; here</a></li><li><a href="text/c3.xhtml">Three</li></ol></nav></body></html>)";
  std::string error;
  const auto book = OpenBook(members, error);
  ASSERT_TRUE(book) << error;
  EXPECT_EQ(book->package().contents_source, ContentsSource::Navigation);
  EXPECT_EQ(Described(book->package().contents), "Two here -> 2\nThree -> 3\n");
  EXPECT_EQ(book->package().problems.back(), "the contents OEBPS/nav.xhtml are malformed");
}

// The reference is resolved against the folder of the file holding it. From OEBPS/text/a.xhtml,
// "../images/b%20c.png" climbs to OEBPS and ends at "OEBPS/images/b c.png". A bare fragment stays
// in the same file, a query is dropped, and a leading slash means the book's root. A path that
// climbs out of the book or carries a scheme gives an empty string, and a broken percent escape
// stays as written.
TEST(ResolveReference, AgainstTheFileThatHoldsIt) {
  struct Case {
    const char* from;
    const char* reference;
    const char* path;
    const char* fragment;
  };
  const Case cases[] = {
      {"OEBPS/content.opf", "text/a.xhtml", "OEBPS/text/a.xhtml", ""},
      {"OEBPS/text/a.xhtml", "../images/b%20c.png", "OEBPS/images/b c.png", ""},
      {"OEBPS/text/a.xhtml", "#note%201", "OEBPS/text/a.xhtml", "note 1"},
      {"OEBPS/text/a.xhtml", "b.xhtml?x=1#top", "OEBPS/text/b.xhtml", "top"},
      {"OEBPS/nav.xhtml", "./x/./y.xhtml", "OEBPS/x/y.xhtml", ""},
      {"content.opf", "/abs/z.xhtml", "abs/z.xhtml", ""},
      {"content.opf", "../../outside.xhtml", "", ""},
      {"content.opf", "https://example.org/a.xhtml", "", ""},
      {"content.opf", "mailto:someone@example.org", "", ""},
      {"content.opf", "bad%zzname.xhtml", "bad%zzname.xhtml", ""},
  };
  for (const Case& c : cases) {
    // Starts non-empty to show that the fragment is always overwritten, also when the reference
    // has none or does not resolve.
    std::string fragment = "left over";
    EXPECT_EQ(ResolveReference(c.from, c.reference, &fragment), c.path) << c.reference;
    EXPECT_EQ(fragment, c.fragment) << c.reference;
  }
}

}  // namespace
}  // namespace quire::epub
