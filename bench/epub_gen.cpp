/*
 * Builds EPUB input for the benchmarks entirely in memory as strings, with no file access. One
 * function makes a chapter's XHTML from a seeded random word stream; the other makes the files
 * that describe a book, keyed by their path in the archive. They are independent, and the caller
 * joins them by storing chapters under the paths the package names. The same arguments give the
 * same bytes, so runs can be compared.
 */
#include "epub_gen.h"

#include <iterator>
#include <random>

namespace quire::bench {
namespace {

// Each entry closes its own tags and entities, so words can be joined in any order without
// breaking the markup.
const char* const Words[] = {"the",         "river",   "caf&eacute;", "stone",          "light",   "&mdash;",
                             "window",      "quietly", "north",       "harbour",        "letters", "was",
                             "and",         "under",   "morning",     "<em>never</em>", "of",      "a",
                             "<b>bold</b>", "great",   "road",        "&amp;",          "silver",  "through"};

}  // namespace

// The raw mt19937 output is reduced with %, because the standard fixes that engine's sequence but
// not the results of its distributions.
std::string GenerateChapter(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
      "xmlns:epub=\"http://www.idpf.org/2007/ops\">\n<head><title>Generated</title></head>\n<body>\n";
  std::string notes;
  size_t paragraph = 0;
  // The size is tested before each paragraph, so the result overshoots by up to one paragraph with
  // its extras, plus the closing tags. A size no larger than the opening markup gives an empty
  // body.
  while (out.size() + notes.size() < size) {
    if (paragraph % 20 == 0)
      out += "<h2 id=\"h" + std::to_string(paragraph) + "\">Part " + std::to_string(paragraph) + "</h2>\n";
    if (paragraph % 30 == 29) out += "<ul><li>first item</li><li>second <i>item</i></li><li>third item</li></ul>\n";
    if (paragraph % 50 == 49) {
      out +=
          "<table><tr><th>Name</th><th>Count</th></tr><tr><td>apples</td><td>12</td></tr>"
          "<tr><td>pears</td><td>7</td></tr></table>\n";
    }
    out += "<p id=\"p" + std::to_string(paragraph) + "\">";
    // 40 to 119 words.
    const size_t words = 40 + random() % 80;
    for (size_t w = 0; w < words; ++w) {
      if (w > 0) out += ' ';
      out += Words[random() % std::size(Words)];
    }
    if (paragraph % 10 == 0) {
      // Paragraphs 0, 10 and 20 get notes 1, 2 and 3.
      const std::string n = std::to_string(paragraph / 10 + 1);
      out += "<a epub:type=\"noteref\" href=\"#n" + n + "\">" + n + "</a>";
      // epub_road_bench searches for the last line's text before " on ", so keep that wording; the
      // rising number makes the last note unique.
      notes += "<aside epub:type=\"footnote\" id=\"n" + n + "\"><p>Note " + n + " on the harbour road.</p></aside>\n";
    }
    out += ".</p>\n";
    ++paragraph;
  }
  return out + notes + "</body>\n</html>\n";
}

std::map<std::string, std::string> GenerateBookFiles(size_t chapters) {
  std::string manifest, spine, nav, ncx;
  for (size_t i = 1; i <= chapters; ++i) {
    const std::string n = std::to_string(i);
    // The href is relative to OEBPS/content.opf, so chapter 1 must be stored as
    // OEBPS/text/chapter1.xhtml. The id is what the spine refers to.
    manifest += "<item id=\"c" + n + "\" href=\"text/chapter" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    spine += "<itemref idref=\"c" + n + "\"/>\n";
    // epub_road_bench waits for "Chapter 1: the" to recognise the menu; the NCX labels lack that
    // ending.
    nav += "<li><a href=\"text/chapter" + n + ".xhtml\">Chapter " + n + ": the harbour road</a>";
    // The item stays open until here so that a nested list can go inside it: chapter 10 gets one,
    // chapter 11 is just closed.
    nav += i % 10 == 0 ? "<ol><li><a href=\"text/chapter" + n + ".xhtml#s\">A section</a></li></ol></li>\n" : "</li>\n";
    ncx += "<navPoint id=\"p" + n + "\"><navLabel><text>Chapter " + n +
           "</text></navLabel><content src=\"text/chapter" + n + ".xhtml\"/></navPoint>\n";
  }
  return {
      {"META-INF/container.xml",
       "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
       "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
       "</rootfiles></container>"},
      {"OEBPS/content.opf",
       "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
       "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Generated</dc:title>"
       "<dc:creator>A. Writer</dc:creator></metadata><manifest>"
       "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
       "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n" +
           manifest + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>"},
      {"OEBPS/nav.xhtml",
       "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
       "<head><title>Contents</title></head><body><nav epub:type=\"toc\"><ol>\n" +
           nav + "</ol></nav></body></html>"},
      {"OEBPS/toc.ncx",
       "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>" + ncx + "</navMap></ncx>"},
  };
}

}  // namespace quire::bench
