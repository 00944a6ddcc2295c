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
#include <string>
#include <vector>

#include "epub/epub.h"
#include "epub_gen.h"

namespace {

using namespace quire::epub;
using quire::bench::GenerateBookFiles;
using quire::bench::GenerateChapter;

size_t g_chapter_size = 1 << 20;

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
