// zip_bench: a chapter read from a ZIP archive against the same chapter as a
// plain file, and against `unzip -p ARCHIVE MEMBER | wc -l`, in one run.
// The reader's own window code (End, slides back) runs on a headless
// console over the archive's member, each case in a fresh process of its
// own so that its peak memory is its own.
//
//   zip_bench [--size 100M] [--dir /tmp/quire-zip-bench] [--runs 3] [--keep]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book/zip_book.h"
#include "book_gen.h"
#include "console/backend.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "support/headless_backend.h"
#include "text/text_file.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"
#include "viewer/walks.h"

namespace qb = quire::bench;
using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return 0;
}

// An archive holding the generated book at its root, its members stored or
// deflated (at libzip's default level).
bool MakeArchive(const std::string& book, const std::string& archive, bool deflate) {
  std::filesystem::remove(archive);
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (!zip) return false;
  bool ok = true;
  for (const char* name : {"BOOK.CFG", qb::ChapterName}) {
    zip_source_t* source = zip_source_file(zip, (book + "/" + name).c_str(), 0, -1);
    const zip_int64_t index = source ? zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      zip_source_free(source);
      ok = false;
      break;
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  if (!ok) {
    zip_discard(zip);
    return false;
  }
  return zip_close(zip) == 0;
}

// Wall time of a shell command line, in ms; its output goes to `out`.
double TimeShell(const std::string& command, std::string* out) {
  const Clock::time_point start = Clock::now();
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return NAN;
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
  const int status = ::pclose(p);
  const double ms = MsSince(start);
  if (out) *out = text;
  return status == 0 ? ms : NAN;
}

// Leaves the file's bytes in the page cache as reading it from disk does.
// Pages cached as a file is written are as small as its writes were (libzip
// writes an archive a few KiB at a time, the chapter is written in large
// blocks), and a file of small pages is copied out at half the speed: the
// cases would differ by how their files were written, which is no part of
// the reader.
bool CacheAsReadFromDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return dropped && !std::isnan(TimeShell("cat '" + path + "' >/dev/null", nullptr));
}

// ------------------------------------------------------------ one case

// The figures of one case, as the child prints them.
struct CaseFigures {
  double end_ms = NAN;
  double back_p99_ms = NAN;
  double back_max_ms = NAN;
  double back_median_ms = NAN;
  long peak_kb = 0;
  long long last_line = 0;
  size_t slides = 0;
};

// The child: opens the chapter (a plain file, or a member of `archive`),
// loads it, walks to its end (End), then slides back 300 lines at a time
// from the end and from 10, 30, 50 and 70 % of the way: each slide is what
// a PgUp at a window's first page costs. Prints its figures on one line.
int RunCase(const std::string& path, const std::string& archive, long long lines) {
  quire::HeadlessBackend backend;
  quire::ActiveBackend = &backend;
  quire::ActiveSpeaker = nullptr;
  quire::ConsoleReset();
  quire::ToolkitInit();
  quire::SoundOn = false;
  std::unique_ptr<quire::ZipBook> book;
  if (archive.empty()) {
    if (!quire::ChapterFile.Open(path)) return 2;
  } else {
    std::string error;
    book = quire::ZipBook::Open(archive, &error);
    if (!book || !book->OpenText(qb::ChapterName, quire::ChapterFile)) {
      std::fprintf(stderr, "zip_bench: %s: %s\n", archive.c_str(), error.empty() ? "no such member" : error.c_str());
      return 2;
    }
  }
  quire::ReserveLineBuffer();
  quire::ShowWhileLoading = 1;
  auto bottom_file_line = [] { return quire::BufferEndLine - quire::WindowSlots + quire::BottomLine; };

  CaseFigures f;
  quire::LoadFromStart();
  quire::BottomLine = quire::PageLines;
  const Clock::time_point start = Clock::now();
  quire::EndWalk();
  f.end_ms = MsSince(start);
  f.last_line = bottom_file_line();

  std::vector<double> back;
  auto slides_back = [&](int count) {
    for (int k = 0; k < count && quire::HasEarlierText; ++k) {
      quire::BottomLine = quire::PageLines;
      const Clock::time_point t = Clock::now();
      quire::PageBack();
      back.push_back(MsSince(t));
    }
  };
  slides_back(60);
  for (const int percent : {10, 30, 50, 70}) {
    const long long target = lines / 100 * percent;
    quire::LoadFromStart();
    quire::BottomLine = quire::PageLines;
    quire::WalkForward(nullptr, [&] { return bottom_file_line() >= target || quire::BottomLine >= quire::LastLine; });
    slides_back(30);
  }
  f.back_p99_ms = Percentile(back, 99);
  f.back_max_ms = back.empty() ? NAN : *std::max_element(back.begin(), back.end());
  f.back_median_ms = Median(back);
  f.slides = back.size();
  f.peak_kb = StatusKb("VmHWM:");
  std::printf("%.3f %.3f %.3f %.3f %ld %lld %zu\n", f.end_ms, f.back_p99_ms, f.back_max_ms, f.back_median_ms, f.peak_kb,
              f.last_line, f.slides);
  quire::ChapterFile.Close();
  quire::ReleaseLineBuffer();
  return 0;
}

// Runs one case in a fresh process of this program.
bool MeasureCase(const char* self, const std::string& path, const std::string& archive, long long lines,
                 CaseFigures* f) {
  std::string command = std::string("'") + self + "' --child '" + path + "' '" + archive + "' " + std::to_string(lines);
  std::string out;
  if (std::isnan(TimeShell(command, &out))) return false;
  return std::sscanf(out.c_str(), "%lf %lf %lf %lf %ld %lld %zu", &f->end_ms, &f->back_p99_ms, &f->back_max_ms,
                     &f->back_median_ms, &f->peak_kb, &f->last_line, &f->slides) == 7;
}

// ------------------------------------------------------------ report

std::string Ms(double v) {
  char b[32];
  if (std::isnan(v)) return "-";
  std::snprintf(b, sizeof b, v >= 10 ? "%.1f ms" : "%.2f ms", v);
  return b;
}

std::string Ratio(double a, double b) {
  char buf[32];
  if (std::isnan(a) || std::isnan(b) || b <= 0) return "-";
  std::snprintf(buf, sizeof buf, "%.2fx", a / b);
  return buf;
}

const char* Verdict(bool measured, bool ok) { return !measured ? "n/a" : ok ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--child") return RunCase(argv[2], argv[3], std::atoll(argv[4]));
  uint64_t size = qb::ParseSize("100M");
  std::string dir = "/tmp/quire-zip-bench";
  int runs = 3;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) size = qb::ParseSize(argv[++i]);
    else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep") keep = true;
    else {
      std::fprintf(stderr, "usage: zip_bench [--size 100M] [--dir DIR] [--runs N] [--keep]\n");
      return 2;
    }
  }
  const std::string book = dir + "/book";
  const std::string deflated = dir + "/deflated.zip";
  const std::string stored = dir + "/stored.zip";
  qb::ChapterInfo info;
  std::string error;
  if (!qb::EnsureBook(book, size, qb::DefaultSeed, &info, &error) || !MakeArchive(book, deflated, true) ||
      !MakeArchive(book, stored, false)) {
    std::fprintf(stderr, "zip_bench: cannot make the books under %s %s\n", dir.c_str(), error.c_str());
    return 1;
  }
  const std::string chapter = book + "/" + qb::ChapterName;
  std::string load;
  std::ifstream("/proc/loadavg") >> load;
  std::printf("zip_bench: %s chapter, %llu lines; deflated archive %llu bytes; load average %s; median of %d\n",
              qb::SizeLabel(size).c_str(), static_cast<unsigned long long>(info.lines),
              static_cast<unsigned long long>(std::filesystem::file_size(deflated)), load.c_str(), runs);
  for (const std::string& f : {chapter, deflated, stored}) {
    if (!CacheAsReadFromDisk(f)) {
      std::fprintf(stderr, "zip_bench: cannot read %s\n", f.c_str());
      return 1;
    }
  }

  struct Case {
    const char* name;
    std::string archive;
    std::vector<CaseFigures> runs;
  };
  std::vector<Case> cases = {{"plain file", "", {}}, {"stored member", stored, {}}, {"deflated member", deflated, {}}};
  std::vector<double> unzip_ms, unzip_stored_ms, cat_ms;
  for (int run = 0; run < runs; ++run) {
    for (Case& c : cases) {
      CaseFigures f;
      if (!MeasureCase(argv[0], chapter, c.archive, static_cast<long long>(info.lines), &f)) {
        std::fprintf(stderr, "zip_bench: the %s case failed\n", c.name);
        return 1;
      }
      if (f.last_line != static_cast<long long>(info.lines)) {
        std::fprintf(stderr, "zip_bench: %s: End stopped on line %lld of %llu\n", c.name, f.last_line,
                     static_cast<unsigned long long>(info.lines));
        return 1;
      }
      c.runs.push_back(f);
    }
    std::string out;
    unzip_ms.push_back(TimeShell("unzip -p '" + deflated + "' " + qb::ChapterName + " | wc -l", &out));
    if (std::strtoull(out.c_str(), nullptr, 10) != info.lines) {
      std::fprintf(stderr, "zip_bench: unzip | wc -l counts %s", out.c_str());
      return 1;
    }
    unzip_stored_ms.push_back(TimeShell("unzip -p '" + stored + "' " + qb::ChapterName + " | wc -l", nullptr));
    cat_ms.push_back(TimeShell("cat '" + chapter + "' >/dev/null", nullptr));
  }
  const double unzip = Median(unzip_ms), unzip_stored = Median(unzip_stored_ms), cat = Median(cat_ms);
  std::printf("| case | End | reference | ratio | slide back p99 / max / median (n) | peak RSS |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  for (const Case& c : cases) {
    std::vector<double> end, p99, max, median, peak;
    for (const CaseFigures& f : c.runs) {
      end.push_back(f.end_ms);
      p99.push_back(f.back_p99_ms);
      max.push_back(f.back_max_ms);
      median.push_back(f.back_median_ms);
      peak.push_back(static_cast<double>(f.peak_kb));
    }
    const bool is_deflated = c.archive == deflated;
    const bool is_stored = c.archive == stored;
    const double ref = is_deflated ? unzip : is_stored ? unzip_stored : cat;
    const char* ref_name = is_deflated || is_stored ? "unzip -p \\| wc -l" : "cat";
    std::printf("| %s | %s | %s %s | %s | %s / %s / %s (%zu) | %.1f MB |\n", c.name, Ms(Median(end)).c_str(), ref_name,
                Ms(ref).c_str(), Ratio(Median(end), ref).c_str(), Ms(Median(p99)).c_str(),
                Ms(*std::max_element(max.begin(), max.end())).c_str(), Ms(Median(median)).c_str(), c.runs[0].slides,
                *std::max_element(peak.begin(), peak.end()) / 1024);
  }
  // The targets: End on the deflated member within 1.5x unzip | wc -l, a
  // slide back within 20 ms, peak memory within 8 MB; the stored member
  // as fast as the file.
  const auto& d = cases[2].runs;
  std::vector<double> d_end, d_p99, d_peak, s_end, f_end;
  for (const CaseFigures& f : d) {
    d_end.push_back(f.end_ms);
    d_p99.push_back(f.back_p99_ms);
    d_peak.push_back(static_cast<double>(f.peak_kb));
  }
  for (const CaseFigures& f : cases[1].runs) s_end.push_back(f.end_ms);
  for (const CaseFigures& f : cases[0].runs) f_end.push_back(f.end_ms);
  const double peak = *std::max_element(d_peak.begin(), d_peak.end());
  std::printf("deflated End %s unzip -p | wc -l: %s (target <= 1.5x): %s\n", Ratio(Median(d_end), unzip).c_str(),
              Ms(Median(d_end)).c_str(), Verdict(true, Median(d_end) <= 1.5 * unzip));
  std::printf("deflated slide back p99 %s (target <= 20 ms): %s\n", Ms(Median(d_p99)).c_str(),
              Verdict(true, Median(d_p99) <= 20));
  std::printf("deflated peak RSS %.1f MB (target <= 8 MB): %s\n", peak / 1024, Verdict(true, peak <= 8 * 1024));
  std::printf("stored End %s the plain file's\n", Ratio(Median(s_end), Median(f_end)).c_str());
  std::string after;
  std::ifstream("/proc/loadavg") >> after;
  std::printf("zip_bench: load average at the end %s\n", after.c_str());
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}
