// micro_bench: Google Benchmark figures for the pieces under the viewer:
// line reading through TextFile, Auto's look at a chapter's first MiB,
// the window's loads and slides, the End walk, the walk to a page read
// before and the search scan on a headless console, the terminal display's
// change detection, and the checksum of a ZIP member's bytes against zlib's.
//
//   micro_bench [--chapter-size 32M] [--chapter-dir DIR] [--utf8] [benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/crc32.h"
#include "book_gen.h"
#include "console/backend.h"
#include "console/screen.h"
#include "console/terminal_caps.h"
#include "console/terminal_output.h"
#include "support/headless_backend.h"
#include "text/text_encoding.h"
#include "text/text_file.h"
#include "toolkit/preferences.h"
#include "toolkit/state.h"
#include "viewer/current_view.h"
#include "viewer/line_window.h"
#include "viewer/page.h"
#include "viewer/page_place.h"
#include "viewer/search.h"
#include "viewer/viewer.h"
#include "viewer/walks.h"

namespace qb = quire::bench;

namespace {

std::string g_dir;
std::string g_chapter;
qb::ChapterInfo g_info;
bool g_utf8 = false;  // a UTF-8 chapter, read decoded

// A headless console with the program's start-up colours; sound off.
struct Console {
  quire::HeadlessBackend backend;
  Console() {
    quire::ActiveBackend = &backend;
    quire::ActiveSpeaker = nullptr;
    quire::ConsoleReset();
    quire::ToolkitInit();
    quire::SoundOn = false;
    quire::CurrentKey = quire::NoKey;
  }
  ~Console() { quire::ActiveBackend = nullptr; }
};

// The chapter open in ChapterFile with its window reserved, as the shell
// leaves it before the viewer starts.
struct OpenChapter {
  OpenChapter() {
    if (!quire::ChapterFile.Open(g_chapter)) std::abort();
    if (g_utf8) quire::ChapterFile.SetEncoding(quire::TextEncoding::Utf8);
    quire::ReserveLineBuffer();
    quire::ShowWhileLoading = 1;
  }
  ~OpenChapter() {
    quire::ChapterFile.Close();
    quire::ReleaseLineBuffer();
  }
};

// ------------------------------------------------------------ TextFile

void BM_TextFile_ReadLine(benchmark::State& state) {
  quire::TextFile file;
  quire::BoundedString<255> line;
  uint64_t lines = 0;
  for (auto _ : state) {
    if (!file.Open(g_chapter)) state.SkipWithError("cannot open the chapter");
    while (!file.AtEnd()) {
      file.ReadLine(line);
      benchmark::DoNotOptimize(line.length());
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_info.bytes));
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextFile_ReadLine)->Unit(benchmark::kMillisecond);

void BM_TextFile_SkipLine(benchmark::State& state) {
  quire::TextFile file;
  uint64_t lines = 0;
  for (auto _ : state) {
    if (!file.Open(g_chapter)) state.SkipWithError("cannot open the chapter");
    while (!file.AtEnd()) {
      file.SkipLine();
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_info.bytes));
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextFile_SkipLine)->Unit(benchmark::kMillisecond);

// Seek to a line start seen before, then read 400 lines: what a slide back
// through an index of window starts costs at the file level.
void BM_TextFile_SeekAndRead400(benchmark::State& state) {
  quire::TextFile file;
  if (!file.Open(g_chapter)) {
    state.SkipWithError("cannot open the chapter");
    return;
  }
  std::vector<uint64_t> starts;
  uint64_t line = 0;
  while (!file.AtEnd()) {
    if (line % 300 == 0) starts.push_back(file.Position());
    file.SkipLine();
    ++line;
  }
  quire::BoundedString<255> text;
  size_t k = starts.size();
  for (auto _ : state) {
    k = k > 2 ? k - 1 : starts.size() - 2;  // walking back from the end
    file.Seek(starts[k]);
    for (int i = 0; i < 400 && !file.AtEnd(); ++i) file.ReadLine(text);
    benchmark::DoNotOptimize(text.length());
  }
}
BENCHMARK(BM_TextFile_SeekAndRead400)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------ encoding

// Auto's look at the chapter's first MiB, as before its first page: the
// chapter opened afresh each time, the page cache warm.
void BM_Encoding_DetectFirstMiB(benchmark::State& state) {
  for (auto _ : state) {
    const std::unique_ptr<quire::FileRangeSource> source = quire::FileRangeSource::Open(g_chapter);
    if (!source) {
      state.SkipWithError("cannot open the chapter");
      return;
    }
    benchmark::DoNotOptimize(quire::DetectEncoding(*source));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::min<uint64_t>(g_info.bytes, 1 << 20)));
}
BENCHMARK(BM_Encoding_DetectFirstMiB)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------ line window

void BM_Window_LoadFromStart(benchmark::State& state) {
  Console console;
  OpenChapter chapter;
  for (auto _ : state) {
    quire::LoadFromStart();
    benchmark::DoNotOptimize(quire::LastLine);
  }
}
BENCHMARK(BM_Window_LoadFromStart)->Unit(benchmark::kMicrosecond);

void BM_Window_PageForward(benchmark::State& state) {
  Console console;
  OpenChapter chapter;
  quire::LoadFromStart();
  for (auto _ : state) {
    quire::BottomLine = quire::ForwardMark + 1;
    quire::PageForward();
    if (!quire::HasLaterText) {
      state.PauseTiming();
      quire::LoadFromStart();
      state.ResumeTiming();
    }
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * quire::SlideLines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Window_PageForward)->Unit(benchmark::kMicrosecond);

// Walks to the chapter's end (untimed), then slides back 300 lines at a
// time: each slide lies near the end of the file.
void BM_Window_PageBackNearEnd(benchmark::State& state) {
  Console console;
  OpenChapter chapter;
  auto to_end = [] {
    quire::LoadFromStart();
    quire::BottomLine = quire::PageLines;
    quire::EndWalk();
  };
  to_end();
  int64_t slides = 0;
  for (auto _ : state) {
    quire::BottomLine = quire::PageLines;
    quire::PageBack();
    ++slides;
    // Stay in the last tenth of the chapter.
    if (!quire::HasEarlierText || quire::BufferEndLine < static_cast<int64_t>(g_info.lines / 10 * 9)) {
      state.PauseTiming();
      to_end();
      state.ResumeTiming();
    }
  }
  state.counters["line"] = static_cast<double>(quire::BufferEndLine);
}
BENCHMARK(BM_Window_PageBackNearEnd)->Unit(benchmark::kMicrosecond);

void BM_Window_EndWalk(benchmark::State& state) {
  Console console;
  OpenChapter chapter;
  for (auto _ : state) {
    state.PauseTiming();
    quire::LoadFromStart();
    quire::BottomLine = quire::PageLines;
    state.ResumeTiming();
    quire::EndWalk();
    benchmark::DoNotOptimize(quire::LastLine);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_info.bytes));
}
BENCHMARK(BM_Window_EndWalk)->Unit(benchmark::kMillisecond);

// Opening the chapter on a page read before, as resume and bookmarks do:
// the walk from a window loaded from the start to the page whose top line
// lies at the given per mille of the chapter.
void BM_Window_WalkToPage(benchmark::State& state) {
  Console console;
  OpenChapter chapter;
  const int64_t top =
      std::max<int64_t>(1, static_cast<int64_t>(g_info.lines) * state.range(0) / 1000 - (quire::PageLines - 1));
  for (auto _ : state) {
    state.PauseTiming();
    quire::LoadFromStart();
    quire::BottomLine = quire::PageLines;
    state.ResumeTiming();
    quire::WalkToPage(top);
    benchmark::DoNotOptimize(quire::BottomLine);
  }
  if (quire::PageTopLine() != top) state.SkipWithError("the walk did not reach the page");
  state.counters["top"] = static_cast<double>(top);
}
BENCHMARK(BM_Window_WalkToPage)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ search

// The scan from the first line to the rare word's line, at 90 % of the
// chapter; the hit screen is left at once with Esc.
void BM_Search_ScanToRareWord(benchmark::State& state) {
  Console console;
  OpenChapter chapter;
  std::string upper = qb::RareWord;
  for (char& c : upper) c = quire::UpperAscii(c);
  for (auto _ : state) {
    state.PauseTiming();
    quire::LoadFromStart();
    quire::InputText.Assign(upper);
    console.backend.Type(27);
    state.ResumeTiming();
    quire::SearchLoop();
    benchmark::DoNotOptimize(quire::BottomLine);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_info.rare_offset));
}
BENCHMARK(BM_Search_ScanToRareWord)->Unit(benchmark::kMillisecond);

// A word the chapter lacks: the scan to the chapter's end and its message.
// Beside it the same search with book search on through a book of three
// such chapters, scanned one after another: the rate per byte is to match.
void SearchForNothing(benchmark::State& state, int chapters) {
  Console console;
  OpenChapter chapter;
  quire::Preferences.book_search = chapters > 1;
  quire::ChapterView& view = quire::CurrentView();
  view.entry_count = chapters + 1;
  view.open_entry = [](int) -> std::optional<std::string> {
    if (!quire::ChapterFile.Open(g_chapter)) return std::nullopt;
    return "CHAP.TXT";
  };
  for (auto _ : state) {
    state.PauseTiming();
    if (!quire::ChapterFile.Open(g_chapter)) std::abort();
    if (g_utf8) quire::ChapterFile.SetEncoding(quire::TextEncoding::Utf8);
    view.entry = 1;
    quire::LoadFromStart();
    quire::InputText.Assign("QQXJQQ");
    console.backend.Type('x');
    state.ResumeTiming();
    quire::SearchLoop();
    benchmark::DoNotOptimize(quire::BottomLine);
  }
  quire::Preferences.book_search = false;
  view = quire::ChapterView();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * static_cast<uint64_t>(chapters) * g_info.bytes));
}
void BM_Search_NothingFound(benchmark::State& state) { SearchForNothing(state, 1); }
void BM_BookSearch_NothingInThreeChapters(benchmark::State& state) { SearchForNothing(state, 3); }
BENCHMARK(BM_Search_NothingFound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookSearch_NothingInThreeChapters)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ display

using Frame = std::array<uint8_t, quire::CellBytes>;

// Viewer pages drawn by the viewer itself: the first page, then each
// `step` lines on.
std::vector<Frame> ViewerFrames(int step, int count) {
  Console console;
  OpenChapter chapter;
  quire::LoadFromStart();
  quire::BottomLine = quire::PageLines;
  std::vector<Frame> frames;
  for (int i = 0; i < count; ++i) {
    quire::DrawPage();
    Frame f;
    std::memcpy(f.data(), quire::CellMemory, f.size());
    frames.push_back(f);
    quire::BottomLine = static_cast<int16_t>(quire::BottomLine + step);
    if (quire::BottomLine > quire::ForwardMark) quire::PageForward();
  }
  return frames;
}

quire::TerminalCaps XtermCaps() { return quire::TerminalCaps::Load("xterm-256color", STDOUT_FILENO, true, false); }

void RenderFrames(benchmark::State& state, const std::vector<Frame>& frames) {
  quire::TerminalOutput out(XtermCaps());
  out.Resize(quire::ScreenColumns, quire::ScreenRows);
  out.Render({frames[0].data(), 1, 26});
  size_t k = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    k = (k + 1) % frames.size();
    const std::string sent = out.Render({frames[k].data(), 1, 26});
    bytes += sent.size();
    benchmark::DoNotOptimize(sent.data());
  }
  state.counters["bytes/frame"] =
      static_cast<double>(bytes) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void BM_Display_Unchanged(benchmark::State& state) { RenderFrames(state, ViewerFrames(0, 1)); }
BENCHMARK(BM_Display_Unchanged);

void BM_Display_PageDown(benchmark::State& state) { RenderFrames(state, ViewerFrames(quire::PageLines - 1, 64)); }
BENCHMARK(BM_Display_PageDown);

void BM_Display_LineDown(benchmark::State& state) { RenderFrames(state, ViewerFrames(1, 64)); }
BENCHMARK(BM_Display_LineDown);

void BM_Display_FullRedraw(benchmark::State& state) {
  const std::vector<Frame> frames = ViewerFrames(0, 1);
  quire::TerminalOutput out(XtermCaps());
  out.Resize(quire::ScreenColumns, quire::ScreenRows);
  uint64_t bytes = 0;
  for (auto _ : state) {
    out.Invalidate();
    const std::string sent = out.Render({frames[0].data(), 1, 26});
    bytes += sent.size();
    benchmark::DoNotOptimize(sent.data());
  }
  state.counters["bytes/frame"] =
      static_cast<double>(bytes) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_Display_FullRedraw);

// ------------------------------------------------------------ checksum
// A stored member's bytes are summed as the scan reads them, 64 KiB at a
// time; the bytes are in the cache, as the scan's are.

template <typename Sum>
void SumBytes(benchmark::State& state, Sum sum) {
  std::vector<unsigned char> bytes(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
  uint32_t crc = 0;
  for (auto _ : state) {
    crc = sum(crc, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
void BM_Crc32(benchmark::State& state) { SumBytes(state, quire::Crc32); }
void BM_Crc32_Zlib(benchmark::State& state) {
  SumBytes(state, [](uint32_t crc, const unsigned char* bytes, size_t n) {
    return static_cast<uint32_t>(crc32_z(crc, bytes, n));
  });
}
BENCHMARK(BM_Crc32)->Arg(64)->Arg(256)->Arg(4096)->Arg(64 << 10)->Arg(16 << 20);
BENCHMARK(BM_Crc32_Zlib)->Arg(64)->Arg(256)->Arg(4096)->Arg(64 << 10)->Arg(16 << 20);

}  // namespace

int main(int argc, char** argv) {
  std::string size_text = "32M";
  std::string dir;
  bool keep = false;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--chapter-size=", 0) == 0) size_text = a.substr(15);
    else if (a.rfind("--chapter-dir=", 0) == 0) dir = a.substr(14);
    else if (a == "--keep-chapter") keep = true;
    else if (a == "--utf8") g_utf8 = true;
    else rest.push_back(argv[i]);
  }
  const uint64_t size = qb::ParseSize(size_text);
  if (size == 0) {
    std::fprintf(stderr, "micro_bench: cannot read the size %s\n", size_text.c_str());
    return 2;
  }
  if (dir.empty()) dir = "/tmp/quire-micro-" + std::to_string(::getpid());
  std::string error;
  if (!qb::EnsureBook(dir, size, qb::DefaultSeed, &g_info, &error, nullptr, g_utf8)) {
    std::fprintf(stderr, "micro_bench: %s\n", error.c_str());
    return 1;
  }
  g_dir = dir;
  g_chapter = dir + "/" + qb::ChapterName;
  if (g_utf8) {
    // The figures are of decoding only if the chapter is what Auto decodes.
    const std::unique_ptr<quire::FileRangeSource> source = quire::FileRangeSource::Open(g_chapter);
    if (!source || quire::DetectEncoding(*source) != quire::TextEncoding::Utf8) {
      std::fprintf(stderr, "micro_bench: %s is not a UTF-8 chapter\n", g_chapter.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "micro_bench: chapter %s, %llu bytes, %llu lines\n", g_chapter.c_str(),
               static_cast<unsigned long long>(g_info.bytes), static_cast<unsigned long long>(g_info.lines));
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!keep) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return 0;
}
