// Chapters turned into text: whole chapters compared as one literal, a
// table of small markup cases, notes, tables at two widths, encodings,
// malformed files, and files that ask the parser to load something.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "epub/epub.h"
#include "epub/epub_fixture.h"
#include "epub/html_entities.h"
#include "epub/text_table.h"

namespace quire::epub {
namespace {

using testing::Chapter;
using testing::Shown;

// Each line with its indent and a mark for headings: "H|", "4|" ...
std::string Laid(const ChapterText& text) {
  std::string out;
  for (const TextLine& line : text.lines) {
    // A heading's indent gives way to the mark "H", so a comparison made this way cannot catch a
    // wrong indent on a heading. A blank line comes out as "0|".
    out += (line.heading ? "H" : std::to_string(line.indent)) + "|" + line.text + "\n";
  }
  return out;
}

// One body takes in most kinds of block at once, so the comparison also fixes the blank lines
// between neighbouring kinds. The two hidden paragraphs, the script and the style must leave
// nothing behind, not even an extra blank line.
TEST(ChapterText, WholeChapter) {
  const std::string body = R"(
<h1 id="top">Chapter&nbsp;One</h1>
<p>It was a   dark &amp; stormy
   night&mdash;the rain fell.</p>
<p id="p2">Caf&eacute; <i>au</i> lait<br/>on a second line</p>
<blockquote><p>Quoted text here.</p><p>And more.</p></blockquote>
<ul>
  <li>one</li>
  <li><p>two</p>
    <ol start="3"><li>three</li><li id="four">four</li></ol>
  </li>
</ul>
<pre>  code line
	tabbed
</pre>
<p style="color: red; DISPLAY : none">hidden</p><p hidden="">also hidden</p>
<p><img src="a.png" alt=" A  cat "/> and <img src="b.png"/></p>
<hr/>
<h2>The End</h2>
<script>var x = 1;</script><style>p { margin: 0 }</style>
)";
  const ChapterText text = ChapterToText(Chapter("Chapter  One", body), 80);
  // The number before the bar is the line's indent, which for a list item is the column its words
  // start in, after the marker. "  • one" has two spaces, the bullet and a space, so 4; the nested
  // "    3. three" has four spaces and "3. ", so 7. The tab in the preformatted text is widened to
  // eight columns.
  EXPECT_EQ(Laid(text),
            "H|Chapter\u00A0One\n"
            "0|\n"
            "0|It was a dark & stormy night\u2014the rain fell.\n"
            "0|\n"
            "0|Caf\u00E9 au lait\n"
            "0|on a second line\n"
            "0|\n"
            "4|    Quoted text here.\n"
            "0|\n"
            "4|    And more.\n"
            "0|\n"
            "4|  \u2022 one\n"
            "4|  \u2022 two\n"
            "7|    3. three\n"
            "7|    4. four\n"
            "0|\n"
            "0|  code line\n"
            "0|        tabbed\n"
            "0|\n"
            "0|[image: A cat] and [image]\n"
            "0|\n"
            "0|* * *\n"
            "0|\n"
            "H|The End\n");
  // The title was passed with two plain spaces and comes back with one. The heading's own text has
  // a no-break space there, so a title copied from the heading would not match.
  EXPECT_EQ(text.title, "Chapter One");
  EXPECT_FALSE(text.damaged);
  // A fragment gives the index in `lines` where the element with that id starts, blank lines
  // counted. The heading is 0, the first paragraph 2 with a blank on either side, so "p2" is at 4.
  // "four" is at 14, past the list items at 11, 12 and 13.
  EXPECT_EQ(text.fragments.at("top"), 0u);
  EXPECT_EQ(text.fragments.at("p2"), 4u);
  EXPECT_EQ(text.fragments.at("four"), 14u);
}

// Compares the text alone, without the indent marks that Laid adds, so wherever an indent matters
// the expected string spells it out in spaces.
TEST(ChapterText, SmallMarkup) {
  struct Case {
    const char* body;
    const char* text;
  };
  // Some results need working out. A list start too large to use becomes 1000000000. In "  1.
  // q" the marker takes five columns and the quote adds four more. Eleven nested quotes at 4
  // columns each would ask for 44, so the bullet stands at the limit of 40. After "c" a tab fills
  // up to column 8 with seven spaces. Of the control characters, &#x7F; vanishes and &#9; becomes
  // a space.
  const Case cases[] = {
      // White space as HTML collapses it.
      {"<p>  a \n\t b  </p>", "a b\n"},
      {"<p>a<b>b</b> <i> c</i></p>", "ab c\n"},
      {"<p>x</p>\n\n   <p>y</p>", "x\n\ny\n"},
      {"text with no block", "text with no block\n"},
      // Blocks in blocks make one blank line, never two.
      {"<div><div><p>a</p></div></div><div><p>b</p></div>", "a\n\nb\n"},
      {"<section><h3>Head</h3><p>para</p></section>", "Head\n\npara\n"},
      // Line breaks: one ends the line, two leave a blank one.
      {"<p>a<br/>b<br/><br/>c</p>", "a\nb\n\nc\n"},
      {"<p><br/>a</p>", "a\n"},
      // Entities: XML's, HTML's, numeric, two characters long.
      {"<p>&lt;&gt;&amp;&quot;&apos; &hellip;&euro;&#233;&#x263A; &NotEqualTilde;</p>",
       "<>&\"' \u2026\u20AC\u00E9\u263A \u2242\u0338\n"},
      // An entity nobody knows is shown as written, and the chapter is damaged.
      {"<p>&nosuchentity;x</p>", "&nosuchentity;x\n\n[This chapter is damaged: some of its text may be missing.]\n"},
      // Lists: bullets, numbers from start or value, nesting.
      {"<ol><li>a</li><li value=\"7\">b</li><li>c</li></ol>", "  1. a\n  7. b\n  8. c\n"},
      {"<ul><li>a<ul><li>b<ul><li>c</li></ul></li></ul></li></ul>", "  \u2022 a\n    \u2022 b\n      \u2022 c\n"},
      {"<p>before</p><ul><li>a</li></ul><p>after</p>", "before\n\n  \u2022 a\n\nafter\n"},
      {"<ul><li><ul><li>inner</li></ul></li></ul>", "  \u2022\n    \u2022 inner\n"},
      {"<ol start=\"99999999999999999999\"><li>a</li></ol>", "  1000000000. a\n"},
      {"<ol><li><blockquote>q</blockquote></li></ol>", "  1.     q\n"},
      {"<dl><dt>Term</dt><dd>Its meaning.</dd></dl>", "Term\n    Its meaning.\n"},
      {"<blockquote><blockquote>deep</blockquote></blockquote>", "        deep\n"},
      // However deep the nesting, 40 columns of indent at most.
      {"<blockquote><blockquote><blockquote><blockquote><blockquote><blockquote><blockquote><blockquote><blockquote>"
       "<blockquote><blockquote><ul><li>deepest</li></ul></blockquote></blockquote></blockquote></blockquote>"
       "</blockquote></blockquote></blockquote></blockquote></blockquote></blockquote></blockquote>",
       "                                        \u2022 deepest\n"},
      // Preformatted text as written, its first line end dropped.
      {"<pre>\n a  b\n\n<b>c</b>\td</pre>", " a  b\n\nc       d\n"},
      {"<pre>a\tb<p>c\td</p>e</pre>", "a       b\n\nc       d\n\ne\n"},
      // A reference to a note in another file, bracketed, unless it spans lines.
      {"<p>x<a epub:type=\"noteref\" href=\"o.xhtml#n\">1</a>y</p>", "x[1]y\n"},
      {"<p>x<a epub:type=\"noteref\" href=\"o.xhtml#n\">[1]</a>y</p>", "x[1]y\n"},
      {"<p>x<a epub:type=\"noteref\" href=\"o.xhtml#n\">1<br/>2</a>y</p>", "x1\n2y\n"},
      // A note that opens with a list has its number above it.
      {"<p>r<a href=\"#n\">1</a></p><aside id=\"n\"><ul><li>listed</li></ul></aside>",
       "r[1]\n\n\u2500\u2500\u2500\u2500\u2500\n\n[1]\n  \u2022 listed\n"},
      // Hidden and dropped content.
      {"<p>a<span hidden=\"hidden\">b</span>c</p>", "ac\n"},
      {"<p>a<span style=\"display:none\">b</span><span style=\"mydisplay:none\">c</span></p>", "ac\n"},
      {"<p>a<script>no</script><style>no</style>b</p>", "ab\n"},
      {"<p>a<template><p>no</p></template>b</p>", "ab\n"},
      // Images.
      {"<p><img src=\"x.png\" alt=\"\"/></p><p><img src=\"y.png\" alt=\"A   map\"/></p>",
       "[image]\n\n[image: A map]\n"},
      {"<p>see<img src=\"x.png\" alt=\"fig\"/>here</p>", "see[image: fig]here\n"},
      // Any script.
      {"<p>Ελληνικά, русский, 日本語, עברית</p>", "Ελληνικά, русский, 日本語, עברית\n"},
      // Control characters never reach the text.
      {"<p>a&#x7F;b&#9;c</p>", "ab c\n"},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the markup
    // printed with it tells which one failed.
    EXPECT_EQ(Shown(ChapterToText(Chapter("", c.body), 80)), c.text) << c.body;
  }
}

// Notes are numbered by their first reference in the text, not by the link's own words or by their
// place in the file. fn2 is cited first, so it becomes [1] and keeps that number when cited again;
// fn1 becomes [2]. A note that is never cited comes last, as [4]. The links leading back to the
// text ("1." and the arrow) are dropped, and display:none does not keep a cited note from being
// shown.
TEST(ChapterText, NotesFollowTheTextUnderARule) {
  const std::string body = R"(
<p>Second first<a href="#fn2" id="r2">b</a> then first<a epub:type="noteref" href="#fn1" id="r1"><sup>1</sup></a> and again<a href="#fn2">b</a>.</p>
<p>Elsewhere <a epub:type="noteref" href="endnotes.xhtml#n9">9</a> and <a href="#sec">a plain link</a> and<a role="doc-noteref" href="ch.xhtml#n3">3</a>.</p>
<p id="sec">Section</p>
<aside id="fn1" epub:type="footnote"><p><a href="#r1">1.</a> Note one, <em>with</em> words.</p><p id="second">Its second paragraph.</p></aside>
<div id="fn2" role="doc-endnote" style="display:none"><p><a epub:type="backlink" href="#somewhere">&#8617;</a>Note two.</p></div>
<p epub:type="footnote" id="fn4">A note nobody cites.</p>
<aside id="side"><p>A sidebar stays.</p></aside>
<p id="n3">Same file by name.</p>
)";
  // The third argument is the chapter's own path in the book. With it, "ch.xhtml#n3" is known to
  // point into this same chapter, so the plain paragraph n3 moves down among the notes.
  const ChapterText text = ChapterToText(Chapter("Notes", body), 80, "OEBPS/ch.xhtml");
  // [9] keeps the link's own text, as its note is in another file. The link to #sec is neither
  // marked as a reference nor aimed at a note, so it stays plain and its section stays in place;
  // so does the sidebar, an aside that nothing cites.
  EXPECT_EQ(Shown(text),
            "Second first[1] then first[2] and again[1].\n"
            "\n"
            "Elsewhere [9] and a plain link and[3].\n"
            "\n"
            "Section\n"
            "\n"
            "A sidebar stays.\n"
            "\n"
            "\u2500\u2500\u2500\u2500\u2500\n"
            "\n"
            "[1] Note two.\n"
            "\n"
            "[2] Note one, with words.\n"
            "\n"
            "Its second paragraph.\n"
            "\n"
            "[3] Same file by name.\n"
            "\n"
            "[4] A note nobody cites.\n");
  EXPECT_EQ(text.fragments.at("fn2"), 10u);
  EXPECT_EQ(text.fragments.at("fn1"), 12u);
  EXPECT_EQ(text.fragments.at("second"), 14u);
  EXPECT_EQ(text.fragments.at("n3"), 16u);
  EXPECT_EQ(text.fragments.at("sec"), 4u);

  // Without its own name, the chapter's links by file name point elsewhere.
  const ChapterText nameless = ChapterToText(Chapter("Notes", body), 80);
  // This holds with or without the chapter's name, since the link's own text is also 3. The next
  // check tells the two apart: the paragraph stands in the text without a "[3] " before it.
  EXPECT_NE(Shown(nameless).find("and[3].\n"), std::string::npos);
  EXPECT_NE(Shown(nameless).find("\nSame file by name.\n"), std::string::npos);
}

TEST(ChapterText, TablesInColumnsWhereTheyFit) {
  const std::string body = R"(
<p>Before.</p>
<table id="t">
  <caption>Ages</caption>
  <thead><tr><th>Name</th><th>Age</th><th>Town</th></tr></thead>
  <tbody>
    <tr><td>Ann</td><td>31</td><td><p>Oslo</p><p>Bergen</p></td></tr>
    <tr><td>Bob Long</td><td></td><td>日本</td></tr>
    <tr></tr>
    <tr><td>Cy</td><td>7</td></tr>
  </tbody>
</table>
<p>After.</p>)";
  // The columns are as wide as their widest cells, "Bob Long" (8), "Age" (3) and "Oslo Bergen"
  // (11), with two spaces between: 8 + 2 + 3 + 2 + 11 = 26. Paragraphs in one cell are joined by a
  // space, an empty row gives no line, and a short row ends at its last cell without padding.
  EXPECT_EQ(Shown(ChapterToText(Chapter("", body), 80)),
            "Before.\n"
            "\n"
            "Ages\n"
            "Name      Age  Town\n"
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n"
            "Ann       31   Oslo Bergen\n"
            "Bob Long       日本\n"
            "Cy        7\n"
            "\n"
            "After.\n");
  // Narrower than its columns (26): one cell a line.
  const ChapterText narrow = ChapterToText(Chapter("", body), 25);
  // One column too few gives up the layout for the whole table: the rule under the header goes and
  // a blank line parts the rows. Bob Long's empty cell leaves no line of its own.
  EXPECT_EQ(Shown(narrow),
            "Before.\n"
            "\n"
            "Ages\n"
            "Name\nAge\nTown\n"
            "\n"
            "Ann\n31\nOslo Bergen\n"
            "\n"
            "Bob Long\n日本\n"
            "\n"
            "Cy\n7\n"
            "\n"
            "After.\n");
  // The table's id points at its caption, the first line the table produces, after "Before." and a
  // blank.
  EXPECT_EQ(narrow.fragments.at("t"), 2u);
  // Wide characters take two columns each.
  EXPECT_EQ(Shown(ChapterToText(
                Chapter("", "<table><tr><td>日本</td><td>x</td></tr><tr><td>abc</td><td>y</td></tr></table>"), 80)),
            "日本  x\nabc   y\n");
  // In a block quote the indent counts against the width.
  EXPECT_EQ(Shown(ChapterToText(
                Chapter("", "<blockquote><table><tr><td>aaaa</td><td>bbbb</td></tr></table></blockquote>"), 14)),
            "    aaaa  bbbb\n");
  // The table needs 4 + 2 + 4 = 10 columns and the quote's indent takes 4, so 14 is the least
  // width that holds it. At 13 it falls back to one cell a line, still indented.
  EXPECT_EQ(Shown(ChapterToText(
                Chapter("", "<blockquote><table><tr><td>aaaa</td><td>bbbb</td></tr></table></blockquote>"), 13)),
            "    aaaa\n    bbbb\n");
}

// Two spaces part the outer table's columns, while the inner table's cells and rows are joined by
// single spaces, so its row structure is lost.
TEST(ChapterText, NestedTableIsItsCellsText) {
  const std::string body =
      "<table><tr><td>a</td><td><table><tr><td>b</td><td>c</td></tr><tr><td>d</td></tr></table></td></tr></table>";
  EXPECT_EQ(Shown(ChapterToText(Chapter("", body), 80)), "a  b c d\n");
}

// Width is counted in terminal columns, neither bytes nor characters: the accent U+0301 adds none
// to its "e", and the emoji's four bytes are one character two columns wide.
TEST(DisplayWidth, WideAndCombiningCharacters) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("日本語"), 6u);
  EXPECT_EQ(DisplayWidth("e\u0301"), 1u);
  EXPECT_EQ(DisplayWidth("\u00E9\u2014"), 2u);
  EXPECT_EQ(DisplayWidth("\xF0\x9F\x98\x80"), 2u);  // an emoji
}

// The first six files hold the same words in different encodings, so one expected string serves
// them all. windows-1251 has no é, which is why those two files write it as an entity.
TEST(ChapterText, DecodedAsTheFileDeclares) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const auto utf16 = [](std::u16string_view text, bool big_endian) {
    // The byte order mark comes first: the declaration in the text says only "UTF-16", so the mark
    // is what tells the byte order.
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
      const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
      // The braces matter: they build a string of these two bytes, where parentheses would mean a
      // count and a fill character. U+041F gives 04 1F big-endian and 1F 04 little-endian. ASCII
      // characters give a zero byte, which std::string can hold.
      out += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return out;
  };
  const std::u16string doc16 =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><html><body><p>Caf\u00E9 \u041F\u0440\u0438\u0432\u0435\u0442</p></body></html>";
  const Case cases[] = {
      {"UTF-8",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html><body><p>Caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</p></body></html>"},
      {"UTF-8 with a byte order mark",
       "\xEF\xBB\xBF<html><body><p>Caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</p></body></html>"},
      {"UTF-16 little-endian", utf16(doc16, false)},
      {"UTF-16 big-endian", utf16(doc16, true)},
      {"windows-1251 and ISO-8859-1 entities",
       "<?xml version=\"1.0\" encoding=\"windows-1251\"?><html><body><p>Caf&eacute; \xCF\xF0\xE8\xE2\xE5\xF2</p></body></html>"},
      {"a meta charset",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"/></head>"
       "<body><p>Caf&#233; \xCF\xF0\xE8\xE2\xE5\xF2</p></body></html>"},
  };
  for (const Case& c : cases) {
    const ChapterText text = ChapterToText(c.bytes, 80);
    EXPECT_EQ(Shown(text), "Caf\u00E9 \u041F\u0440\u0438\u0432\u0435\u0442\n") << c.what;
    EXPECT_FALSE(text.damaged) << c.what;
  }
  // The literal is split after \xA3 because a hex escape takes in every hex digit that follows,
  // and the 5 would become part of it.
  const ChapterText latin1 = ChapterToText(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html><body><p>Caf\xE9 na\xEFve \xA3"
      "5</p></body></html>",
      80);
  EXPECT_EQ(Shown(latin1), "Caf\u00E9 na\u00EFve \u00A35\n");
  const ChapterText meta =
      ChapterToText("<html><head><meta charset='iso-8859-1'/></head><body><p>\xE9t\xE9</p></body></html>", 80);
  EXPECT_EQ(Shown(meta), "\u00E9t\u00E9\n");
}

// Cuts just after the first occurrence of `last`, which must be in `text`: otherwise npos plus the
// size wraps round and only a short prefix is left.
std::string CutAfter(const std::string& text, std::string_view last) {
  return text.substr(0, text.find(last) + last.size());
}

// The expected strings leave out the closing blank line and DamagedLine, which the loop adds.
// Malformed markup must still give up its readable text: crossed and unclosed tags, a file that
// stops in mid-paragraph, an unquoted attribute, a bare "&".
TEST(ChapterText, MalformedChapterSaysSoOnItsLastLine) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"tags left open and crossed",
       "<html><body><p>First</p><p>Second <b>bold <i>both</b> after</i></p><p>Third & more <br>\n<p>Fourth</body>",
       "First\n\nSecond bold both after\n\nThird & more\n\nFourth\n"},
      {"cut short", CutAfter(Chapter("t", "<p>Whole.</p><p>Half of the</p>"), "Half of the"),
       "Whole.\n\nHalf of the\n"},
      {"a stray end and a bad attribute", "<html><body></div><p class=x>one</p></body></html>", "one\n"},
      {"nothing but text", "no markup & at all", "no markup & at all\n"},
  };
  for (const Case& c : cases) {
    const ChapterText text = ChapterToText(c.bytes, 80);
    EXPECT_TRUE(text.damaged) << c.what;
    EXPECT_EQ(Shown(text), std::string(c.text) + "\n" + std::string(DamagedLine) + "\n") << c.what;
  }
  // With no text before it, DamagedLine stands alone, without the blank line that parts it from
  // text elsewhere.
  const ChapterText empty = ChapterToText("", 80);
  EXPECT_TRUE(empty.damaged);
  EXPECT_EQ(Shown(empty), std::string(DamagedLine) + "\n");
}

// The files named in the markup really exist, so "ab" cannot come merely from a missing file:
// anything loaded would show as SECRET or FROMDTD between the two letters.
TEST(ChapterText, NothingOutsideTheFileIsLoaded) {
  const std::string secret = ::testing::TempDir() + "/quire-epub-secret.txt";
  const std::string dtd = ::testing::TempDir() + "/quire-epub.dtd";
  // Each stream is a temporary, closed at the end of its statement, so the contents are on disk
  // before a chapter is parsed.
  std::ofstream(secret) << "SECRET";
  std::ofstream(dtd) << "<!ENTITY leak \"FROMDTD\">";
  struct Case {
    std::string bytes;
    const char* text;
  };
  // An entity left out in this way does not mark the chapter as damaged, unlike an unknown name in
  // a file without a DTD. In the growing case each level is ten times the one before: 10, 100,
  // 1000, then 10,000 characters for "d", used four times. Entities declared in the file with
  // plain text are still shown.
  const Case cases[] = {
      {"<!DOCTYPE html [<!ENTITY x SYSTEM \"file://" + secret + "\">]><html><body><p>a&x;b</p></body></html>", "ab\n"},
      {"<!DOCTYPE html [<!ENTITY x SYSTEM \"" + secret + "\">]><html><body><p>a&x;b</p></body></html>", "ab\n"},
      {"<!DOCTYPE html SYSTEM \"file://" + dtd + "\"><html><body><p>a&leak;b</p></body></html>", "ab\n"},
      {"<html xmlns:xi=\"http://www.w3.org/2001/XInclude\"><body><p>a<xi:include href=\"file://" + secret +
           "\" parse=\"text\"/>b</p></body></html>",
       "ab\n"},
      // Its own plain entities are its text.
      {"<!DOCTYPE html [<!ENTITY me \"Quire\">]><html><body><p>a &me; b</p></body></html>", "a Quire b\n"},
      // Entities that grow without bound are never expanded.
      {"<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
       "<html><body><p>a&d;&d;&d;&d;b</p></body></html>",
       "ab\n"},
      // A parameter entity that would be loaded is not: the document is
      // then malformed, and read as such.
      {"<!DOCTYPE html [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><html><body><p>a&leak;b</p></body></html>",
       "%p;]>\n\na&leak;b\n\n[This chapter is damaged: some of its text may be missing.]\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(ChapterToText(c.bytes, 80)), c.text) << c.bytes;
  // Removed only after the loop, as the cases refer to both files. The checks in it do not stop
  // the test, so this is reached even when one fails.
  std::filesystem::remove(secret);
  std::filesystem::remove(dtd);
}

// Names are looked up without "&" or ";" and case counts: "AElig" and "aelig" are different
// letters. The text may be longer than one character, as for "fjlig" and "ThickSpace".
TEST(HtmlEntities, GeneratedTable) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"nbsp", "\u00A0"}, {"AElig", "\u00C6"}, {"aelig", "\u00E6"}, {"zwnj", "\u200C"}, {"Aacute", "\u00C1"},
      {"zeta", "\u03B6"}, {"mdash", "\u2014"}, {"amp", "&"},        {"fjlig", "fj"},    {"ThickSpace", "\u205F\u200A"},
  };
  for (const Case& c : cases) {
    // ASSERT stops the test here for a missing name, since the next line dereferences the
    // optional.
    ASSERT_TRUE(HtmlEntity(c.name).has_value()) << c.name;
    EXPECT_EQ(*HtmlEntity(c.name), c.text) << c.name;
  }
  // Names that must not match: the empty one, a known one in the wrong case or with its semicolon,
  // and two that sort before "AElig" and after "zwnj".
  for (const char* unknown : {"", "NBSP", "nbsp;", "nosuch", "zzzz", "AAAA"})
    EXPECT_FALSE(HtmlEntity(unknown)) << unknown;
}

}  // namespace
}  // namespace quire::epub
