// pty_bench: the whole-process benchmark. Runs the reader and GNU less on
// generated chapters, each on its own 80 x 25 pseudo-terminal, with warm
// page cache, and prints the figures side by side with the ratios against
// the performance targets.
//
//   pty_bench --sizes 1M,100M,1G [--dir /tmp/quire-bench] [--quire PATH]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "book_gen.h"
#include "pty_session.h"
#include "text_page.h"
#include "text_road.h"

#ifndef QUIRE_DEFAULT_BINARY
#define QUIRE_DEFAULT_BINARY "build/quire"
#endif

namespace quire::bench {
namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr const char* KeyHelp = "Press [F1] for Help";
constexpr const char* LoadingMark = "Loading file";
constexpr const char* SearchQuestion = "What are you looking for?";
constexpr const char* HitPrompt = "to continue search";

struct Options {
  std::vector<uint64_t> sizes;
  std::string dir = "/tmp/quire-bench";
  std::string quire = QUIRE_DEFAULT_BINARY;
  std::string less = "less";
  uint64_t seed = DefaultSeed;
  int keys = 200;           // PgDn and Down presses measured
  int pgups = 300;          // PgUp presses after End and after the search hit
  int reps = 5;             // runs of each reference command
  int runs = 3;             // sessions of each kind for the reader
  int less_runs = 1;        // and for less (its search of 1 GB takes a while)
  double quiet_ms = 15;     // output quiet this long ends a key's bytes
  double short_ms = 10000;  // timeout of a wait that should be quick
  double long_ms = 900000;  // timeout of End, search and start on big files
  double less_ms = 0;       // the same for less on the fitted page's texts, when given
  bool run_less = true;
  bool many_lines = false;  // also the chapter of more than 2^31 lines
  bool utf8 = false;        // UTF-8 chapters, read with --encoding auto
  // The text-file road: `quire FILE` on a text file of these scripts'
  // paragraphs instead of a book's chapter.
  std::vector<Script> text_files;
  bool text_road = false;                   // this chapter is such a file
  bool chapters = true;                     // the book's chapters too
  double settle_ms = 0;                     // idle after a text file's first page: its opening cue plays, deaf to keys
  TextShape text_shape = TextShape::Lines;  // long lines: the fitted page's road
  int resizes = 3;                          // round trips 80x25 -> 100x40 -> 80x25
  std::string file_name = ChapterName;      // the file read, in the chapter's folder
  std::string word = RareWord;              // the rare word as the text has it
  std::string typed = RareWord;             // and as the search types it
  uint64_t empty_lines = 2200000000ull;
  bool keep = false;  // keep the generated books
  bool markdown = false;
  bool verbose = false;
};

// The home the programs run with: empty, so no settings file of the
// machine's user is read.
std::string Home(const Options& o) { return o.dir + "/home"; }

// One figure: absent (NaN) when not measured or the run failed.
const double None = std::numeric_limits<double>::quiet_NaN();
bool Has(double v) { return !std::isnan(v); }

struct Figures {
  double first_screen_ms = None;  // quire: menu after start; less: first page
  double first_page_ms = None;    // quire: first page after Enter
  double end_ms = None;
  double search_ms = None;
  double end_prompt_ms = None;  // less: until its (END) prompt shows too
  double pgup_max_ms = None;
  double pgup_median_ms = None;
  double pgup_p99_ms = None;
  std::vector<double> pgup_ms;       // every PgUp, after End and after the search hit: until all is back
  std::vector<double> pgup_page_ms;  // the same, until the text rows show the earlier page
  double bytes_per_pgdn = None;
  double bytes_per_down = None;
  double pgdn_median_ms = None;     // key to the page complete on screen
  double pgdn_last_byte_ms = None;  // key to the last byte of its output
  double down_median_ms = None;
  double peak_rss_kb = None;
  double rss_anon_kb = None;  // at the end of the session with the peak
  double rss_file_kb = None;
  double private_kb = None;  // smaps Private_Clean + Private_Dirty, same moment
  std::vector<std::string> problems;
  void Problem(const std::string& what) {
    problems.push_back(what);
    std::fprintf(stderr, "  ! %s\n", what.c_str());
  }
  void Memory(const PtySession& s) {
    const long kb = s.PeakRssKb();
    if (kb > 0 && (!Has(peak_rss_kb) || kb >= peak_rss_kb)) {
      peak_rss_kb = static_cast<double>(kb);
      rss_anon_kb = static_cast<double>(s.StatusKb("RssAnon:"));
      rss_file_kb = static_cast<double>(s.StatusKb("RssFile:"));
      private_kb = static_cast<double>(s.SmapsKb("Private_Clean:") + s.SmapsKb("Private_Dirty:"));
    }
  }
};

struct References {
  double wc_ms = None, grep_ms = None, grep_c_ms = None, cat_ms = None;
  double quire_version_ms = None, less_version_ms = None;  // start-up alone
};

double Median(std::vector<double> v) {
  if (v.empty()) return None;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The nearest-rank percentile: the smallest value that p % of them do not exceed.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return None;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// Many sessions into one: the median of each figure, the highest of the
// slowest PgUp and of the peak memory; every problem kept.
Figures Combine(const std::vector<Figures>& runs) {
  Figures out;
  double Figures::*median_fields[] = {&Figures::first_screen_ms, &Figures::first_page_ms,  &Figures::end_ms,
                                      &Figures::end_prompt_ms,   &Figures::search_ms,      &Figures::bytes_per_pgdn,
                                      &Figures::bytes_per_down,  &Figures::pgdn_median_ms, &Figures::pgdn_last_byte_ms,
                                      &Figures::down_median_ms};
  for (double Figures::*field : median_fields) {
    std::vector<double> v;
    for (const Figures& f : runs) {
      if (Has(f.*field)) v.push_back(f.*field);
    }
    out.*field = Median(v);
  }
  for (const Figures& f : runs) {
    out.pgup_ms.insert(out.pgup_ms.end(), f.pgup_ms.begin(), f.pgup_ms.end());
    out.pgup_page_ms.insert(out.pgup_page_ms.end(), f.pgup_page_ms.begin(), f.pgup_page_ms.end());
    if (Has(f.peak_rss_kb) && (!Has(out.peak_rss_kb) || f.peak_rss_kb > out.peak_rss_kb)) {
      out.peak_rss_kb = f.peak_rss_kb;
      out.rss_anon_kb = f.rss_anon_kb;
      out.rss_file_kb = f.rss_file_kb;
      out.private_kb = f.private_kb;
    }
    out.problems.insert(out.problems.end(), f.problems.begin(), f.problems.end());
  }
  if (!out.pgup_ms.empty()) {
    out.pgup_max_ms = *std::max_element(out.pgup_ms.begin(), out.pgup_ms.end());
    out.pgup_median_ms = Median(out.pgup_ms);
    out.pgup_p99_ms = Percentile(out.pgup_ms, 99);
  }
  return out;
}

double Mean(const std::vector<double>& v) {
  if (v.empty()) return None;
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

// The key bytes an xterm sends, by the cursor-key mode the program set.
std::string KeyPgDn() { return "\x1b[6~"; }
std::string KeyPgUp() { return "\x1b[5~"; }
std::string KeyDown(const VtScreen& s) { return s.application_cursor() ? "\x1bOB" : "\x1b[B"; }
std::string KeyEnd(const VtScreen& s) { return s.application_cursor() ? "\x1bOF" : "\x1b[F"; }

long long RowNumber(const VtScreen& s, int row) { return LeadingLineNumber(s.Row(row)); }

// Rows from..to show file lines first, first+1, ... in order.
bool ShowsLines(const VtScreen& s, long long first, int from = 1, int to = 24) {
  for (int r = from; r <= to; ++r) {
    if (RowNumber(s, r) != first + (r - from)) return false;
  }
  return true;
}

// Rows 1..24 hold consecutive file lines, whichever they are; returns the
// first, or -1.
long long ConsecutivePage(const VtScreen& s, int rows = 24) {
  const long long first = RowNumber(s, 1);
  if (first < 1) return -1;
  return ShowsLines(s, first, 1, rows) ? first : -1;
}

// The settings a session runs with: the reader's defaults (no QUIRE_
// variable, and a home without a settings file), or those with the sound
// off. less takes neither.
enum class Settings { Default, SoundOff };

const char* Label(Settings s) { return s == Settings::Default ? "default settings" : "QUIRE_SOUND=off"; }

std::vector<std::string> BaseEnvironment(const std::string& home, Settings settings = Settings::Default) {
  std::vector<std::string> env;
  const char* path = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"));
  env.push_back("HOME=" + home);
  // Where temporary files go, as the bench was given it: the reader looks
  // there for copies a killed reader left, at every start.
  if (const char* tmp = std::getenv("TMPDIR")) env.push_back(std::string("TMPDIR=") + tmp);
  env.push_back("TERM=xterm-256color");
  env.push_back("LANG=C.UTF-8");
  env.push_back("LC_ALL=C.UTF-8");
  if (settings == Settings::SoundOff) env.push_back("QUIRE_SOUND=off");
  env.push_back("LESSHISTFILE=-");
  return env;
}

// Presses PgUp until `count` presses or line 1 is on top; each press until
// an earlier page shows, and then until `ready` says the rest of the screen
// is back too (the reader's status row, after a slide of its window).
// Returns "" or what went wrong.
std::string MeasurePgUps(PtySession& s, const Options& o, int count, Figures& f, const char* who,
                         const std::function<bool(const VtScreen&)>& ready) {
  long long top = ConsecutivePage(s.screen());
  for (int k = 0; k < count && top > 1; ++k) {
    const long long was = top;
    Clock::time_point page, t;
    const Clock::time_point key = s.Send(KeyPgUp());
    auto earlier = [&](const VtScreen& v) {
      const long long now = ConsecutivePage(v);
      return now > 0 && now < was;
    };
    if (!s.WaitFor(earlier, o.short_ms * 10, &page) ||
        !s.WaitFor([&](const VtScreen& v) { return earlier(v) && ready(v); }, o.short_ms * 10, &t)) {
      return "PgUp " + std::to_string(k + 1) + ": " + s.failure();
    }
    f.pgup_page_ms.push_back(MsBetween(key, page));
    s.WaitQuiet(o.quiet_ms, o.short_ms, t);
    top = ConsecutivePage(s.screen());
    if (top < was - 24) f.Problem(std::string(who) + ": PgUp went back more than a page");
    f.pgup_ms.push_back(MsBetween(key, t));
    if (o.verbose)
      std::fprintf(stderr, "     %s PgUp %3d: %.3f ms, top line %lld\n", who, k + 1, f.pgup_ms.back(), top);
  }
  return "";
}

// Pages down, then moves down line by line, from the first page of an open
// chapter: the time until each new page is complete, the time to the last
// byte and the bytes each key brought. `step` is the program's page step;
// `complete` tells that the page from file line `want` is shown. Returns ""
// or what went wrong.
std::string MeasurePaging(PtySession& s, const Options& o, const ChapterInfo& info, int step, Figures& f,
                          const std::function<bool(const VtScreen&, long long)>& complete) {
  long long top = 1;
  std::vector<double> page_ms, last_ms, bytes;
  const long long max_top = static_cast<long long>(info.lines) - 24;
  for (int k = 0; k < o.keys && top + 2 * step <= max_top; ++k) {
    const uint64_t before = s.bytes_read();
    const Clock::time_point sent = s.Send(KeyPgDn());
    const long long want = top + step;
    Clock::time_point t;
    if (!s.WaitFor([&](const VtScreen& v) { return complete(v, want); }, o.long_ms, &t)) {
      return "PgDn " + std::to_string(k + 1) + ": " + s.failure();
    }
    const Clock::time_point last = s.WaitQuiet(o.quiet_ms, o.short_ms, t);
    page_ms.push_back(MsBetween(sent, t));
    last_ms.push_back(MsBetween(sent, last));
    bytes.push_back(static_cast<double>(s.bytes_read() - before));
    top = want;
  }
  f.pgdn_median_ms = Median(page_ms);
  f.pgdn_last_byte_ms = Median(last_ms);
  f.bytes_per_pgdn = Mean(bytes);
  std::vector<double> down_ms, down_bytes;
  for (int k = 0; k < o.keys && top + step + 1 <= static_cast<long long>(info.lines); ++k) {
    const uint64_t before = s.bytes_read();
    const Clock::time_point sent = s.Send(KeyDown(s.screen()));
    const long long want = top + 1;
    Clock::time_point t;
    if (!s.WaitFor([&](const VtScreen& v) { return complete(v, want); }, o.long_ms, &t)) {
      return "Down " + std::to_string(k + 1) + ": " + s.failure();
    }
    s.WaitQuiet(o.quiet_ms, o.short_ms, t);
    down_ms.push_back(MsBetween(sent, t));
    down_bytes.push_back(static_cast<double>(s.bytes_read() - before));
    top = want;
  }
  f.down_median_ms = Median(down_ms);
  f.bytes_per_down = Mean(down_bytes);
  return "";
}

// ---------------------------------------------------------------- reader

class QuireRun {
 public:
  QuireRun(const Options& o, const std::string& book, const ChapterInfo& info, Figures& f,
           Settings settings = Settings::Default)
      : o_(o), book_(book), info_(info), f_(f), settings_(settings), s_(Columns, Rows) {}

  // Start, menu, Enter, first page. False when any of it failed.
  bool OpenChapter(bool measure) {
    std::string error;
    const std::string binary = std::filesystem::absolute(o_.quire).string();
    std::vector<std::string> argv = {binary, o_.text_road ? book_ + "/" + o_.file_name : book_};
    if (o_.utf8 && !o_.text_road) argv.insert(argv.begin() + 1, {"--encoding", "auto"});
    if (!s_.Start(argv, BaseEnvironment(Home(o_), settings_), "", &error)) {
      return Fail("start: " + error);
    }
    if (o_.text_road) return OpenTextFile(measure);
    Clock::time_point t;
    const std::string title = ChapterTitle;
    if (!s_.WaitFor([&](const VtScreen& v) { return v.AnyRowContains(title) && v.AnyRowContains("QUIT"); }, o_.short_ms,
                    &t)) {
      return Fail("menu: " + s_.failure());
    }
    if (measure) f_.first_screen_ms = MsBetween(s_.started(), t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    const Clock::time_point enter = s_.Send("\r");
    const bool numbered = info_.every_line_numbered;
    auto first_page = [numbered](const VtScreen& v) { return numbered ? ShowsLines(v, 1) : RowNumber(v, 1) == 1; };
    if (!s_.WaitFor(first_page, o_.long_ms, &t)) return Fail("first page: " + s_.failure());
    if (measure) f_.first_page_ms = MsBetween(enter, t);
    // The rest of the window loads behind the first page.
    if (!s_.WaitFor([&](const VtScreen& v) { return v.RowContains(25, KeyHelp) && first_page(v); }, o_.long_ms, &t)) {
      return Fail("key help after the first load: " + s_.failure());
    }
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    // A UTF-8 chapter shown byte for byte would show its e acute and u
    // diaeresis as a box piece and a letter: the figures are of decoding.
    if (o_.utf8 && s_.screen().AnyRowContains("\u251C", 1, 24)) return Fail("the UTF-8 chapter is not decoded");
    return true;
  }

  // A text file opened alone shows its first page with no menu before it.
  bool OpenTextFile(bool measure) {
    Clock::time_point t;
    if (!s_.WaitFor([](const VtScreen& v) { return ShowsLines(v, 1); }, o_.long_ms, &t)) {
      return Fail("first page: " + s_.failure());
    }
    if (measure) f_.first_screen_ms = f_.first_page_ms = MsBetween(s_.started(), t);
    if (!s_.WaitFor([&](const VtScreen& v) { return v.RowContains(25, KeyHelp) && ShowsLines(v, 1); }, o_.long_ms,
                    &t)) {
      return Fail("key help after the first load: " + s_.failure());
    }
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    if (o_.settle_ms > 0) s_.WaitQuiet(o_.settle_ms, o_.short_ms, Clock::now());
    return true;
  }

  void Paging() {
    if (!OpenChapter(true)) return;
    if (!info_.every_line_numbered) {  // pages of empty lines show no number to follow
      Leave();
      return;
    }
    // A page is complete when its lines show and the key help is back.
    const std::string failure = MeasurePaging(s_, o_, info_, 23, f_, [](const VtScreen& v, long long want) {
      return v.RowContains(25, KeyHelp) && ShowsLines(v, want);
    });
    if (!failure.empty()) {
      Fail(failure);
      return;
    }
    Leave();
  }

  void EndAndBack() {
    if (!OpenChapter(false)) return;
    const long long last = static_cast<long long>(info_.lines);
    const Clock::time_point sent = s_.Send(KeyEnd(s_.screen()));
    Clock::time_point t;
    if (!s_.WaitFor(
            [&](const VtScreen& v) {
              return v.RowContains(25, KeyHelp) && RowNumber(v, 24) == last && ConsecutivePage(v) > 0;
            },
            o_.long_ms, &t)) {
      Fail("End: " + s_.failure());
      return;
    }
    f_.end_ms = MsBetween(sent, t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    if (!PgUps()) return;
    Leave();
  }

  void Search() {
    if (!OpenChapter(false)) return;
    s_.Send("s");
    Clock::time_point t;
    if (!s_.WaitFor([](const VtScreen& v) { return v.AnyRowContains(SearchQuestion); }, o_.short_ms, &t)) {
      Fail("search box: " + s_.failure());
      return;
    }
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    // The input box drops keys typed while it redraws: one character at a
    // time, each once the field shows the text so far and the box is
    // quiet, waiting for the next.
    const std::string& word = o_.typed;
    for (size_t n = 1, from = 0; from < word.size(); ++n) {
      // A character at a time: a lead byte and its continuation bytes.
      size_t to = from + 1;
      while (to < word.size() && (static_cast<unsigned char>(word[to]) & 0xC0) == 0x80) ++to;
      s_.Send(word.substr(from, to - from));
      from = to;
      const std::string typed = word.substr(0, to);
      if (!s_.WaitFor([&](const VtScreen& v) { return v.AnyRowContains(typed); }, o_.short_ms, &t)) {
        Fail("typing the search text: " + s_.failure());
        return;
      }
      t = s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    }
    const Clock::time_point sent = s_.Send("\r");
    const long long hit = static_cast<long long>(info_.rare_line);
    if (!s_.WaitFor(
            [&](const VtScreen& v) {
              if (!v.RowContains(25, HitPrompt)) return false;
              for (int r = 1; r <= 24; ++r) {
                if (v.RowContains(r, o_.word) && RowNumber(v, r) == hit) return true;
              }
              return false;
            },
            o_.long_ms, &t)) {
      Fail("search hit: " + s_.failure());
      return;
    }
    f_.search_ms = MsBetween(sent, t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    // Esc ends the search at the hit; the viewer shows its page again.
    s_.Send("\x1b");
    if (!s_.WaitFor([](const VtScreen& v) { return v.RowContains(25, KeyHelp); }, o_.short_ms, &t)) {
      Fail("back from the hit: " + s_.failure());
      return;
    }
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    if (!PgUps()) return;
    Leave();
  }

 private:
  bool Fail(const std::string& what) {
    f_.Problem("quire: " + what);
    if (o_.verbose) std::fprintf(stderr, "%s", s_.screen().Dump().c_str());
    f_.Memory(s_);
    s_.Kill();
    return false;
  }
  void Problem(const std::string& what) { f_.Problem("quire: " + what); }

  // PgUp from where the page stands, with the key help back after each.
  bool PgUps() {
    const std::string failure =
        MeasurePgUps(s_, o_, o_.pgups, f_, "quire", [](const VtScreen& v) { return v.RowContains(25, KeyHelp); });
    return failure.empty() || Fail(failure);
  }

  // Esc to the menu, Esc to end the program; the peak memory just before.
  void Leave() {
    f_.Memory(s_);
    if (o_.text_road) {  // leaving the viewer ends the program
      const int status = s_.Finish("\x1b", o_.short_ms);
      if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) Problem("did not exit 0 after Esc");
      return;
    }
    s_.Send("\x1b");
    Clock::time_point t;
    if (!s_.WaitFor([](const VtScreen& v) { return v.AnyRowContains("QUIT") && !v.RowContains(25, KeyHelp); },
                    o_.short_ms, &t)) {
      Fail("Esc to the menu: " + s_.failure());
      return;
    }
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    f_.Memory(s_);
    const int status = s_.Finish("\x1b", o_.short_ms);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) Problem("did not exit 0 after Esc at the menu");
  }

  const Options& o_;
  std::string book_;
  const ChapterInfo& info_;
  Figures& f_;
  Settings settings_;
  PtySession s_;
};

// ---------------------------------------------------------------- less

class LessRun {
 public:
  LessRun(const Options& o, const std::string& file, const ChapterInfo& info, Figures& f)
      : o_(o), file_(file), info_(info), f_(f), s_(Columns, Rows) {}

  bool Open(bool measure) {
    std::string error;
    if (!s_.Start({o_.less, "-R", file_}, BaseEnvironment(Home(o_)), "", &error)) return Fail("start: " + error);
    Clock::time_point t;
    if (!s_.WaitFor([](const VtScreen& v) { return ShowsLines(v, 1); }, o_.long_ms, &t)) {
      return Fail("first screen: " + s_.failure());
    }
    if (measure) f_.first_screen_ms = MsBetween(s_.started(), t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    // A UTF-8 chapter shown byte for byte would show its e acute and u
    // diaeresis as a box piece and a letter: the figures are of decoding.
    if (o_.utf8 && s_.screen().AnyRowContains("\u251C", 1, 24)) return Fail("the UTF-8 chapter is not decoded");
    return true;
  }

  void Paging() {
    if (!Open(true)) return;
    const std::string failure =
        MeasurePaging(s_, o_, info_, 24, f_, [](const VtScreen& v, long long want) { return ShowsLines(v, want); });
    if (!failure.empty()) {
      Fail(failure);
      return;
    }
    Leave();
  }

  void EndAndBack() {
    if (!Open(false)) return;
    const long long last = static_cast<long long>(info_.lines);
    const Clock::time_point sent = s_.Send(KeyEnd(s_.screen()));
    Clock::time_point t;
    // The last page is there before less has counted its way to the
    // (END) prompt: both are timed.
    if (!s_.WaitFor([&](const VtScreen& v) { return RowNumber(v, 24) == last && ConsecutivePage(v) > 0; }, o_.long_ms,
                    &t)) {
      Fail("End: " + s_.failure());
      return;
    }
    f_.end_ms = MsBetween(sent, t);
    if (!s_.WaitFor([&](const VtScreen& v) { return v.RowContains(25, "(END)") && RowNumber(v, 24) == last; },
                    o_.long_ms, &t)) {
      Fail("End prompt: " + s_.failure());
      return;
    }
    f_.end_prompt_ms = MsBetween(sent, t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    if (!PgUps()) return;
    Leave();
  }

  void Search() {
    if (!Open(false)) return;
    s_.Send("/" + o_.word);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, Clock::now());
    const Clock::time_point sent = s_.Send("\r");
    const long long hit = static_cast<long long>(info_.rare_line);
    Clock::time_point t;
    if (!s_.WaitFor(
            [&](const VtScreen& v) {
              for (int r = 1; r <= 24; ++r) {
                if (v.RowContains(r, o_.word) && RowNumber(v, r) == hit) return true;
              }
              return false;
            },
            o_.long_ms, &t)) {
      Fail("search hit: " + s_.failure());
      return;
    }
    f_.search_ms = MsBetween(sent, t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    if (!PgUps()) return;
    Leave();
  }

 private:
  bool Fail(const std::string& what) {
    f_.Problem("less: " + what);
    if (o_.verbose) std::fprintf(stderr, "%s", s_.screen().Dump().c_str());
    f_.Memory(s_);
    s_.Kill();
    return false;
  }

  void Leave() {
    f_.Memory(s_);
    s_.Finish("q", o_.short_ms);
  }

  bool PgUps() {
    const std::string failure = MeasurePgUps(s_, o_, o_.pgups, f_, "less", [](const VtScreen&) { return true; });
    return failure.empty() || Fail(failure);
  }

  const Options& o_;
  std::string file_;
  const ChapterInfo& info_;
  Figures& f_;
  PtySession s_;
};

// ---------------------------------------------------------------- references

// Runs a command with stdin from /dev/null and stdout to a pipe (or to
// /dev/null); returns the wall time in ms and what it printed.
double TimeCommand(const std::vector<std::string>& argv, bool to_null, std::string* output, double timeout_ms) {
  int out[2] = {-1, -1};
  if (!to_null && ::pipe(out) != 0) return None;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return None;
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    if (to_null) {
      ::dup2(null_fd, 1);
    } else {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
    }
    ::execvp(args[0], args.data());
    _exit(127);
  }
  if (!to_null) ::close(out[1]);
  std::string text;
  int status = 0;
  bool done = false;
  while (!done) {
    if (!to_null) {
      char buf[4096];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n > 0) {
        text.append(buf, static_cast<size_t>(n));
        continue;
      }
      ::close(out[0]);
      out[0] = -1;
      to_null = true;
    }
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (MsBetween(start, Clock::now()) > timeout_ms) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return None;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double ms = MsBetween(start, Clock::now());
  if (out[0] >= 0) ::close(out[0]);
  if (output) *output = text;
  return ms;
}

References MeasureReferences(const Options& o, const std::string& file, const ChapterInfo& info, Figures& problems) {
  References r;
  std::vector<double> wc, grep, grep_c, cat;
  for (int i = 0; i < o.reps; ++i) {
    std::string out;
    double ms = TimeCommand({"wc", "-l", file}, false, &out, o.long_ms);
    if (Has(ms)) wc.push_back(ms);
    if (i == 0 && info.every_line_numbered && std::strtoull(out.c_str(), nullptr, 10) != info.lines) {
      problems.Problem("wc -l counts " + out.substr(0, out.find(' ')) + " lines, the generator wrote " +
                       std::to_string(info.lines));
    }
    ms = TimeCommand({"env", "LC_ALL=C.UTF-8", "grep", "-ci", o.word, file}, false, &out, o.long_ms);
    if (Has(ms)) grep.push_back(ms);
    if (i == 0 && std::strtoull(out.c_str(), nullptr, 10) != 1) {
      problems.Problem("grep -ci finds " + out + " lines with the rare word, not 1");
    }
    ms = TimeCommand({"env", "LC_ALL=C", "grep", "-c", o.word, file}, false, &out, o.long_ms);
    if (Has(ms)) grep_c.push_back(ms);
    ms = TimeCommand({"cat", file}, true, nullptr, o.long_ms);
    if (Has(ms)) cat.push_back(ms);
  }
  r.wc_ms = Median(wc);
  r.grep_ms = Median(grep);
  r.grep_c_ms = Median(grep_c);
  r.cat_ms = Median(cat);
  std::vector<double> qv, lv;
  for (int i = 0; i < std::max(o.reps, 5); ++i) {
    const double q = TimeCommand({o.quire, "--version"}, true, nullptr, o.short_ms);
    if (Has(q)) qv.push_back(q);
    if (o.run_less) {
      const double l = TimeCommand({o.less, "--version"}, true, nullptr, o.short_ms);
      if (Has(l)) lv.push_back(l);
    }
  }
  r.quire_version_ms = Median(qv);
  r.less_version_ms = Median(lv);
  return r;
}

// ---------------------------------------------------------------- report

std::string Ms(double v) {
  if (!Has(v)) return "-";
  char b[32];
  if (v >= 1000) std::snprintf(b, sizeof b, "%.2f s", v / 1000);
  else if (v >= 10) std::snprintf(b, sizeof b, "%.1f ms", v);
  else std::snprintf(b, sizeof b, "%.2f ms", v);
  return b;
}

std::string Bytes(double v) {
  if (!Has(v)) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%.0f B", v);
  return b;
}

std::string Mb(double kb) {
  if (!Has(kb)) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%.1f MB", kb / 1024.0);
  return b;
}

std::string Ratio(double a, double b) {
  if (!Has(a) || !Has(b) || b <= 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2fx", a / b);
  return buf;
}

struct Row {
  std::string figure, quire, less, reference, ratio, target, verdict;
};

std::string Verdict(bool measured, bool ok) { return !measured ? "n/a" : ok ? "met" : "MISSED"; }

std::string Kb(double kb) {
  if (!Has(kb)) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%.0f kB", kb);
  return b;
}

// The rows of one chapter: `q` with the default settings, `off` the paging
// session with the sound off, `l` less. MB here is 2^20 bytes, as the
// kernel's kB are 2^10.
std::vector<Row> MakeRows(const Figures& q, const Figures& off, const Figures& l, const References& r, bool text_road) {
  std::vector<Row> rows;
  auto absolute = [&](const std::string& name, double qv, double lv, double limit, const std::string& target,
                      std::string (*fmt)(double)) {
    rows.push_back({name, fmt(qv), fmt(lv), "-", Has(qv) ? Ratio(qv, limit) + " of target" : "-", target,
                    Verdict(Has(qv), Has(qv) && qv <= limit)});
  };
  auto relative = [&](const std::string& name, double qv, double lv, const std::string& ref_name, double ref,
                      double limit, const std::string& target) {
    rows.push_back({name, Ms(qv), Ms(lv), ref_name + " " + Ms(ref), Ratio(qv, ref), target,
                    Verdict(Has(qv) && Has(ref), Has(qv) && Has(ref) && qv <= limit * ref)});
  };
  auto against_less = [&](const std::string& name, double qv, double lv, std::string (*fmt)(double)) {
    rows.push_back({name, fmt(qv), fmt(lv), "-", Ratio(qv, lv) + " of less", "<= less",
                    Verdict(Has(qv) && Has(lv), Has(qv) && Has(lv) && qv <= lv)});
  };
  if (text_road) {  // no menu: the first page is the first screen
    absolute("first page after start (less: first screen)", q.first_screen_ms, l.first_screen_ms, 5, "<= 5 ms", Ms);
    absolute("  the same, QUIRE_SOUND=off", off.first_screen_ms, None, 5, "<= 5 ms", Ms);
  } else {
    absolute("chapter menu after start (less: first screen)", q.first_screen_ms, l.first_screen_ms, 5, "<= 5 ms", Ms);
    absolute("  the same, QUIRE_SOUND=off", off.first_screen_ms, None, 5, "<= 5 ms", Ms);
    absolute("first page after Enter", q.first_page_ms, None, 1, "<= 1 ms", Ms);
  }
  relative("End until the last page shows", q.end_ms, l.end_ms, "cat", r.cat_ms, 1.0, "<= 1.0x cat");
  rows.push_back({"  less: until its (END) prompt shows", "-", Ms(l.end_prompt_ms), "wc -l " + Ms(r.wc_ms),
                  Ratio(q.end_ms, r.wc_ms) + " (quire/wc)", "-", "-"});
  relative("search until the hit shows", q.search_ms, l.search_ms, "LC_ALL=C grep -c", r.grep_c_ms, 1.0,
           "<= 1.0x grep -c");
  rows.push_back(
      {"  against grep -ci (C.UTF-8)", "-", "-", "grep -ci " + Ms(r.grep_ms), Ratio(q.search_ms, r.grep_ms), "-", "-"});
  absolute("PgUp after End and after the hit, p99", q.pgup_p99_ms, l.pgup_p99_ms, 2, "<= 2 ms", Ms);
  rows.push_back({"  p99 until the text rows show the page", Ms(Percentile(q.pgup_page_ms, 99)),
                  Ms(Percentile(l.pgup_page_ms, 99)), "-", "-", "-", "-"});
  char count[64];
  std::snprintf(count, sizeof count, "PgUp, slowest / median of %zu", q.pgup_ms.size());
  rows.push_back({count, Ms(q.pgup_max_ms) + " / " + Ms(q.pgup_median_ms),
                  Ms(l.pgup_max_ms) + " / " + Ms(l.pgup_median_ms), "-", "-", "-", "-"});
  against_less("bytes to the terminal per PgDn", q.bytes_per_pgdn, l.bytes_per_pgdn, Bytes);
  against_less("bytes to the terminal per Down", q.bytes_per_down, l.bytes_per_down, Bytes);
  rows.push_back({"PgDn to page complete, median", Ms(q.pgdn_median_ms), Ms(l.pgdn_median_ms), "-", "-", "-", "-"});
  rows.push_back({"Down to page complete, median", Ms(q.down_median_ms), Ms(l.down_median_ms), "-", "-", "-", "-"});
  absolute("peak RSS (VmHWM)", q.peak_rss_kb, l.peak_rss_kb, 4 * 1024, "<= 4 MB", Mb);
  absolute("  the same, QUIRE_SOUND=off", off.peak_rss_kb, None, 4 * 1024, "<= 4 MB", Mb);
  against_less("private memory (smaps Private_*)", q.private_kb, l.private_kb, Kb);
  {
    char anon[64] = "-", less_anon[64] = "-";
    if (Has(q.rss_anon_kb)) std::snprintf(anon, sizeof anon, "%.1f+%.1f", q.rss_anon_kb / 1024, q.rss_file_kb / 1024);
    if (Has(l.rss_anon_kb)) {
      std::snprintf(less_anon, sizeof less_anon, "%.1f+%.1f", l.rss_anon_kb / 1024, l.rss_file_kb / 1024);
    }
    rows.push_back({"  RSS at the peak's session end: anon+file MB", anon, less_anon, "-", "-", "-", "-"});
  }
  rows.push_back(
      {"start and exit alone (--version)", Ms(r.quire_version_ms), Ms(r.less_version_ms), "-", "-", "-", "-"});
  return rows;
}

void PrintRows(const std::vector<Row>& rows, bool markdown) {
  const char* head[] = {"figure", "quire", "less", "reference", "ratio", "target", "verdict"};
  if (markdown) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", head[0], head[1], head[2], head[3], head[4], head[5],
                head[6]);
    std::printf("|---|---:|---:|---:|---:|---|---|\n");
    for (const Row& r : rows) {
      std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.quire.c_str(), r.less.c_str(),
                  r.reference.c_str(), r.ratio.c_str(), r.target.c_str(), r.verdict.c_str());
    }
    return;
  }
  std::printf("%-46s %11s %11s %19s %18s %16s %s\n", head[0], head[1], head[2], head[3], head[4], head[5], head[6]);
  for (const Row& r : rows) {
    std::printf("%-46s %11s %11s %19s %18s %16s %s\n", r.figure.c_str(), r.quire.c_str(), r.less.c_str(),
                r.reference.c_str(), r.ratio.c_str(), r.target.c_str(), r.verdict.c_str());
  }
}

struct Tally {
  int missed = 0, unmeasured = 0, problems = 0;
};

// ---------------------------------------------------------------- the fitted page

// `quire FILE` on a text of long lines: its rows wrap, so a page is told by
// its text (text_page.h), and its place by the byte its first row starts at.
// Far more than the bytes of a page's rows: every window looked in for one.
constexpr uint64_t PageWindow = 32 * 1024;
constexpr int WideColumns = 100;
constexpr int WideRows = 40;

struct FittedFigures {
  std::vector<double> first_page_ms, end_ms, search_ms, pgdn_ms, first_pgdn_ms, pgdn_bytes, pgup_ms, up_ms, resize_ms,
      exit_start_ms, exit_end_ms, exit_hit_ms, exit_middle_ms;
  double peak_rss_kb = None;
  std::vector<std::string> problems;
  void Problem(const std::string& what) {
    problems.push_back(what);
    std::fprintf(stderr, "  ! %s\n", what.c_str());
  }
};

struct FittedFile {
  std::string path;
  std::string_view bytes;  // the whole file, mapped
  ShapedText info;
  std::string word;   // the rare word as the text has it
  std::string typed;  // and in capitals, as the search types it
};

class FittedRun {
 public:
  FittedRun(const Options& o, const FittedFile& file, FittedFigures& f, bool less)
      : o_(o),
        file_(file),
        f_(f),
        less_(less),
        s_(Columns, Rows),
        long_ms_(less && o.less_ms > 0 ? o.less_ms : o.long_ms) {}

  void Paging() {
    if (!Open(true)) return;
    for (int k = 0; k < o_.keys && top_ + PageWindow < file_.bytes.size(); ++k) {
      const uint64_t before = s_.bytes_read();
      const Clock::time_point sent = s_.Send(KeyPgDn());
      Clock::time_point t;
      // The page from the old page's row `step` on: a page in the middle of
      // scrolling to it is not the page.
      const uint64_t want = rows_[Step()];
      if (!WaitPage(want, want + 1, &t)) {
        Fail("PgDn " + std::to_string(k + 1) + ": " + s_.failure());
        return;
      }
      s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
      (k == 0 ? f_.first_pgdn_ms : f_.pgdn_ms).push_back(MsBetween(sent, t));
      if (o_.verbose)
        std::fprintf(stderr, "     %s PgDn %3d: %.3f ms, top byte %llu\n", Who().c_str(), k + 1, MsBetween(sent, t),
                     static_cast<unsigned long long>(top_));
      f_.pgdn_bytes.push_back(static_cast<double>(s_.bytes_read() - before));
    }
    Leave(f_.exit_start_ms);
  }

  void EndAndBack() {
    if (!Open(false)) return;
    const uint64_t size = file_.bytes.size();
    const Clock::time_point sent = s_.Send(KeyEnd(s_.screen()));
    Clock::time_point t;
    const uint64_t from = size > PageWindow ? size - PageWindow : 0;
    uint64_t end = 0;
    if (!s_.WaitFor(
            [&](const VtScreen& v) {
              const int64_t top = FindPage(v, TextRows(v), file_.bytes, from, size, &end);
              if (top < 0 || !OnlyBlanksFrom(file_.bytes, end) || !Ready(v)) return false;
              top_ = static_cast<uint64_t>(top);
              return true;
            },
            long_ms_, &t)) {
      Fail("End: " + s_.failure());
      return;
    }
    f_.end_ms.push_back(MsBetween(sent, t));
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    if (!Settled()) return;
    if (!Back(o_.pgups, less_ ? 0 : o_.pgups)) return;
    Leave(f_.exit_end_ms);
  }

  void Search() {
    if (!Open(false)) return;
    const uint64_t rare = file_.info.rare_offset;
    Clock::time_point sent;
    if (!less_ && !TypeSearch(file_.typed, &sent)) return;
    if (less_) {
      s_.Send("/" + file_.word);
      s_.WaitQuiet(o_.quiet_ms, o_.short_ms, Clock::now());
      sent = s_.Send("\r");
    }
    Clock::time_point t;
    if (!s_.WaitFor(
            [&](const VtScreen& v) {
              if (less_) return AnyRowHolds(v, file_.word, TextRows(v));
              if (!v.RowContains(v.rows(), HitPrompt)) return false;
              uint64_t end = 0;
              const int64_t top =
                  FindPage(v, TextRows(v), file_.bytes, rare > PageWindow ? rare - PageWindow : 0, rare + 1, &end);
              if (top < 0 || end <= rare) return false;
              top_ = static_cast<uint64_t>(top);
              return true;
            },
            long_ms_, &t)) {
      Fail("search hit: " + s_.failure());
      return;
    }
    f_.search_ms.push_back(MsBetween(sent, t));
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    if (less_) {
      Leave(f_.exit_hit_ms);
      return;
    }
    if (!EscapeHit() || !Back(o_.pgups, o_.pgups)) return;
    Leave(f_.exit_hit_ms);
  }

  // At the middle of the text (the search for MiddleWord takes the page
  // there): the terminal made 100 x 40 and 80 x 25 again, each until the
  // page of the new size shows from about the same place.
  void Resizes() {
    if (!Open(false)) return;
    Clock::time_point sent, t;
    const uint64_t middle = file_.info.middle_offset;
    if (!TypeSearch(std::string(MiddleWord), &sent)) return;
    if (!s_.WaitFor(
            [&](const VtScreen& v) {
              if (!v.RowContains(v.rows(), HitPrompt)) return false;
              uint64_t end = 0;
              const int64_t top = FindPage(v, TextRows(v), file_.bytes, middle > PageWindow ? middle - PageWindow : 0,
                                           middle + 1, &end);
              if (top < 0 || end <= middle) return false;
              top_ = static_cast<uint64_t>(top);
              return true;
            },
            long_ms_, &t)) {
      Fail("the middle: " + s_.failure());
      return;
    }
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    if (!EscapeHit()) return;
    for (int k = 0; k < o_.resizes; ++k) {
      for (const auto& [columns, rows] : {std::pair{WideColumns, WideRows}, std::pair{Columns, Rows}}) {
        const uint64_t was = top_;
        const Clock::time_point resized = s_.Resize(columns, rows);
        if (!WaitPage(was > PageWindow ? was - PageWindow : 0, was + PageWindow, &t)) {
          Fail("re-wrap at " + std::to_string(columns) + "x" + std::to_string(rows) + ": " + s_.failure());
          return;
        }
        f_.resize_ms.push_back(MsBetween(resized, t));
        if (!Settled()) return;
        // The place is kept: the new top is the row that holds the old one's start.
        if (top_ > was || was - top_ > 4 * 80) {
          f_.Problem("quire: the resize moved the page from byte " + std::to_string(was) + " to " +
                     std::to_string(top_));
        }
        s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
      }
    }
    if (!Back(o_.pgups, o_.pgups)) return;
    Leave(f_.exit_middle_ms);
  }

 private:
  // Every row but the last, which holds the status (less: its prompt).
  static int TextRows(const VtScreen& v) { return v.rows() - 1; }
  // The reader's status row shows its key help again once a key's work is done.
  bool Ready(const VtScreen& v) const { return less_ || v.RowContains(v.rows(), KeyHelp); }

  static bool AnyRowHolds(const VtScreen& v, std::string_view text, int rows = 0) {
    for (int r = 1; r <= (rows > 0 ? rows : v.rows()); ++r) {
      if (RowText(v, r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  bool Open(bool measure) {
    std::string error;
    std::vector<std::string> argv = {std::filesystem::absolute(o_.quire).string(), file_.path};
    if (less_) argv = {o_.less, "-R", file_.path};
    if (!s_.Start(argv, BaseEnvironment(Home(o_)), "", &error)) return Fail("start: " + error);
    top_ = 0;
    Clock::time_point t;
    if (!s_.WaitFor([&](const VtScreen& v) { return FindPage(v, TextRows(v), file_.bytes, 0, 1) == 0 && Ready(v); },
                    long_ms_, &t)) {
      return Fail("first page: " + s_.failure());
    }
    if (measure) f_.first_page_ms.push_back(MsBetween(s_.started(), t));
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    return Settled();
  }

  // Until the page shows from a first row in [lo, hi), its row starts as
  // `also` asks, with the reader ready; its row starts noted.
  bool WaitPage(uint64_t lo, uint64_t hi, Clock::time_point* t,
                const std::function<bool(const std::vector<uint64_t>&)>& also = nullptr) {
    std::vector<uint64_t> starts;
    return s_.WaitFor(
        [&](const VtScreen& v) {
          const int64_t top = FindPage(v, TextRows(v), file_.bytes, lo, hi, nullptr, &starts);
          if (top < 0 || !Ready(v) || (also && !also(starts))) return false;
          top_ = static_cast<uint64_t>(top);
          rows_ = starts;
          return true;
        },
        long_ms_, t);
  }
  // The rows a PgDn or PgUp moves: the reader keeps a row of the page before.
  size_t Step() const { return less_ ? Rows - 1 : Rows - 2; }

  // S, then `text` a character at a time, each once the box shows the text
  // so far; *sent is the time of the Enter that starts the search.
  bool TypeSearch(const std::string& text, Clock::time_point* sent) {
    s_.Send("s");
    Clock::time_point t;
    if (!s_.WaitFor([](const VtScreen& v) { return v.AnyRowContains(SearchQuestion); }, o_.short_ms, &t)) {
      return Fail("search box: " + s_.failure());
    }
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    for (size_t from = 0; from < text.size();) {
      size_t to = from + 1;
      while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
      s_.Send(text.substr(from, to - from));
      from = to;
      const std::string so_far = text.substr(0, to);
      if (!s_.WaitFor([&](const VtScreen& v) { return AnyRowHolds(v, so_far); }, o_.short_ms, &t)) {
        return Fail("typing the search text: " + s_.failure());
      }
      t = s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    }
    *sent = s_.Send("\r");
    return true;
  }

  // The page as it stands once the output is quiet, its rows noted.
  bool Settled() {
    Clock::time_point t;
    const uint64_t near = top_;
    if (!WaitPage(near > PageWindow ? near - PageWindow : 0, near + PageWindow, &t)) {
      return Fail("the page after the output: " + s_.failure());
    }
    return true;
  }

  // Esc at a hit: the page stays there, the key help back.
  bool EscapeHit() {
    s_.Send("\x1b");
    Clock::time_point t;
    if (!s_.WaitFor([&](const VtScreen& v) { return v.RowContains(v.rows(), KeyHelp); }, o_.short_ms, &t)) {
      return Fail("back from the hit: " + s_.failure());
    }
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    const uint64_t near = top_;
    if (!WaitPage(near > PageWindow ? near - PageWindow : 0, near + PageWindow, &t)) {
      return Fail("the page after the hit: " + s_.failure());
    }
    return true;
  }

  // PgUp `pgups` times, then Up `ups` times, each until the page from an
  // earlier row shows and the reader is ready; stops at the text's start.
  bool Back(int pgups, int ups) {
    for (int k = 0; k < pgups + ups && top_ > 0; ++k) {
      const bool pgup = k < pgups;
      const uint64_t was = top_;
      const Clock::time_point sent =
          s_.Send(pgup ? KeyPgUp() : (s_.screen().application_cursor() ? "\x1bOA" : "\x1b[A"));
      Clock::time_point t;
      // The page whose row `step` (Up: row 2) starts where the old one did.
      const size_t row = pgup ? Step() : 1;
      if (!WaitPage(was > PageWindow ? was - PageWindow : 0, was, &t,
                    [&](const std::vector<uint64_t>& starts) { return starts[row] == was || starts[0] == 0; })) {
        return Fail(std::string(pgup ? "PgUp " : "Up ") + std::to_string(k + 1) + ": " + s_.failure());
      }
      (pgup ? f_.pgup_ms : f_.up_ms).push_back(MsBetween(sent, t));
      s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    }
    return true;
  }

  // Q and the time until the program has ended, the terminal given back;
  // the peak memory just before. (Esc would add the reader's wait of 25 ms
  // that tells a lone Esc from the start of a key's sequence.)
  void Leave(std::vector<double>& exit_ms) {
    const long kb = s_.PeakRssKb();
    if (kb > 0 && (!Has(f_.peak_rss_kb) || kb > f_.peak_rss_kb)) f_.peak_rss_kb = static_cast<double>(kb);
    const Clock::time_point sent = Clock::now();
    const int status = s_.Finish("q", long_ms_);
    exit_ms.push_back(MsBetween(sent, Clock::now()));
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) f_.Problem(Who() + ": did not exit 0");
  }

  std::string Who() const { return less_ ? "less" : "quire"; }
  bool Fail(const std::string& what) {
    f_.Problem(Who() + ": " + what);
    if (o_.verbose) std::fprintf(stderr, "%s", s_.screen().Dump().c_str());
    s_.Kill();
    return false;
  }

  const Options& o_;
  const FittedFile& file_;
  FittedFigures& f_;
  bool less_;
  PtySession s_;
  double long_ms_;              // the timeout of a long wait
  uint64_t top_ = 0;            // the byte the page's first row starts at
  std::vector<uint64_t> rows_;  // and each of its rows, then the row after it
};

std::string Slowest(const std::vector<double>& v) {
  return v.empty() ? "-" : Ms(*std::max_element(v.begin(), v.end())) + " / " + Ms(Median(v));
}

std::vector<Row> PrintFitted(const FittedFigures& q, const FittedFigures& l, double cat_ms, double grep_ms,
                             bool markdown) {
  std::vector<Row> rows;
  auto verdict = [](double v, double limit) { return Verdict(Has(v), Has(v) && v <= limit); };
  const double first = Median(q.first_page_ms);
  rows.push_back(
      {"first page after start", Ms(first), Ms(Median(l.first_page_ms)), "-", "-", "<= 5 ms", verdict(first, 5)});
  const double end = Median(q.end_ms);
  rows.push_back({"End until the last page shows", Ms(end), Ms(Median(l.end_ms)), "cat " + Ms(cat_ms),
                  Ratio(end, cat_ms), "<= 1.0x cat", verdict(end, cat_ms)});
  const double search = Median(q.search_ms);
  rows.push_back({"search (typed in capitals) until the hit shows", Ms(search), Ms(Median(l.search_ms)),
                  "LC_ALL=C grep -c " + Ms(grep_ms), Ratio(search, grep_ms), "<= 1.0x grep -c",
                  verdict(search, grep_ms)});
  for (const auto& [name, qv, lv] :
       {std::tuple{"PgUp", &q.pgup_ms, &l.pgup_ms}, std::tuple{"Up", &q.up_ms, &l.up_ms}}) {
    const double p99 = Percentile(*qv, 99);
    char label[96];
    std::snprintf(label, sizeof label, "%s p99 (%zu, at the end, the hit, the middle)", name, qv->size());
    rows.push_back({label, Ms(p99), Ms(Percentile(*lv, 99)), "-", "-", "<= 2 ms", verdict(p99, 2)});
    rows.push_back({std::string("  ") + name + ", slowest / median", Slowest(*qv), Slowest(*lv), "-", "-", "-", "-"});
  }
  const double resize = q.resize_ms.empty() ? None : *std::max_element(q.resize_ms.begin(), q.resize_ms.end());
  char label[96];
  std::snprintf(label, sizeof label, "resize re-wrap at the middle, slowest of %zu", q.resize_ms.size());
  rows.push_back({label, Ms(resize), "-", "-", "-", "<= 16 ms", verdict(resize, 16)});
  rows.push_back({"  median", Ms(Median(q.resize_ms)), "-", "-", "-", "-", "-"});
  const double bytes = Mean(q.pgdn_bytes), less_bytes = Mean(l.pgdn_bytes);
  rows.push_back({"bytes to the terminal per PgDn", Bytes(bytes), Bytes(less_bytes), "-",
                  Ratio(bytes, less_bytes) + " of less", "<= less",
                  Verdict(Has(bytes) && Has(less_bytes), bytes <= less_bytes)});
  rows.push_back({"PgDn to page complete, median", Ms(Median(q.pgdn_ms)), Ms(Median(l.pgdn_ms)), "-", "-", "-", "-"});
  rows.push_back(
      {"  the first PgDn, median", Ms(Median(q.first_pgdn_ms)), Ms(Median(l.first_pgdn_ms)), "-", "-", "-", "-"});
  rows.push_back({"peak RSS (VmHWM)", Mb(q.peak_rss_kb), Mb(l.peak_rss_kb), "-", "-", "<= 4 MB",
                  verdict(q.peak_rss_kb, 4 * 1024)});
  rows.push_back({"exit (q until ended): at the start", Ms(Median(q.exit_start_ms)), Ms(Median(l.exit_start_ms)), "-",
                  "-", "-", "-"});
  rows.push_back({"  at the end, at the hit, at the middle",
                  Ms(Median(q.exit_end_ms)) + ", " + Ms(Median(q.exit_hit_ms)) + ", " + Ms(Median(q.exit_middle_ms)),
                  Ms(Median(l.exit_end_ms)) + ", " + Ms(Median(l.exit_hit_ms)), "-", "-", "-", "-"});
  PrintRows(rows, markdown);
  return rows;
}

// The fitted page on one text of a script and shape, beside less, cat and grep.
void BenchFittedText(const Options& o, uint64_t size, Script script, Tally& tally) {
  const std::string name = std::string(ScriptName(script)) + "-" + std::string(TextShapeName(o.text_shape));
  FittedFile file;
  file.path = o.dir + "/fitted/" + name + "-" + SizeLabel(size).erase(SizeLabel(size).find(' '), 1) + ".txt";
  file.word = RareWordOf(script);
  file.typed = RareWordInCapitals(script);
  std::string error;
  std::fprintf(stderr, "== %s %s text: preparing %s\n", SizeLabel(size).c_str(), name.c_str(), file.path.c_str());
  if (!EnsureShapedText(file.path, script, o.text_shape, size, &file.info, &error)) {
    std::fprintf(stderr, "pty_bench: %s\n", error.c_str());
    ++tally.problems;
    return;
  }
  const int fd = ::open(file.path.c_str(), O_RDONLY);
  void* mapped = fd < 0 ? MAP_FAILED : ::mmap(nullptr, file.info.bytes, PROT_READ, MAP_SHARED, fd, 0);
  if (fd >= 0) ::close(fd);
  if (mapped == MAP_FAILED) {
    std::fprintf(stderr, "pty_bench: cannot map %s\n", file.path.c_str());
    ++tally.problems;
    return;
  }
  file.bytes = std::string_view(static_cast<const char*>(mapped), file.info.bytes);
  TimeCommand({"cat", file.path}, true, nullptr, o.long_ms);
  std::vector<double> cat, grep;
  FittedFigures q, l;
  for (int i = 0; i < o.reps; ++i) {
    std::string out;
    const double ms = TimeCommand({"env", "LC_ALL=C", "grep", "-c", file.word, file.path}, false, &out, o.long_ms);
    if (Has(ms)) grep.push_back(ms);
    if (i == 0 && std::strtoull(out.c_str(), nullptr, 10) != 1) q.Problem("grep -c counts " + out + " lines, not 1");
    const double cat_ms = TimeCommand({"cat", file.path}, true, nullptr, o.long_ms);
    if (Has(cat_ms)) cat.push_back(cat_ms);
  }
  for (int run = 1; run <= o.runs; ++run) {
    std::fprintf(stderr, "   quire run %d: paging, End and back, search and back, resizes at the middle\n", run);
    FittedRun(o, file, q, false).Paging();
    FittedRun(o, file, q, false).EndAndBack();
    FittedRun(o, file, q, false).Search();
    FittedRun(o, file, q, false).Resizes();
  }
  for (int run = 1; o.run_less && run <= o.less_runs; ++run) {
    std::fprintf(stderr, "   less run %d: paging, End and back, search\n", run);
    FittedRun(o, file, l, true).Paging();
    FittedRun(o, file, l, true).EndAndBack();
    FittedRun(o, file, l, true).Search();
  }
  std::printf("\n== %s %s text, quire FILE: %llu bytes, %llu lines, \"%s\" at byte %llu, searched as \"%s\"\n",
              SizeLabel(size).c_str(), name.c_str(), static_cast<unsigned long long>(file.info.bytes),
              static_cast<unsigned long long>(file.info.lines), file.word.c_str(),
              static_cast<unsigned long long>(file.info.rare_offset), file.typed.c_str());
  for (const Row& r : PrintFitted(q, l, Median(cat), Median(grep), o.markdown)) {
    tally.missed += r.verdict == "MISSED";
    tally.unmeasured += r.verdict == "n/a";
  }
  for (const FittedFigures* f : {&q, &l}) {
    for (const std::string& p : f->problems) std::printf("  problem: %s\n", p.c_str());
    tally.problems += static_cast<int>(f->problems.size());
  }
  std::fflush(stdout);
  ::munmap(mapped, file.info.bytes);
  if (!o.keep) {
    std::error_code ec;
    std::filesystem::remove(file.path, ec);
    std::filesystem::remove(file.path + ".info", ec);
  }
}

// ---------------------------------------------------------------- main

[[noreturn]] void Usage(int code) {
  std::fprintf(code ? stderr : stdout,
               "usage: pty_bench [--sizes 1M,100M,1G] [--dir DIR] [--quire PATH] [--less PATH]\n"
               "                 [--keys N] [--pgups N] [--reps N] [--runs N] [--less-runs N]\n"
               "                 [--quiet-ms MS] [--timeout S]\n"
               "                 [--seed N] [--no-less] [--utf8] [--keep] [--markdown] [--verbose]\n"
               "                 [--many-lines [--empty-lines N]] [--text-files cyrillic,ascii] [--no-chapters]\n"
               "                 [--settle MS] [--text-shape lines|paragraphs|one-line] [--resizes N]\n"
               "                 [--less-timeout S]\n"
               "Generates a book per size under DIR (default /tmp/quire-bench), runs the reader\n"
               "and less on 80x25 pseudo-terminals and prints the figures with their targets.\n"
               "The generated books are deleted at the end unless --keep is given.\n"
               "--many-lines adds a chapter of N (2,200,000,000) empty lines between numbered ones.\n"
               "--utf8 writes UTF-8 chapters with accented letters and reads them with --encoding auto.\n"
               "--text-files opens text files of those scripts' paragraphs alone, as quire FILE, for each size;\n"
               "--no-chapters leaves out the books' chapters; --settle MS waits that long after a text\n"
               "file's first page, for a reader that plays its opening cue there and drops keys meanwhile.\n"
               "--text-shape paragraphs writes the text files as paragraphs of 200 to 1,500 characters on\n"
               "one line each, one-line as a single line: their rows wrap, the search types the script's\n"
               "rare word in capitals, and the terminal is resized at the middle --resizes times.\n");
  std::exit(code);
}

// The machine's load when the run starts and ends: figures taken beside
// other busy processes are noisy.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return (line.empty() ? std::string("unknown") : line) + "\n";
}

void OnSignal(int sig) {
  KillAllSessions();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

Options Parse(int argc, char** argv) {
  Options o;
  std::string sizes = "1M,100M";
  std::string texts;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(2);
      return argv[++i];
    };
    if (a == "--sizes") sizes = value();
    else if (a == "--dir") o.dir = value();
    else if (a == "--quire") o.quire = value();
    else if (a == "--less") o.less = value();
    else if (a == "--keys") o.keys = std::max(1, std::atoi(value().c_str()));
    else if (a == "--pgups") o.pgups = std::max(1, std::atoi(value().c_str()));
    else if (a == "--reps") o.reps = std::max(1, std::atoi(value().c_str()));
    else if (a == "--runs") o.runs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--less-runs") o.less_runs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--quiet-ms") o.quiet_ms = std::max(1.0, std::atof(value().c_str()));
    else if (a == "--timeout") o.long_ms = std::max(1.0, std::atof(value().c_str())) * 1000;
    else if (a == "--less-timeout") o.less_ms = std::max(1.0, std::atof(value().c_str())) * 1000;
    else if (a == "--seed") o.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--no-less") o.run_less = false;
    else if (a == "--utf8") o.utf8 = true;
    else if (a == "--text-files") texts = value();
    else if (a == "--no-chapters") o.chapters = false;
    else if (a == "--text-shape") {
      if (!ParseTextShape(value(), &o.text_shape)) Usage(2);
    } else if (a == "--resizes") o.resizes = std::max(1, std::atoi(value().c_str()));
    else if (a == "--settle") o.settle_ms = std::max(0.0, std::atof(value().c_str()));
    else if (a == "--many-lines") o.many_lines = true;
    else if (a == "--empty-lines") o.empty_lines = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--keep") o.keep = true;
    else if (a == "--markdown") o.markdown = true;
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--help" || a == "-h") Usage(0);
    else Usage(2);
  }
  std::stringstream list(sizes);
  std::string item;
  while (std::getline(list, item, ',')) {
    const uint64_t size = ParseSize(item);
    if (size == 0) {
      std::fprintf(stderr, "pty_bench: cannot read the size %s\n", item.c_str());
      std::exit(2);
    }
    o.sizes.push_back(size);
  }
  if (o.sizes.empty()) Usage(2);
  std::stringstream scripts(texts);
  while (std::getline(scripts, item, ',')) {
    Script script;
    if (!ParseScript(item, &script)) Usage(2);
    o.text_files.push_back(script);
  }
  return o;
}

// Every session on one chapter, then its table. `top` holds the run's own
// options (what to keep); `o` those for this chapter.
void BenchChapter(const Options& o, const std::string& dir, const ChapterInfo& info, const std::string& label,
                  const Options& top, Tally& tally) {
  const std::string file = dir + "/" + o.file_name;
  std::vector<Figures> qs, offs, ls;
  // Warm the page cache, then the reference commands.
  TimeCommand({"cat", file}, true, nullptr, o.long_ms);
  std::fprintf(stderr, "   references\n");
  Figures ref_problems;
  const References refs = MeasureReferences(o, file, info, ref_problems);
  qs.push_back(ref_problems);
  for (int run = 1; run <= o.runs; ++run) {
    std::fprintf(stderr, "   quire run %d: paging (default settings, then sound off), End and PgUp, search\n", run);
    qs.emplace_back();
    offs.emplace_back();
    QuireRun(o, dir, info, qs.back()).Paging();
    QuireRun(o, dir, info, offs.back(), Settings::SoundOff).Paging();
    QuireRun(o, dir, info, qs.back()).EndAndBack();
    QuireRun(o, dir, info, qs.back()).Search();
  }
  for (int run = 1; o.run_less && run <= o.less_runs; ++run) {
    std::fprintf(stderr, "   less run %d: paging, End and PgUp, search\n", run);
    ls.emplace_back();
    LessRun(o, file, info, ls.back()).Paging();
    LessRun(o, file, info, ls.back()).EndAndBack();
    LessRun(o, file, info, ls.back()).Search();
  }
  const Figures q = Combine(qs);
  const Figures off = Combine(offs);
  const Figures l = Combine(ls);
  std::printf("\n== %s chapter: %llu bytes, %llu lines, \"%s\" on line %llu; reader with %s unless marked\n",
              label.c_str(), static_cast<unsigned long long>(info.bytes), static_cast<unsigned long long>(info.lines),
              o.word.c_str(), static_cast<unsigned long long>(info.rare_line), Label(Settings::Default));
  const std::vector<Row> rows = MakeRows(q, off, l, refs, o.text_road);
  PrintRows(rows, o.markdown);
  for (const Row& r : rows) {
    tally.missed += r.verdict == "MISSED";
    tally.unmeasured += r.verdict == "n/a";
  }
  tally.problems += static_cast<int>(q.problems.size() + off.problems.size() + l.problems.size());
  for (const Figures* f : {&q, &off, &l}) {
    for (const std::string& p : f->problems) std::printf("  problem: %s\n", p.c_str());
  }
  std::fflush(stdout);
  if (!top.keep) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}

// The text-file road: `quire FILE` on a text file of a script's paragraphs.
void BenchTextFile(const Options& o, uint64_t size, Script script, Tally& tally) {
  const std::string name(ScriptName(script));
  const std::string dir = o.dir + "/text-" + name + "-" + SizeLabel(size).erase(SizeLabel(size).find(' '), 1);
  ChapterInfo info;
  std::string error;
  std::fprintf(stderr, "== %s %s text file: preparing %s\n", SizeLabel(size).c_str(), name.c_str(), dir.c_str());
  if (!EnsureTextFile(dir, script, size, &info, &error)) {
    std::fprintf(stderr, "pty_bench: %s\n", error.c_str());
    ++tally.problems;
    return;
  }
  Options text = o;
  text.text_road = true;
  text.file_name = TextFileName;
  // The search box takes no character beyond ASCII yet: the ASCII rare
  // word at the end of the script's rare line is what is looked for.
  text.word = RareWord;
  text.typed = RareWord;
  BenchChapter(text, dir, info, SizeLabel(size) + " " + name + " text file, quire FILE", o, tally);
}

int Main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, OnSignal);
  std::atexit(KillAllSessions);
  if (::access(o.quire.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "pty_bench: no reader at %s (build it, or give --quire PATH)\n", o.quire.c_str());
    return 1;
  }
  std::printf("pty_bench: load average %s", LoadAverage().c_str());
  std::printf(
      "pty_bench: reader %s, %u cores, warm page cache, %d PgDn/Down keys, %d PgUp after End;\n"
      "median of %d reader runs, %d less run(s), %d runs of each reference command\n",
      o.quire.c_str(), std::thread::hardware_concurrency(), o.keys, o.pgups, o.runs, o.less_runs, o.reps);
  std::error_code made;
  std::filesystem::create_directories(Home(o), made);
  Tally tally;
  for (const uint64_t size : o.chapters ? o.sizes : std::vector<uint64_t>{}) {
    const std::string dir = o.dir + "/" + (o.utf8 ? "utf8-" : "") + SizeLabel(size).erase(SizeLabel(size).find(' '), 1);
    ChapterInfo info;
    std::string error;
    bool reused = false;
    std::fprintf(stderr, "== %s: preparing %s\n", SizeLabel(size).c_str(), dir.c_str());
    if (!EnsureBook(dir, size, o.seed, &info, &error, &reused, o.utf8)) {
      std::fprintf(stderr, "pty_bench: %s\n", error.c_str());
      return 1;
    }
    BenchChapter(o, dir, info, SizeLabel(size) + (o.utf8 ? " UTF-8" : "") + (reused ? " (reused)" : ""), o, tally);
  }
  for (const uint64_t size : o.sizes) {
    for (const Script script : o.text_files) {
      if (o.text_shape == TextShape::Lines) {
        BenchTextFile(o, size, script, tally);
      } else {
        BenchFittedText(o, size, script, tally);
      }
    }
  }
  if (o.many_lines) {
    const std::string dir = o.dir + "/many-lines";
    ChapterInfo info;
    std::string error;
    std::fprintf(stderr, "== %llu lines: writing %s\n", static_cast<unsigned long long>(o.empty_lines + 3002),
                 dir.c_str());
    if (!GenerateManyLinesBook(dir, o.empty_lines, &info, &error)) {
      std::fprintf(stderr, "pty_bench: %s\n", error.c_str());
      return 1;
    }
    // less shows a bare CR as ^M within one endless line: no side by side
    // here. The PgUps stay within the 3,000 numbered lines.
    Options many = o;
    many.run_less = false;
    many.pgups = 60;
    BenchChapter(many, dir, info, std::to_string(info.lines) + " lines", o, tally);
  }
  if (!o.keep) {
    std::error_code ec;
    std::filesystem::remove_all(Home(o), ec);
    std::filesystem::remove(o.dir, ec);  // only when empty
  }
  std::printf("\npty_bench: load average %s", LoadAverage().c_str());
  std::printf("%d target%s missed, %d not measured, %d problem%s\n", tally.missed, tally.missed == 1 ? "" : "s",
              tally.unmeasured, tally.problems, tally.problems == 1 ? "" : "s");
  return tally.problems > 0 ? 1 : 0;
}

}  // namespace
}  // namespace quire::bench

int main(int argc, char** argv) { return quire::bench::Main(argc, argv); }
