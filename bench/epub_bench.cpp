// epub_bench: Google Benchmark figures for EPUB books read in memory: a
// generated chapter of about 1 MB turned into text (what Enter on a chapter
// costs once its bytes are read), and the package, navigation document and
// NCX of a generated book of 300 chapters read (what opening a book costs).
// Before the benchmarks it prints how much the process's peak memory grows
// while the chapter is turned into text, measured in a child of its own.
//
//   epub_bench [--chapter-size 1M] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "epub/epub.h"

namespace {

using namespace quire::epub;

size_t g_chapter_size = 1 << 20;

const char* const Words[] = {"the",         "river",   "caf&eacute;", "stone",          "light",   "&mdash;",
                             "window",      "quietly", "north",       "harbour",        "letters", "was",
                             "and",         "under",   "morning",     "<em>never</em>", "of",      "a",
                             "<b>bold</b>", "great",   "road",        "&amp;",          "silver",  "through"};

// XHTML of about `size` bytes: paragraphs of words with emphasis and
// entities, a heading every 20 paragraphs, a list every 30, a table every
// 50, a note reference every 10 and the notes at the end.
std::string GenerateChapter(size_t size) {
  std::mt19937 random(7);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
      "xmlns:epub=\"http://www.idpf.org/2007/ops\">\n<head><title>Generated</title></head>\n<body>\n";
  std::string notes;
  size_t paragraph = 0;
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
    const size_t words = 40 + random() % 80;
    for (size_t w = 0; w < words; ++w) {
      if (w > 0) out += ' ';
      out += Words[random() % std::size(Words)];
    }
    if (paragraph % 10 == 0) {
      const std::string n = std::to_string(paragraph / 10 + 1);
      out += "<a epub:type=\"noteref\" href=\"#n" + n + "\">" + n + "</a>";
      notes += "<aside epub:type=\"footnote\" id=\"n" + n + "\"><p>Note " + n + " on the harbour road.</p></aside>\n";
    }
    out += ".</p>\n";
    ++paragraph;
  }
  return out + notes + "</body>\n</html>\n";
}

class MemoryFiles final : public EpubFiles {
 public:
  explicit MemoryFiles(const std::map<std::string, std::string>& members) : members_(members) {}
  bool Read(std::string_view name, std::string& bytes, std::string& error) override {
    const auto it = members_.find(std::string(name));
    if (it == members_.end()) {
      error = "no such member";
      return false;
    }
    bytes = it->second;
    return true;
  }

 private:
  const std::map<std::string, std::string>& members_;
};

// The book's own files for `chapters` chapters (no chapter bytes: opening
// never reads them).
std::map<std::string, std::string> GenerateBookFiles(size_t chapters) {
  std::string manifest, spine, nav, ncx;
  for (size_t i = 1; i <= chapters; ++i) {
    const std::string n = std::to_string(i);
    manifest += "<item id=\"c" + n + "\" href=\"text/chapter" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    spine += "<itemref idref=\"c" + n + "\"/>\n";
    nav += "<li><a href=\"text/chapter" + n + ".xhtml\">Chapter " + n + ": the harbour road</a>";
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

void ChapterAsText(benchmark::State& state) {
  const std::string chapter = GenerateChapter(g_chapter_size);
  size_t lines = 0;
  for (auto _ : state) {
    const ChapterText text = ChapterToText(chapter, 80, "OEBPS/text/chapter.xhtml");
    lines = text.lines.size();
    benchmark::DoNotOptimize(text.lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chapter.size()));
  state.counters["chapter_bytes"] = static_cast<double>(chapter.size());
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(ChapterAsText)->Unit(benchmark::kMillisecond);

void OpenBookOf300Chapters(benchmark::State& state) {
  const auto members = GenerateBookFiles(300);
  size_t entries = 0;
  for (auto _ : state) {
    std::string error;
    const auto book = EpubBook::Open(std::make_unique<MemoryFiles>(members), error);
    if (!book) {
      state.SkipWithError(error.c_str());
      return;
    }
    entries = book->package().contents.size();
  }
  state.counters["contents_entries"] = static_cast<double>(entries);
}
BENCHMARK(OpenBookOf300Chapters)->Unit(benchmark::kMillisecond);

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// In a child, so that nothing before counts: the peak after the chapter's
// bytes are made, and after they are turned into text.
void PrintMemory() {
  const pid_t child = fork();
  if (child == 0) {
    const std::string chapter = GenerateChapter(g_chapter_size);
    const long before = PeakKilobytes();
    const ChapterText text = ChapterToText(chapter, 80);
    const long after = PeakKilobytes();
    std::printf("chapter of %zu bytes: %zu lines; peak memory %ld kB before, %ld kB after (+%ld kB)\n", chapter.size(),
                text.lines.size(), before, after, after - before);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

size_t ParseSize(const char* s) {
  char* end = nullptr;
  double value = std::strtod(s, &end);
  if (*end == 'K' || *end == 'k') value *= 1024;
  if (*end == 'M' || *end == 'm') value *= 1024 * 1024;
  return static_cast<size_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--chapter-size") == 0 && i + 1 < argc) {
      g_chapter_size = ParseSize(argv[++i]);
    } else if (std::strncmp(argv[i], "--chapter-size=", 15) == 0) {
      g_chapter_size = ParseSize(argv[i] + 15);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  PrintMemory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
