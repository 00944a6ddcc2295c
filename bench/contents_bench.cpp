// contents_bench: finding the chapters of a generated 1 GB text, against
// `LC_ALL=C grep -c '^CHAPTER'` on the same file, each a whole process of
// its own, taken in turn; and a 3 MB novel's chapters found in-process.
//
//   contents_bench [--size 1G] [--novel 3M] [--runs 5] [--dir /tmp/quire-contents-bench] [--keep]
//   contents_bench [--threads N] --find FILE   (one finding, as the whole-process runs do it)
//   contents_bench --menu [--novel 3M] [--runs 21] [--quire PATH]
//
// --menu: the reader started on the novel in a pseudo-terminal of 80 x 25,
// timed from its start to the screen that shows the chapter menu whole
// (its first chapter and QUIT drawn), the median of the runs with the file in the page cache.
//
// --threads: the finder's threads besides the caller (default: as many as
// the machine's processors, up to 8).
//
// The text is framed as distributed etexts are (a header with Title and
// Author lines, the opening and closing markers, a licence after them),
// opens with a printed list of every chapter, one a line, and holds
// chapters of about 25 kB: "CHAPTER N", a title line, then paragraphs of
// word-like lines of 50 to 75 characters ended by LF.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "book_gen.h"
#include "contents/contents.h"
#include "pty_session.h"
#include "text/chapter_source.h"

namespace qb = quire::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* Words[] = {"the",   "of",     "and",    "to",    "a",      "in",    "that",   "was",
                                 "his",   "with",   "for",    "as",    "had",    "her",   "not",    "on",
                                 "be",    "by",     "which",  "but",   "from",   "this",  "all",    "were",
                                 "lamp",  "river",  "window", "quiet", "letter", "coach", "garden", "morning",
                                 "house", "silver", "candle", "road",  "winter", "bread", "friend", "evening"};
constexpr size_t WordCount = sizeof(Words) / sizeof(Words[0]);

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 2 + 1) {}
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

 private:
  uint64_t state_;
};

std::string Title(Random& random) {
  std::string title = "The";
  for (size_t i = 0, n = 2 + random.Below(3); i < n; ++i) {
    std::string word = Words[random.Below(WordCount)];
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    title += " " + word;
  }
  return title;
}

// Writes the framed text of about `size` bytes; returns its chapters.
uint64_t Generate(const std::string& path, uint64_t size, uint64_t seed) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::perror(path.c_str());
    std::exit(2);
  }
  std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
  constexpr uint64_t ChapterBytes = 25000;
  const uint64_t chapters = std::max<uint64_t>(3, size / ChapterBytes);
  std::fprintf(out,
               "The Project Gutenberg eBook of A Generated Tale\n\nTitle: A Generated Tale\n\nAuthor: A. Writer\n\n"
               "*** START OF THE PROJECT GUTENBERG EBOOK A GENERATED TALE ***\n\n\n\nA GENERATED TALE\n\n"
               "by A. Writer\n\n\nCONTENTS\n\n");
  Random titles(seed);
  for (uint64_t c = 1; c <= chapters; ++c)
    std::fprintf(out, "CHAPTER %llu. %s\n", static_cast<unsigned long long>(c), Title(titles).c_str());
  Random random(seed + 1);
  titles = Random(seed);
  std::string line;
  for (uint64_t c = 1; c <= chapters; ++c) {
    std::fprintf(out, "\n\n\n\nCHAPTER %llu\n\n%s\n\n", static_cast<unsigned long long>(c), Title(titles).c_str());
    uint64_t written = 0;
    while (written < ChapterBytes) {
      for (size_t l = 0, lines = 3 + random.Below(6); l < lines; ++l) {
        line.clear();
        const size_t width = 50 + random.Below(26);
        while (line.size() < width) {
          if (!line.empty()) line += ' ';
          line += Words[random.Below(WordCount)];
        }
        if (l == 0) line[0] = static_cast<char>(line[0] - 'a' + 'A');
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
        written += line.size();
      }
      std::fputc('\n', out);
      ++written;
    }
  }
  std::fprintf(out,
               "\n\n\n*** END OF THE PROJECT GUTENBERG EBOOK A GENERATED TALE ***\n\nUpdated editions will "
               "replace the previous one.\n");
  std::fclose(out);
  return chapters;
}

quire::Contents Find(const std::string& path, int threads) {
  auto source = quire::FileRangeSource::Open(path);
  if (!source) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(2);
  }
  quire::ScanShape shape;
  shape.threads = threads;
  return quire::FindContents(*source, quire::TextKind::Plain, shape);
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One whole process, its output written to `out` (not to /dev/null, which
// lets grep stop at its first match): wall time.
double RunProcess(const std::vector<std::string>& argv, bool c_locale, const std::string& out) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0) dup2(file, STDOUT_FILENO);
    if (c_locale) setenv("LC_ALL", "C", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return ms;
}

// The first number in a file.
long NumberIn(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "r");
  long n = -1;
  if (in && std::fscanf(in, "%ld", &n) != 1) n = -1;
  if (in) std::fclose(in);
  return n;
}

// The second number of "N kB peak, M kB of entries, ...".
long SecondNumberIn(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "r");
  long first = 0;
  long n = -1;
  if (in && std::fscanf(in, "%ld kB peak, %ld", &first, &n) != 2) n = -1;
  if (in) std::fclose(in);
  return n;
}

long PeakKb() {
  FILE* in = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  while (in && std::fgets(line, sizeof line, in)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
  }
  if (in) std::fclose(in);
  return kb;
}

void WarmCache(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  std::vector<char> buffer(1 << 20);
  while (in && std::fread(buffer.data(), 1, buffer.size(), in) > 0) {
  }
  if (in) std::fclose(in);
}

// Start to the chapter menu of `novel`, each run a process of its own.
// TMPDIR is `tmp`: the reader looks its temporary folder over at start
// for copies that killed readers left, and a crowded /tmp would be timed
// instead of the menu.
std::vector<double> MenuTimes(const std::string& quire, const std::string& novel, const std::string& tmp, int runs) {
  std::vector<double> ms;
  const char* path = std::getenv("PATH");
  const std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
                                        "HOME=/nonexistent",
                                        "TMPDIR=" + tmp,
                                        "TERM=xterm-256color",
                                        "LANG=C.UTF-8",
                                        "LC_ALL=C.UTF-8"};
  for (int i = 0; i < runs + 1; ++i) {
    qb::PtySession session(80, 25);
    std::string error;
    if (!session.Start({quire, novel}, env, "", &error)) {
      std::fprintf(stderr, "contents_bench: %s\n", error.c_str());
      return {};
    }
    Clock::time_point shown;
    const bool menu = session.WaitFor(
        [](const qb::VtScreen& v) { return v.AnyRowContains("QUIT") && v.AnyRowContains("CHAPTER 1."); }, 5000, &shown);
    session.Finish("\x1b", 5000);
    if (!menu) {
      std::fprintf(stderr, "contents_bench: no menu: %s\n", session.failure().c_str());
      return {};
    }
    if (i > 0) ms.push_back(qb::MsBetween(session.started(), shown));  // the first warms up
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t size = qb::ParseSize("1G");
  uint64_t novel = qb::ParseSize("3M");
  int runs = 5;
  std::string dir = "/tmp/quire-contents-bench";
  bool keep = false;
  int threads = -1;
  const char* find = nullptr;
  bool menu = false;
  std::string quire = QUIRE_DEFAULT_BINARY;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--find") {
      find = value;
      ++i;
    } else if (arg == "--threads") {
      threads = std::atoi(value);
      ++i;
    } else if (arg == "--size") {
      size = qb::ParseSize(value);
      ++i;
    } else if (arg == "--novel") {
      novel = qb::ParseSize(value);
      ++i;
    } else if (arg == "--runs") {
      runs = std::max(1, std::atoi(value));
      ++i;
    } else if (arg == "--dir") {
      dir = value;
      ++i;
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--menu") {
      menu = true;
    } else if (arg == "--quire") {
      quire = value;
      ++i;
    } else {
      std::fprintf(stderr,
                   "usage: contents_bench [--size 1G] [--novel 3M] [--runs N] [--dir DIR] [--keep] [--threads N]\n"
                   "       contents_bench [--threads N] --find FILE\n"
                   "       contents_bench --menu [--novel 3M] [--runs N] [--quire PATH]\n");
      return 2;
    }
  }
  if (find) {
    const quire::Contents c = Find(find, threads);
    // The peak memory of the whole process, as its own status tells it.
    size_t entry_bytes = c.entries.capacity() * sizeof(quire::ContentsEntry);
    for (const quire::ContentsEntry& e : c.entries) entry_bytes += e.label.capacity() + 1;
    std::printf("%ld kB peak, %zu kB of entries, %zu chapters, %zu entries\n", PeakKb(), entry_bytes / 1024, c.headings,
                c.entries.size());
    return 0;
  }
  std::filesystem::create_directories(dir);
  if (menu) {
    const std::string novel_path = dir + "/novel.txt";
    const uint64_t chapters = Generate(novel_path, novel, qb::DefaultSeed + 7);
    WarmCache(novel_path);
    const std::string tmp = dir + "/tmp";
    std::filesystem::create_directories(tmp);
    std::vector<double> ms = MenuTimes(quire, novel_path, tmp, runs);
    std::filesystem::remove_all(tmp);
    if (!keep) std::filesystem::remove(novel_path);
    if (ms.empty()) return 1;
    std::printf(
        "| %.1f MB novel, %llu chapters | start to the chapter menu: %.1f ms median (%.1f to %.1f), %d runs |\n",
        static_cast<double>(novel) / (1 << 20), static_cast<unsigned long long>(chapters), Median(ms),
        *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), runs);
    return 0;
  }
  const std::string big = dir + "/long.txt";
  const std::string small = dir + "/novel.txt";
  const uint64_t big_chapters = Generate(big, size, qb::DefaultSeed);
  const uint64_t small_chapters = Generate(small, novel, qb::DefaultSeed + 7);

  // The novel, in-process: the time from opening the file to the entries.
  WarmCache(small);
  std::vector<double> novel_ms;
  size_t novel_found = 0;
  for (int i = 0; i < 21; ++i) {
    const Clock::time_point start = Clock::now();
    novel_found = Find(small, threads).headings;
    novel_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  WarmCache(big);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::vector<double> finder_ms, grep_ms, ratios;
  long finder_kb = 0;
  long entries_kb = 0;
  // What the process needs before it finds anything: a text of one line.
  const std::string tiny = dir + "/tiny.txt";
  std::FILE* one = std::fopen(tiny.c_str(), "wb");
  if (one) {
    std::fputs("x\n", one);
    std::fclose(one);
  }
  long grep_count = 0;
  const size_t found = Find(big, threads).headings;
  const std::string out = dir + "/out.txt";
  for (int i = 0; i < runs + 1; ++i) {
    const double finder = RunProcess({self, "--threads", std::to_string(threads), "--find", big}, false, out);
    finder_kb = std::max(finder_kb, NumberIn(out));
    entries_kb = SecondNumberIn(out);
    const double grep = RunProcess({"grep", "-c", "^CHAPTER", big}, true, out);
    grep_count = NumberIn(out);
    if (i == 0) continue;  // a warm-up pair
    finder_ms.push_back(finder);
    grep_ms.push_back(grep);
    ratios.push_back(finder / grep);
  }
  RunProcess({self, "--find", tiny}, false, out);
  const long floor_kb = NumberIn(out);
  std::filesystem::remove(out);
  std::filesystem::remove(tiny);
  std::printf(
      "| text | chapters written / found | finder | peak: process floor + entries + the rest | LC_ALL=C grep -c "
      "'^CHAPTER' | finder / grep |\n");
  std::printf("|---|---|---|---|---|---|\n");
  std::printf(
      "| %.0f MB, threads %d | %llu / %zu | %.0f ms | %.1f MB: %.1f + %.1f + %.1f | %.0f ms (%ld lines) | %.2f (%.2f to %.2f) |\n",
      static_cast<double>(std::filesystem::file_size(big)) / (1 << 20), threads,
      static_cast<unsigned long long>(big_chapters), found, Median(finder_ms), static_cast<double>(finder_kb) / 1024,
      static_cast<double>(floor_kb) / 1024, static_cast<double>(entries_kb) / 1024,
      static_cast<double>(finder_kb - floor_kb - entries_kb) / 1024, Median(grep_ms), grep_count, Median(ratios),
      *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  std::printf("| %.1f MB, in-process | %llu / %zu | %.2f ms (median of 21) | | | |\n",
              static_cast<double>(std::filesystem::file_size(small)) / (1 << 20),
              static_cast<unsigned long long>(small_chapters), novel_found, Median(novel_ms));
  if (!keep) {
    std::filesystem::remove(big);
    std::filesystem::remove(small);
  }
  return found == big_chapters && novel_found == small_chapters ? 0 : 1;
}
