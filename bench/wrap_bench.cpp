// wrap_bench: Google Benchmark figures for wrapping text into rows: 100 MB
// of paragraphs of 200 to 1,500 characters, one line each, in ASCII and in
// Cyrillic, at 80 columns; the same ASCII as one line; and going back to a
// place in a long line from the checkpoint before it.
//
//   wrap_bench [--size 100M] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "book_gen.h"
#include "text/wrap.h"

namespace {

uint64_t g_size = 100 << 20;

// About g_size bytes of paragraphs of 200 to 1,500 characters, each on one
// LF line: words of 1 to 12 letters of `letters` (each letter one string),
// commas and full stops, and a hyphened word now and then. Seeded.
std::string Paragraphs(const std::vector<std::string>& letters) {
  std::mt19937_64 random(20270102);
  std::uniform_int_distribution<int> paragraph_length(200, 1500);
  std::uniform_int_distribution<int> word_length(1, 12);
  std::uniform_int_distribution<size_t> letter(0, letters.size() - 1);
  std::uniform_int_distribution<int> die(0, 19);
  std::string text;
  text.reserve(g_size + 8192);
  while (text.size() < g_size) {
    const int length = paragraph_length(random);
    for (int characters = 0; characters < length;) {
      const int letters_here = word_length(random);
      for (int k = 0; k < letters_here; ++k) text += letters[letter(random)];
      characters += letters_here;
      const int roll = die(random);
      const char* after = roll == 0 ? ". " : roll == 1 ? ", " : roll == 2 ? "-" : " ";
      text += after;
      characters += static_cast<int>(std::strlen(after));
    }
    text += '\n';
  }
  return text;
}

std::vector<std::string> Alphabet(const char* first, int count) {
  std::vector<std::string> letters;
  std::string letter = first;  // two bytes, the second counting up
  for (int k = 0; k < count; ++k) {
    letters.push_back(letter);
    letter[1] = static_cast<char>(letter[1] + 1);
  }
  return letters;
}

const std::string& AsciiText() {
  static const std::string text = Paragraphs([] {
    std::vector<std::string> letters;
    for (char c = 'a'; c <= 'z'; ++c) letters.emplace_back(1, c);
    return letters;
  }());
  return text;
}

const std::string& CyrillicText() {
  static const std::string text = Paragraphs(Alphabet("\xD0\xB0", 16));  // а to п
  return text;
}

// Every row of every line, as End does over the lines it has to wrap.
void WrapAll(benchmark::State& state, const std::string& text, bool one_line) {
  const quire::WrapRules rules{80, {}};
  uint64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    size_t start = 0;
    while (start < text.size()) {
      const char* lf =
          one_line ? nullptr : static_cast<const char*>(std::memchr(text.data() + start, '\n', text.size() - start));
      const size_t end = lf ? static_cast<size_t>(lf - text.data()) : text.size();
      const std::string_view line(text.data() + start, end - start);
      for (size_t at = 0;;) {
        const quire::Row row = quire::NextRow(line, at, rules);
        ++rows;
        if (row.end >= line.size()) break;
        at = row.end;
      }
      start = end + 1;
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["rows"] = static_cast<double>(rows);
}

// The ASCII paragraphs run together into one line, a space between.
const std::string& AsciiLine() {
  static const std::string line = [] {
    std::string text = AsciiText();
    for (char& c : text) c = c == '\n' ? ' ' : c;
    return text;
  }();
  return line;
}

void BM_Wrap_AsciiParagraphs(benchmark::State& state) { WrapAll(state, AsciiText(), false); }
void BM_Wrap_CyrillicParagraphs(benchmark::State& state) { WrapAll(state, CyrillicText(), false); }
void BM_Wrap_AsciiOneLine(benchmark::State& state) { WrapAll(state, AsciiLine(), true); }
BENCHMARK(BM_Wrap_AsciiParagraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wrap_CyrillicParagraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wrap_AsciiOneLine)->Unit(benchmark::kMillisecond);

// The row start of a place in a 100 MB line, found from the checkpoint
// before it (one every 64 rows), at places spread over the line: what one
// Up or PgUp costs there.
void BM_RowStartFromCheckpoint(benchmark::State& state) {
  const std::string& line = AsciiLine();
  const quire::WrapRules rules{80, {}};
  quire::RowCheckpoints checkpoints(64);
  uint64_t row = 0;
  for (size_t at = 0;; ++row) {
    checkpoints.Passed(row, at);
    const quire::Row r = quire::NextRow(line, at, rules);
    if (r.end >= line.size()) break;
    at = r.end;
  }
  std::mt19937_64 random(5);
  std::uniform_int_distribution<size_t> place(0, line.size() - 1);
  for (auto _ : state) {
    const size_t offset = place(random);
    benchmark::DoNotOptimize(quire::RowStartAt(line, checkpoints.AtOrBefore(offset).start, offset, rules));
  }
}
BENCHMARK(BM_RowStartFromCheckpoint);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size=", 7) == 0) {
      g_size = quire::bench::ParseSize(argv[i] + 7);
      if (g_size == 0) {
        std::fprintf(stderr, "wrap_bench: cannot read the size %s\n", argv[i] + 7);
        return 2;
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
