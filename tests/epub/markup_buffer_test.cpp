// The web build's side of the browser's parser, natively: the encoding the
// bytes are decoded with, HTML's entities made character references for an
// XML parser that knows none (read by libxml2 here, the result must be the
// same events as the original), style attributes renamed out of the page's
// policy's way, the flat event buffer played with the naming rules of
// markup.h, and a book's members read from a folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "epub/directory_files.h"
#include "epub/markup.h"
#include "epub/markup_buffer.h"
#include "markup_log.h"

namespace quire::epub {
namespace {

using namespace std::string_literals;

using testing::LogSink;

// A buffer written as the page writes one.
class Buffer {
 public:
  // One attribute as its namespace URI, name and value, the order in which Start writes them. An
  // empty space means no namespace.
  struct Raw {
    std::string space, name, value;
  };
  // Writes the kind byte, the name, the number of attributes, then three strings for each
  // attribute. Start("p") alone takes 10 bytes: 1 for the kind, 4 + 1 for the name and 4 for the
  // count.
  Buffer& Start(const std::string& name, const std::vector<Raw>& attributes = {}) {
    Kind(BufferEvent::Start);
    String(name);
    Count(static_cast<uint32_t>(attributes.size()));
    for (const Raw& a : attributes) {
      String(a.space);
      String(a.name);
      String(a.value);
    }
    return Ended();
  }
  Buffer& Text(const std::string& text) {
    Kind(BufferEvent::Text);
    String(text);
    return Ended();
  }
  Buffer& End(const std::string& name) {
    Kind(BufferEvent::End);
    String(name);
    return Ended();
  }
  const std::string& bytes() const { return bytes_; }
  // Where each event ends.
  const std::vector<size_t>& boundaries() const { return boundaries_; }

 private:
  // The kind is a single byte, which is why a cut right after it already leaves a torn event.
  void Kind(BufferEvent kind) { bytes_.push_back(static_cast<char>(kind)); }
  // Four bytes, lowest first, whatever the machine's own order: 300 is written as 2C 01 00 00.
  void Count(uint32_t n) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  }
  // The length counts bytes, not characters, and nothing ends the string, so text may hold a zero
  // byte. "café " in UTF-8 has length 6.
  void String(const std::string& s) {
    Count(static_cast<uint32_t>(s.size()));
    bytes_ += s;
  }
  // Must be the last call of each event, so that boundaries_ gets one end offset per event; the
  // test that cuts the buffer depends on this.
  Buffer& Ended() {
    boundaries_.push_back(bytes_.size());
    return *this;
  }
  std::string bytes_;
  std::vector<size_t> boundaries_;
};

// Attributes arrive with their namespace URI and not the prefix the file used, so the replay has
// to derive names such as epub:type and xml:lang from these.
constexpr const char* Ops = "http://www.idpf.org/2007/ops";
constexpr const char* Xml = "http://www.w3.org/XML/1998/namespace";
constexpr const char* Xmlns = "http://www.w3.org/2000/xmlns/";
constexpr const char* XLink = "http://www.w3.org/1999/xlink";

// The second attribute, id, follows the one under test so that leaving out the first can't go
// unnoticed if it also swallows or shifts what comes after it.
TEST(MarkupBuffer, AttributesAreNamedAsTheNativeReaderNamesThem) {
  struct Case {
    Buffer::Raw attribute;
    std::string shown;  // "" when it is left out
  };
  const Case cases[] = {
      {{"", "CLASS", "a"}, "class=a"},
      {{Ops, "type", "noteref"}, "epub:type=noteref"},  // however the file spells the prefix
      {{Xml, "lang", "fr"}, "xml:lang=fr"},
      {{XLink, "href", "#n1"}, "href=#n1"},
      {{Xmlns, "epub", Ops}, ""},                             // a namespace declaration (XML)
      {{Xmlns, "xmlns", "x"}, ""},                            // the default one
      {{"", "epub:type", "footnote"}, "epub:type=footnote"},  // as the HTML reading has it
      {{"", "xmlns:epub", Ops}, "xmlns:epub="s + Ops},        // the HTML reading keeps it
      {{"", "ViewBox", "0 0 1 1"}, "viewbox=0 0 1 1"},
      {{"", std::string(RenamedStyle), "display:none"}, "style=display:none"},
      {{XLink, std::string(RenamedStyle), "v"}, "quire.style=v"},  // only the one the renaming made
  };
  for (const Case& c : cases) {
    Buffer buffer;
    buffer.Start("A", {c.attribute, {"", "id", "x"}}).End("A");
    LogSink sink;
    EXPECT_TRUE(ReplayMarkupBuffer(buffer.bytes(), sink)) << c.shown;
    // An omitted attribute must leave no gap: the expected line is then "<a id=x>", else for
    // example "<a class=a id=x>".
    const std::string want = "<a" + (c.shown.empty() ? "" : " " + c.shown) + " id=x>\n</a>\n";
    EXPECT_EQ(sink.log, want) << c.attribute.space << " " << c.attribute.name;
  }
}

// Element names are lowercased in start and end events alike, prefix kept, while text passes
// unchanged. The s suffix on the literals matters: without it the text would stop at its zero
// byte.
TEST(MarkupBuffer, EventsArePlayedInOrderWithTheirText) {
  Buffer buffer;
  buffer.Start("HTML")
      .Start("body")
      .Text("caf\xC3\xA9 ")
      .Start("svg:Rect", {{"", "Width", "3"}})
      .End("svg:Rect")
      .Text("a\0b"s)
      .End("BODY")
      .End("html");
  LogSink sink;
  ASSERT_TRUE(ReplayMarkupBuffer(buffer.bytes(), sink));
  EXPECT_EQ(sink.log, "<html>\n<body>\ncaf\xC3\xA9 \n<svg:rect width=3>\n</svg:rect>\na\0b\n</body>\n</html>\n"s);
}

// The three events end at bytes 72, 86 and 92. A cut at 80 must return false having played the
// start tag alone; a cut at 86 returns true with the text played too.
TEST(MarkupBuffer, ABufferCutShortPlaysTheWholeEventsBeforeTheCut) {
  Buffer buffer;
  buffer.Start("p", {{"", "id", "one"}, {Ops, "type", "x"}}).Text("some text").End("p");
  LogSink whole;
  ASSERT_TRUE(ReplayMarkupBuffer(buffer.bytes(), whole));
  const std::vector<size_t>& ends = buffer.boundaries();
  for (size_t cut = 0; cut < buffer.bytes().size(); ++cut) {
    LogSink sink;
    // A cut at zero counts as a boundary: an empty buffer is valid and plays nothing.
    const bool at_boundary = cut == 0 || std::find(ends.begin(), ends.end(), cut) != ends.end();
    EXPECT_EQ(ReplayMarkupBuffer(std::string_view(buffer.bytes()).substr(0, cut), sink), at_boundary) << cut;
    // What was played is a beginning of the whole reading, never a torn event.
    EXPECT_TRUE(whole.log.starts_with(sink.log)) << cut;
    size_t events = 0;
    for (size_t end : ends) events += end <= cut ? 1 : 0;
    // Counting line feeds counts events, because the log ends each event with one and the text
    // used here contains none.
    EXPECT_EQ(static_cast<size_t>(std::count(sink.log.begin(), sink.log.end(), '\n')), events) << cut;
  }
  LogSink unknown;
  // A trailing byte that starts no whole event makes the call fail, but the events before it have
  // been delivered by then.
  EXPECT_FALSE(ReplayMarkupBuffer(buffer.bytes() + "\x07", unknown));
  EXPECT_EQ(unknown.log, whole.log);
}

// The cases fix an order: a byte order mark beats the XML declaration, then the zero bytes of
// unmarked UTF-16, then the declared encoding, then a meta element, and utf-8 when nothing is
// said. Labels come back in lower case.
TEST(MarkupBuffer, TheEncodingIsTheOneTheFileDeclares) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "utf-8"},  // the mark wins
      {"\xFE\xFF\0<\0a\0/\0>"s, "utf-16be"},
      {"\xFF\xFE<\0a\0/\0>\0"s, "utf-16le"},
      {"<\0?\0x\0m\0l\0"s, "utf-16le"},
      {"\0<\0?\0x\0m\0l"s, "utf-16be"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><a/>", "iso-8859-1"},
      {"<?xml version=\"1.0\"?><html><head><meta charset=\"Windows-1252\"/></head></html>", "windows-1252"},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"></head></html>", "koi8-r"},
      {"<html><body>plain</body></html>", "utf-8"},
      {"", "utf-8"},
  };
  for (const auto& [bytes, label] : cases) EXPECT_EQ(BrowserEncoding(bytes), label) << bytes;
}

// HTML's named entities become numeric references, and the five that XML itself defines stay as
// they are. An unknown name, or one without its semicolon, is left alone, as is anything in a
// comment, CDATA section or processing instruction.
TEST(MarkupBuffer, EntitiesAreWrittenOutAndThePrologLeftOut) {
  // In the case with its own declarations, nbsp gives "-" from the first of two, q has its quotes
  // escaped so that the attribute stays whole, and big, nest and far vanish. In the one after it,
  // a bracket inside a quoted identifier, a comment or an entity value must not end the
  // declaration early.
  const std::pair<std::string, std::string> cases[] = {
      {"<p>a&nbsp;b</p>", "<p>a&#xA0;b</p>"},
      {"<p title=\"x&mdash;y\">&eacute;</p>", "<p title=\"x&#x2014;y\">&#xE9;</p>"},
      {"<p>&LT;&AMP;</p>", "<p>&#x3C;&#x26;</p>"},  // never raw markup
      {"<p>&amp;&lt;&gt;&quot;&apos;&#160;&#xA0;</p>", "<p>&amp;&lt;&gt;&quot;&apos;&#160;&#xA0;</p>"},
      {"<p>&nosuchname; &nbsp &</p>", "<p>&nosuchname; &nbsp &</p>"},
      {"<p><!-- &nbsp; --><![CDATA[&nbsp;]]><?pi &nbsp;?>&nbsp;</p>",
       "<p><!-- &nbsp; --><![CDATA[&nbsp;]]><?pi &nbsp;?>&#xA0;</p>"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- a > b -->\n<?style x?>\n<!DOCTYPE html>\n<p/>", "<p/>"},
      // The document's own: plain text, else nothing (a character
      // reference in it too, as natively); the first declaration holds,
      // over HTML's too.
      {"<!DOCTYPE html [\n<!ENTITY nbsp \"-\"><!ENTITY nbsp \"+\">\n<!ENTITY copy \"&#169;\">"
       "<!ENTITY q '\"said\"'><!ENTITY big \"<b>x</b>\"><!ENTITY nest \"&nbsp;\">"
       "<!ENTITY far SYSTEM \"file:///etc/passwd\"><!ENTITY % p \"x\">]>"
       "<p a=\"&q;\">&nbsp;&copy;&big;&nest;&far;&mdash;</p>",
       "<p a=\"&quot;said&quot;\">-\xC2\xA9&#x2014;</p>"},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"a]b.dtd\" [<!-- ] --><!ENTITY x \"]\">]><p>&x;</p>",
       "<p>]</p>"},
      {"<!DOCTYPE html><p>&ngE;</p>", "<p>&#x2267;&#x338;</p>"},  // two characters
  };
  for (const auto& [xml, want] : cases) EXPECT_EQ(PreparedXml(xml), want) << xml;
}

// Only the attribute's name changes; its spacing, quotes and value stay. The match ignores case
// but needs the whole name, so data-style and epub:style are untouched. "a < b" opens no tag
// because a space follows the bracket, while a tag cut off before its end is still handled.
// ReplayMarkupBuffer turns the new name back into style.
TEST(MarkupBuffer, StyleAttributesAreRenamedInStartTagsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"<p style=\"display:none\">x</p>", "<p quire.style=\"display:none\">x</p>"},
      {"<p id='a' STYLE = 'b' class=c>", "<p id='a' quire.style = 'b' class=c>"},
      {"<p title=\"style='x'\" style=y/>", "<p title=\"style='x'\" quire.style=y/>"},
      {"<img src=a/b.png style=z><br/>style=q", "<img src=a/b.png quire.style=z><br/>style=q"},
      {"<p data-style=\"1\" styles=\"2\" epub:style=\"3\">", "<p data-style=\"1\" styles=\"2\" epub:style=\"3\">"},
      {"<!-- <p style=a> --><![CDATA[<p style=b>]]><?pi <p style=c>?>a < b style=d",
       "<!-- <p style=a> --><![CDATA[<p style=b>]]><?pi <p style=c>?>a < b style=d"},
      {"</p style=x><p style=\"never closed", "</p style=x><p quire.style=\"never closed"},
      {"<p style", "<p quire.style"},
  };
  for (const auto& [markup, want] : cases) EXPECT_EQ(WithStylesRenamed(markup), want) << markup;
}

// What is written out reads as libxml2 reads the entities: the same
// events, and the file still well formed.
TEST(MarkupBuffer, TheReferencesReadAsTheEntitiesDo) {
  // The first file relies on HTML's entities, the second on declarations of its own, including one
  // that overrides nbsp and one that holds markup.
  const std::string files[] = {
      "<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
      "<p title=\"&quot;&amp;\">Caf&eacute;&nbsp;au&mdash;lait &LT;b&GT; &amp; &frac12;</p>"
      "<!-- &copy; --><pre><![CDATA[&nbsp;<]]></pre></body></html>",
      "<!DOCTYPE html [<!ENTITY mine \"own text\"><!ENTITY nbsp \"(own)\"><!ENTITY markup \"<b>x</b>\">"
      "<!ENTITY ref \"a &#169; b\"><!ENTITY amp2 \"&#38;\"><!ENTITY quoted '\"x\"'>]>"
      "<html><p>&mine; &nbsp; &ngE; &markup;&ref;&amp2;&quoted;.</p></html>",
  };
  for (const std::string& file : files) {
    LogSink original;
    LogSink referenced;
    EXPECT_EQ(ParseXml(file, original), Parsed::Whole);
    const std::string changed = PreparedXml(file);
    // Guards the comparison below, which would pass trivially if PreparedXml returned its input.
    EXPECT_NE(changed, file);
    EXPECT_EQ(ParseXml(changed, referenced), Parsed::Whole);
    EXPECT_EQ(referenced.log, original.log);
  }
}

// The readable folder is "book", and secret.txt lies beside it. The file outside really exists, so
// a refusal can't be explained by its absence.
TEST(DirectoryFiles, ReadsTheFilesUnderItsFolderOnly) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "quire-directory-files-test";
  // Clears what an interrupted earlier run may have left in this fixed place.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "book/OEBPS/text");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before Read.
  // Binary mode and the s suffix keep the zero byte intact.
  std::ofstream(root / "book/OEBPS/text/ch1.xhtml", std::ios::binary) << "chapter\0one"s;
  std::ofstream(root / "secret.txt") << "outside";
  DirectoryFiles files((root / "book").string());
  std::string bytes = "left over";
  std::string error;
  EXPECT_TRUE(files.Read("OEBPS/text/ch1.xhtml", bytes, error));
  EXPECT_EQ(bytes, "chapter\0one"s);
  for (const char* name :
       {"OEBPS/text/missing.xhtml", "OEBPS/text", "../secret.txt", "OEBPS/../../secret.txt", "", "/etc/passwd"}) {
    // Refilled for each name to show that a refusal empties the caller's buffer. A missing file, a
    // folder, an empty name, an absolute path and a climb out of the folder all give the same
    // message.
    bytes = "left over";
    error.clear();
    EXPECT_FALSE(files.Read(name, bytes, error)) << name;
    EXPECT_EQ(error, "no such file in the book") << name;
    EXPECT_TRUE(bytes.empty()) << name;
  }
  // Reached even after a failed check, since the checks above are EXPECT and do not leave the
  // test.
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quire::epub
