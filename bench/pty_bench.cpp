// pty_bench: the whole-process benchmark. Runs the reader and GNU less on
// generated chapters, each on its own 80 x 25 pseudo-terminal, with warm
// page cache, and prints the figures side by side with the ratios against
// the performance targets.
//
//   pty_bench --sizes 1M,100M,1G [--dir /tmp/quire-bench] [--quire PATH]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "book_gen.h"
#include "pty_session.h"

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
  int keys = 200;          // PgDn and Down presses measured
  int pgups = 30;          // PgUp presses after End
  int reps = 5;            // runs of each reference command
  int runs = 3;            // sessions of each kind for the reader
  int less_runs = 1;       // and for less (its search of 1 GB takes a while)
  double quiet_ms = 15;    // output quiet this long ends a key's bytes
  double short_ms = 10000;  // timeout of a wait that should be quick
  double long_ms = 900000;  // timeout of End, search and start on big files
  bool run_less = true;
  bool keep = false;       // keep the generated books
  bool markdown = false;
  bool verbose = false;
};

// One figure: absent (NaN) when not measured or the run failed.
const double None = std::numeric_limits<double>::quiet_NaN();
bool Has(double v) { return !std::isnan(v); }

struct Figures {
  double first_screen_ms = None;  // quire: menu after start; less: first page
  double first_page_ms = None;    // quire: first page after Enter
  double end_ms = None;
  double search_ms = None;
  double pgup_max_ms = None;
  double pgup_median_ms = None;
  double bytes_per_pgdn = None;
  double bytes_per_down = None;
  double pgdn_median_ms = None;   // key to the page complete on screen
  double pgdn_last_byte_ms = None;  // key to the last byte of its output
  double down_median_ms = None;
  double peak_rss_kb = None;
  double rss_anon_kb = None;  // at the end of the session with the peak
  double rss_file_kb = None;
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
    }
  }
};

struct References {
  double wc_ms = None, grep_ms = None, cat_ms = None;
  double quire_version_ms = None, less_version_ms = None;  // start-up alone
};

double Median(std::vector<double> v) {
  if (v.empty()) return None;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Many sessions into one: the median of each figure, the highest of the
// slowest PgUp and of the peak memory; every problem kept.
Figures Combine(const std::vector<Figures>& runs) {
  Figures out;
  double Figures::*median_fields[] = {&Figures::first_screen_ms, &Figures::first_page_ms, &Figures::end_ms,
                                      &Figures::search_ms, &Figures::pgup_median_ms, &Figures::bytes_per_pgdn,
                                      &Figures::bytes_per_down, &Figures::pgdn_median_ms,
                                      &Figures::pgdn_last_byte_ms, &Figures::down_median_ms};
  for (double Figures::*field : median_fields) {
    std::vector<double> v;
    for (const Figures& f : runs) {
      if (Has(f.*field)) v.push_back(f.*field);
    }
    out.*field = Median(v);
  }
  for (const Figures& f : runs) {
    if (Has(f.pgup_max_ms) && (!Has(out.pgup_max_ms) || f.pgup_max_ms > out.pgup_max_ms)) {
      out.pgup_max_ms = f.pgup_max_ms;
    }
    if (Has(f.peak_rss_kb) && (!Has(out.peak_rss_kb) || f.peak_rss_kb > out.peak_rss_kb)) {
      out.peak_rss_kb = f.peak_rss_kb;
      out.rss_anon_kb = f.rss_anon_kb;
      out.rss_file_kb = f.rss_file_kb;
    }
    out.problems.insert(out.problems.end(), f.problems.begin(), f.problems.end());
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

std::vector<std::string> BaseEnvironment() {
  std::vector<std::string> env;
  const char* path = std::getenv("PATH");
  const char* home = std::getenv("HOME");
  env.push_back(std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"));
  env.push_back(std::string("HOME=") + (home ? home : "/tmp"));
  env.push_back("TERM=xterm-256color");
  env.push_back("LANG=C.UTF-8");
  env.push_back("LC_ALL=C.UTF-8");
  env.push_back("QUIRE_SOUND=off");
  env.push_back("QUIRE_MOUSE=off");
  env.push_back("LESSHISTFILE=-");
  return env;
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
  QuireRun(const Options& o, const std::string& book, const ChapterInfo& info, Figures& f)
      : o_(o), book_(book), info_(info), f_(f), s_(Columns, Rows) {}

  // Start, menu, Enter, first page. False when any of it failed.
  bool OpenChapter(bool measure) {
    std::string error;
    const std::string binary = std::filesystem::absolute(o_.quire).string();
    if (!s_.Start({binary, book_}, BaseEnvironment(), "", &error)) return Fail("start: " + error);
    Clock::time_point t;
    const std::string title = ChapterTitle;
    if (!s_.WaitFor([&](const VtScreen& v) { return v.AnyRowContains(title) && v.AnyRowContains("QUIT"); },
                    o_.short_ms, &t)) {
      return Fail("menu: " + s_.failure());
    }
    if (measure) f_.first_screen_ms = MsBetween(s_.started(), t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    const Clock::time_point enter = s_.Send("\r");
    if (!s_.WaitFor([](const VtScreen& v) { return ShowsLines(v, 1); }, o_.long_ms, &t)) {
      return Fail("first page: " + s_.failure());
    }
    if (measure) f_.first_page_ms = MsBetween(enter, t);
    // The rest of the window loads behind the first page.
    if (!s_.WaitFor([](const VtScreen& v) { return v.RowContains(25, KeyHelp) && ShowsLines(v, 1); },
                    o_.long_ms, &t)) {
      return Fail("key help after the first load: " + s_.failure());
    }
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    return true;
  }

  void Paging() {
    if (!OpenChapter(true)) return;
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
    long long top = ConsecutivePage(s_.screen());
    std::vector<double> ms;
    for (int k = 0; k < o_.pgups && top > 1; ++k) {
      const long long was = top;
      const Clock::time_point key = s_.Send(KeyPgUp());
      if (!s_.WaitFor(
              [&](const VtScreen& v) {
                const long long now = ConsecutivePage(v);
                return v.RowContains(25, KeyHelp) && now > 0 && now < was;
              },
              o_.short_ms * 10, &t)) {
        Fail("PgUp " + std::to_string(k + 1) + " after End: " + s_.failure());
        return;
      }
      s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
      top = ConsecutivePage(s_.screen());
      if (top < was - 23) Problem("PgUp after End went back more than 23 lines");
      ms.push_back(MsBetween(key, t));
      if (o_.verbose) std::fprintf(stderr, "     quire PgUp %2d: %.3f ms, top line %lld\n", k + 1, ms.back(), top);
    }
    if (!ms.empty()) {
      f_.pgup_max_ms = *std::max_element(ms.begin(), ms.end());
      f_.pgup_median_ms = Median(ms);
    }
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
    s_.Send(RareWord);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, Clock::now());
    const Clock::time_point sent = s_.Send("\r");
    const long long hit = static_cast<long long>(info_.rare_line);
    if (!s_.WaitFor(
            [&](const VtScreen& v) {
              if (!v.RowContains(25, HitPrompt)) return false;
              for (int r = 1; r <= 24; ++r) {
                if (v.RowContains(r, RareWord) && RowNumber(v, r) == hit) return true;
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

  // Esc to the menu, Esc to end the program; the peak memory just before.
  void Leave() {
    f_.Memory(s_);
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
  PtySession s_;
};

// ---------------------------------------------------------------- less

class LessRun {
 public:
  LessRun(const Options& o, const std::string& file, const ChapterInfo& info, Figures& f)
      : o_(o), file_(file), info_(info), f_(f), s_(Columns, Rows) {}

  bool Open(bool measure) {
    std::string error;
    if (!s_.Start({o_.less, "-R", file_}, BaseEnvironment(), "", &error)) return Fail("start: " + error);
    Clock::time_point t;
    if (!s_.WaitFor([](const VtScreen& v) { return ShowsLines(v, 1); }, o_.long_ms, &t)) {
      return Fail("first screen: " + s_.failure());
    }
    if (measure) f_.first_screen_ms = MsBetween(s_.started(), t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    return true;
  }

  void Paging() {
    if (!Open(true)) return;
    const std::string failure = MeasurePaging(s_, o_, info_, 24, f_, [](const VtScreen& v, long long want) {
      return ShowsLines(v, want);
    });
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
    if (!s_.WaitFor([&](const VtScreen& v) { return v.RowContains(25, "(END)") && RowNumber(v, 24) == last; },
                    o_.long_ms, &t)) {
      Fail("End: " + s_.failure());
      return;
    }
    f_.end_ms = MsBetween(sent, t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
    long long top = ConsecutivePage(s_.screen());
    std::vector<double> ms;
    for (int k = 0; k < o_.pgups && top > 1; ++k) {
      const long long was = top;
      const Clock::time_point key = s_.Send(KeyPgUp());
      if (!s_.WaitFor(
              [&](const VtScreen& v) {
                const long long now = ConsecutivePage(v);
                return now > 0 && now < was;
              },
              o_.short_ms * 10, &t)) {
        Fail("PgUp " + std::to_string(k + 1) + " after End: " + s_.failure());
        return;
      }
      s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
      top = ConsecutivePage(s_.screen());
      ms.push_back(MsBetween(key, t));
      if (o_.verbose) std::fprintf(stderr, "     less PgUp %2d: %.3f ms, top line %lld\n", k + 1, ms.back(), top);
    }
    if (!ms.empty()) {
      f_.pgup_max_ms = *std::max_element(ms.begin(), ms.end());
      f_.pgup_median_ms = Median(ms);
    }
    Leave();
  }

  void Search() {
    if (!Open(false)) return;
    s_.Send(std::string("/") + RareWord);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, Clock::now());
    const Clock::time_point sent = s_.Send("\r");
    const long long hit = static_cast<long long>(info_.rare_line);
    Clock::time_point t;
    if (!s_.WaitFor(
            [&](const VtScreen& v) {
              for (int r = 1; r <= 24; ++r) {
                if (v.RowContains(r, RareWord) && RowNumber(v, r) == hit) return true;
              }
              return false;
            },
            o_.long_ms, &t)) {
      Fail("search hit: " + s_.failure());
      return;
    }
    f_.search_ms = MsBetween(sent, t);
    s_.WaitQuiet(o_.quiet_ms, o_.short_ms, t);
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

  const Options& o_;
  std::string file_;
  const ChapterInfo& info_;
  Figures& f_;
  PtySession s_;
};

// ---------------------------------------------------------------- references

// Runs a command with stdin from /dev/null and stdout to a pipe (or to
// /dev/null); returns the wall time in ms and what it printed.
double TimeCommand(const std::vector<std::string>& argv, bool to_null, std::string* output,
                   double timeout_ms) {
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

References MeasureReferences(const Options& o, const std::string& file, const ChapterInfo& info,
                             Figures& problems) {
  References r;
  std::vector<double> wc, grep, cat;
  for (int i = 0; i < o.reps; ++i) {
    std::string out;
    double ms = TimeCommand({"wc", "-l", file}, false, &out, o.long_ms);
    if (Has(ms)) wc.push_back(ms);
    if (i == 0 && std::strtoull(out.c_str(), nullptr, 10) != info.lines) {
      problems.Problem("wc -l counts " + out.substr(0, out.find(' ')) + " lines, the generator wrote " +
                       std::to_string(info.lines));
    }
    ms = TimeCommand({"grep", "-ci", RareWord, file}, false, &out, o.long_ms);
    if (Has(ms)) grep.push_back(ms);
    if (i == 0 && std::strtoull(out.c_str(), nullptr, 10) != 1) {
      problems.Problem("grep -ci finds " + out + " lines with the rare word, not 1");
    }
    ms = TimeCommand({"cat", file}, true, nullptr, o.long_ms);
    if (Has(ms)) cat.push_back(ms);
  }
  r.wc_ms = Median(wc);
  r.grep_ms = Median(grep);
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

std::vector<Row> MakeRows(const Figures& q, const Figures& l, const References& r, uint64_t size) {
  // The End target is set for the 1 GB chapter; smaller ones show the ratio.
  const bool end_target = size >= 1000000000ull;
  std::vector<Row> rows;
  auto absolute = [&](const std::string& name, double qv, double lv, double limit, const std::string& target,
                      std::string (*fmt)(double)) {
    rows.push_back({name, fmt(qv), fmt(lv), "-", Has(qv) ? Ratio(qv, limit) + " of target" : "-", target,
                    Verdict(Has(qv), Has(qv) && qv <= limit)});
  };
  absolute("chapter menu after start (less: first screen)", q.first_screen_ms, l.first_screen_ms, 10,
           "<= 10 ms", Ms);
  absolute("first page after Enter", q.first_page_ms, None, 5, "<= 5 ms", Ms);
  rows.push_back({"End until the last page shows", Ms(q.end_ms), Ms(l.end_ms), "wc -l " + Ms(r.wc_ms),
                  Ratio(q.end_ms, r.wc_ms), end_target ? "<= 1.2x wc -l" : "(1 GB: 1.2x wc -l)",
                  end_target ? Verdict(Has(q.end_ms) && Has(r.wc_ms), Has(q.end_ms) && q.end_ms <= 1.2 * r.wc_ms)
                             : "-"});
  rows.push_back({"search until the hit screen shows", Ms(q.search_ms), Ms(l.search_ms),
                  "grep -ci " + Ms(r.grep_ms), Ratio(q.search_ms, r.grep_ms), "<= 1.2x grep -ci",
                  Verdict(Has(q.search_ms) && Has(r.grep_ms), Has(q.search_ms) && q.search_ms <= 1.2 * r.grep_ms)});
  absolute("PgUp after End, slowest (window boundary)", q.pgup_max_ms, l.pgup_max_ms, 10, "<= 10 ms", Ms);
  rows.push_back({"PgUp after End, median", Ms(q.pgup_median_ms), Ms(l.pgup_median_ms), "-", "-", "-", "-"});
  rows.push_back({"bytes to the terminal per PgDn", Bytes(q.bytes_per_pgdn), Bytes(l.bytes_per_pgdn), "-",
                  Ratio(q.bytes_per_pgdn, l.bytes_per_pgdn) + " of less", "<= less",
                  Verdict(Has(q.bytes_per_pgdn) && Has(l.bytes_per_pgdn),
                          Has(q.bytes_per_pgdn) && q.bytes_per_pgdn <= l.bytes_per_pgdn)});
  rows.push_back({"bytes to the terminal per Down", Bytes(q.bytes_per_down), Bytes(l.bytes_per_down), "-",
                  Ratio(q.bytes_per_down, l.bytes_per_down) + " of less", "<= less",
                  Verdict(Has(q.bytes_per_down) && Has(l.bytes_per_down),
                          Has(q.bytes_per_down) && q.bytes_per_down <= l.bytes_per_down)});
  absolute("PgDn to page complete, median", q.pgdn_median_ms, l.pgdn_median_ms, 2, "<= 2 ms", Ms);
  rows.push_back({"PgDn to its last byte, median", Ms(q.pgdn_last_byte_ms), Ms(l.pgdn_last_byte_ms), "-", "-",
                  "-", "-"});
  rows.push_back({"Down to page complete, median", Ms(q.down_median_ms), Ms(l.down_median_ms), "-", "-", "-",
                  "-"});
  rows.push_back({"peak RSS (VmHWM)", Mb(q.peak_rss_kb), Mb(l.peak_rss_kb), "-",
                  Has(q.peak_rss_kb) ? Ratio(q.peak_rss_kb, 8 * 1024) + " of target" : "-", "<= 8 MB",
                  Verdict(Has(q.peak_rss_kb), Has(q.peak_rss_kb) && q.peak_rss_kb <= 8 * 1024)});
  {
    char anon[64] = "-", less_anon[64] = "-";
    if (Has(q.rss_anon_kb)) std::snprintf(anon, sizeof anon, "%.1f+%.1f", q.rss_anon_kb / 1024, q.rss_file_kb / 1024);
    if (Has(l.rss_anon_kb)) {
      std::snprintf(less_anon, sizeof less_anon, "%.1f+%.1f", l.rss_anon_kb / 1024, l.rss_file_kb / 1024);
    }
    rows.push_back({"  of which at exit: anon+file MB", anon, less_anon, "-", "-", "-", "-"});
  }
  rows.push_back({"start and exit alone (--version)", Ms(r.quire_version_ms), Ms(r.less_version_ms), "-", "-", "-",
                  "-"});
  rows.push_back({"cat > /dev/null (reference)", "-", "-", Ms(r.cat_ms), "-", "-", "-"});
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
  std::printf("%-46s %11s %11s %19s %18s %16s %s\n", head[0], head[1], head[2], head[3], head[4], head[5],
              head[6]);
  for (const Row& r : rows) {
    std::printf("%-46s %11s %11s %19s %18s %16s %s\n", r.figure.c_str(), r.quire.c_str(), r.less.c_str(),
                r.reference.c_str(), r.ratio.c_str(), r.target.c_str(), r.verdict.c_str());
  }
}

// ---------------------------------------------------------------- main

[[noreturn]] void Usage(int code) {
  std::fprintf(code ? stderr : stdout,
               "usage: pty_bench [--sizes 1M,100M,1G] [--dir DIR] [--quire PATH] [--less PATH]\n"
               "                 [--keys N] [--pgups N] [--reps N] [--runs N] [--less-runs N]\n"
               "                 [--quiet-ms MS] [--timeout S]\n"
               "                 [--seed N] [--no-less] [--keep] [--markdown] [--verbose]\n"
               "Generates a book per size under DIR (default /tmp/quire-bench), runs the reader\n"
               "and less on 80x25 pseudo-terminals and prints the figures with their targets.\n"
               "The generated books are deleted at the end unless --keep is given.\n");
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
    else if (a == "--seed") o.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--no-less") o.run_less = false;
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
  return o;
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
  std::printf("pty_bench: reader %s, %u cores, warm page cache, %d PgDn/Down keys, %d PgUp after End;\n"
              "median of %d reader runs, %d less run(s), %d runs of each reference command\n",
              o.quire.c_str(), std::thread::hardware_concurrency(), o.keys, o.pgups, o.runs, o.less_runs, o.reps);
  int missed = 0, unmeasured = 0, problems = 0;
  for (const uint64_t size : o.sizes) {
    const std::string dir = o.dir + "/" + SizeLabel(size).erase(SizeLabel(size).find(' '), 1);
    ChapterInfo info;
    std::string error;
    bool reused = false;
    std::fprintf(stderr, "== %s: preparing %s\n", SizeLabel(size).c_str(), dir.c_str());
    if (!EnsureBook(dir, size, o.seed, &info, &error, &reused)) {
      std::fprintf(stderr, "pty_bench: %s\n", error.c_str());
      return 1;
    }
    const std::string file = dir + "/" + ChapterName;
    std::vector<Figures> qs, ls;
    // Warm the page cache, then the reference commands.
    TimeCommand({"cat", file}, true, nullptr, o.long_ms);
    std::fprintf(stderr, "   references\n");
    Figures ref_problems;
    const References refs = MeasureReferences(o, file, info, ref_problems);
    qs.push_back(ref_problems);
    for (int run = 1; run <= o.runs; ++run) {
      std::fprintf(stderr, "   quire run %d: paging, End and PgUp, search\n", run);
      qs.emplace_back();
      QuireRun(o, dir, info, qs.back()).Paging();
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
    const Figures l = Combine(ls);
    std::printf("\n== %s chapter: %llu bytes, %llu lines, \"%s\" on line %llu%s\n", SizeLabel(size).c_str(),
                static_cast<unsigned long long>(info.bytes), static_cast<unsigned long long>(info.lines), RareWord,
                static_cast<unsigned long long>(info.rare_line), reused ? " (reused)" : "");
    const std::vector<Row> rows = MakeRows(q, l, refs, size);
    PrintRows(rows, o.markdown);
    for (const Row& r : rows) {
      missed += r.verdict == "MISSED";
      unmeasured += r.verdict == "n/a";
    }
    problems += static_cast<int>(q.problems.size() + l.problems.size());
    for (const std::string& p : q.problems) std::printf("  problem: %s\n", p.c_str());
    for (const std::string& p : l.problems) std::printf("  problem: %s\n", p.c_str());
    std::fflush(stdout);
    if (!o.keep) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  if (!o.keep) {
    std::error_code ec;
    std::filesystem::remove(o.dir, ec);  // only when empty
  }
  std::printf("\npty_bench: load average %s", LoadAverage().c_str());
  std::printf("%d target%s missed, %d not measured, %d problem%s\n", missed, missed == 1 ? "" : "s", unmeasured,
              problems, problems == 1 ? "" : "s");
  return problems > 0 ? 1 : 0;
}

}  // namespace
}  // namespace quire::bench

int main(int argc, char** argv) { return quire::bench::Main(argc, argv); }
