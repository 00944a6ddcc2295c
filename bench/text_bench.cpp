// Google Benchmark figures for the case-insensitive search over generated
// Cyrillic, Greek and ASCII paragraphs (script_text.h): the search for the
// rare word in capitals from the text's start to its one match, against
// folding every character and searching the folded text for the folded
// word, and against a plain byte search for the word as it stands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "script_text.h"
#include "text/case_fold.h"
#include "text/caseless_finder.h"

namespace {

using quire::bench::Script;

constexpr uint64_t TextBytes = uint64_t{32} << 20;

const std::string& TextOf(Script script) {
  static const std::string texts[] = {quire::bench::ScriptText(Script::Cyrillic, TextBytes),
                                      quire::bench::ScriptText(Script::Greek, TextBytes),
                                      quire::bench::ScriptText(Script::Ascii, TextBytes)};
  return texts[static_cast<int>(script)];
}

void BM_CaselessFind(benchmark::State& state, Script script) {
  const std::string& text = TextOf(script);
  const quire::CaselessFinder finder(quire::bench::RareWordInCapitals(script));
  size_t at = 0;
  for (auto _ : state) {
    const auto match = finder.Find(text);
    if (!match) state.SkipWithError("the rare word was not found");
    at = match ? match->begin : 0;
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * at));
}

// Line after line, as the viewer tests the lines of a stretch that may
// hold a hit: what each search's start costs on lines of 72 characters.
void BM_CaselessFindLineByLine(benchmark::State& state, Script script) {
  const std::string& text = TextOf(script);
  const quire::CaselessFinder finder(quire::bench::RareWordInCapitals(script));
  const std::string_view all(text);
  const size_t at = all.find(quire::bench::RareWordOf(script));
  for (auto _ : state) {
    size_t hits = 0;
    for (size_t line = 0; line < at;) {
      const size_t end = std::min(all.find('\n', line), all.size());
      hits += finder.Find(all.substr(line, end - line)).has_value();
      line = end + 1;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * at));
}

// What a finder costs to build, once the folding's index is made.
void BM_BuildFinder(benchmark::State& state, Script script) {
  const std::string_view needle = quire::bench::RareWordInCapitals(script);
  for (auto _ : state) {
    const quire::CaselessFinder finder(needle);
    benchmark::DoNotOptimize(finder.longest_match_bytes());
  }
}

void BM_FoldEverythingThenFind(benchmark::State& state, Script script) {
  const std::string& text = TextOf(script);
  const std::string needle = quire::CaseFoldUtf8(quire::bench::RareWordInCapitals(script));
  const size_t at = text.find(quire::bench::RareWordOf(script));
  // Only as far as the match, as the search goes.
  const std::string_view head = std::string_view(text).substr(0, at + needle.size());
  for (auto _ : state) {
    const std::string folded = quire::CaseFoldUtf8(head);
    if (folded.find(needle) == std::string::npos) state.SkipWithError("the rare word was not found");
    benchmark::DoNotOptimize(folded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * at));
}

void BM_ExactBytes(benchmark::State& state, Script script) {
  const std::string& text = TextOf(script);
  const std::string_view word = quire::bench::RareWordOf(script);
  size_t at = 0;
  for (auto _ : state) {
    at = std::string_view(text).find(word);
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * at));
}

BENCHMARK_CAPTURE(BM_CaselessFind, cyrillic, Script::Cyrillic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CaselessFind, greek, Script::Greek)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CaselessFind, ascii, Script::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CaselessFindLineByLine, cyrillic, Script::Cyrillic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CaselessFindLineByLine, greek, Script::Greek)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CaselessFindLineByLine, ascii, Script::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildFinder, cyrillic, Script::Cyrillic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildFinder, greek, Script::Greek)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildFinder, ascii, Script::Ascii)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FoldEverythingThenFind, cyrillic, Script::Cyrillic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FoldEverythingThenFind, greek, Script::Greek)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FoldEverythingThenFind, ascii, Script::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExactBytes, cyrillic, Script::Cyrillic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExactBytes, greek, Script::Greek)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExactBytes, ascii, Script::Ascii)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
