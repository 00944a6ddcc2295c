// epub_road_bench: the reader started on a generated EPUB book in a
// pseudo-terminal of 80 x 25, timed from its start to the chapter menu,
// from Enter to the first page of a chapter of about 1 MB, from a search
// for its last line to the hit, and from End to that chapter's last page,
// with the process's memory; side by side,
// the same chapter's lines as a UTF-8 text file opened alone.
//
//   epub_road_bench [--chapters 300] [--chapter-size 1M] [--others-size 200K]
//                   [--runs 11] [--dir DIR] [--keep] [--quire PATH]
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "epub/epub.h"
#include "epub_gen.h"
#include "pty_session.h"

namespace {

namespace qb = quire::bench;
using qb::Clock;

size_t ParseSize(const std::string& s) {
  char* end = nullptr;
  double value = std::strtod(s.c_str(), &end);
  if (*end == 'K' || *end == 'k') value *= 1024;
  if (*end == 'M' || *end == 'm') value *= 1024 * 1024;
  return static_cast<size_t>(value);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Book {
  std::string epub, text;  // the book, and its first chapter's lines as a text file
  std::string first_line, last_line;
  uint64_t bytes = 0;
};

// The book: chapter 1 of `chapter_size`, the others of `others_size`, every
// chapter deflated.
bool WriteBook(const std::string& dir, size_t chapters, size_t chapter_size, size_t others_size, Book* book) {
  book->epub = dir + "/book.epub";
  book->text = dir + "/chapter.txt";
  int code = 0;
  zip_t* z = zip_open(book->epub.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) return false;
  std::vector<std::string> keep;  // libzip reads the buffers when it closes
  keep.reserve(chapters + 8);
  const auto add = [&](const std::string& name, std::string bytes, bool deflate) {
    keep.push_back(std::move(bytes));
    zip_source_t* source = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
    const zip_int64_t i = zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (i >= 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 6);
  };
  add("mimetype", "application/epub+zip", false);
  for (auto& [name, bytes] : qb::GenerateBookFiles(chapters)) add(name, bytes, true);
  const std::string first = qb::GenerateChapter(chapter_size, 7);
  for (size_t i = 1; i <= chapters; ++i) {
    add("OEBPS/text/chapter" + std::to_string(i) + ".xhtml",
        i == 1 ? first : qb::GenerateChapter(others_size, static_cast<uint32_t>(i)), true);
  }
  if (zip_close(z) != 0) return false;
  book->bytes = std::filesystem::file_size(book->epub);
  // What the reader shows of chapter 1, as a text file of its own.
  const quire::epub::ChapterText text = quire::epub::ChapterToText(first, 80, "OEBPS/text/chapter1.xhtml");
  std::ofstream out(book->text, std::ios::binary);
  for (const quire::epub::TextLine& line : text.lines) out << line.text << "\r\n";
  book->first_line = text.lines.front().text;
  book->last_line = text.lines.back().text;
  return true;
}

std::vector<std::string> Environment(const std::string& tmp) {
  const char* path = std::getenv("PATH");
  return {std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
          "HOME=/nonexistent",
          "TMPDIR=" + tmp,
          "TERM=xterm-256color",
          "LANG=C.UTF-8",
          "LC_ALL=C.UTF-8"};
}

struct Run {
  double menu = 0, first_page = 0, search = 0, end = 0;
  long peak_kb = 0;
  long anon_kb = 0, file_kb = 0;  // resident at the last page: private, and pages of files (the program, libraries)
};

bool Shows(const qb::VtScreen& v, const std::string& text) { return v.AnyRowContains(text, 1, 24); }

// One reading: the book's menu (skipped for the text file, which opens on
// its page), Enter, End, Home and a search, Esc out.
bool Measure(const std::vector<std::string>& argv, const std::string& tmp, const Book& book, bool epub, Run* run) {
  qb::PtySession session(80, 25);
  std::string error;
  if (!session.Start(argv, Environment(tmp), "", &error)) {
    std::fprintf(stderr, "epub_road_bench: %s\n", error.c_str());
    return false;
  }
  Clock::time_point at;
  Clock::time_point from = session.started();
  if (epub) {
    if (!session.WaitFor([](const qb::VtScreen& v) { return Shows(v, "QUIT") && Shows(v, "Chapter 1: the"); }, 5000,
                         &at)) {
      std::fprintf(stderr, "epub_road_bench: no menu: %s\n%s", session.failure().c_str(),
                   session.screen().Dump().c_str());
      return false;
    }
    run->menu = qb::MsBetween(from, at);
    session.WaitQuiet(50, 1000, at);
    from = session.Send("\r");
  }
  const auto page = [&](const qb::VtScreen& v) { return v.RowContains(1, book.first_line) && !Shows(v, "QUIT"); };
  if (!session.WaitFor(page, 5000, &at)) {
    std::fprintf(stderr, "epub_road_bench: no first page\n%s", session.screen().Dump().c_str());
    return false;
  }
  run->first_page = qb::MsBetween(from, at);
  session.WaitQuiet(50, 1000, at);
  from = session.Send("\x1b[F");
  if (!session.WaitFor([&](const qb::VtScreen& v) { return Shows(v, book.last_line); }, 10000, &at)) {
    std::fprintf(stderr, "epub_road_bench: no last page\n%s", session.screen().Dump().c_str());
    return false;
  }
  run->end = qb::MsBetween(from, at);
  session.WaitQuiet(50, 1000, at);
  session.Send("\x1b[H");  // back to the start, where the search begins
  if (!session.WaitFor(page, 5000, &at)) {
    std::fprintf(stderr, "epub_road_bench: no first page after Home\n%s", session.screen().Dump().c_str());
    return false;
  }
  // A search from the chapter's start for its last line, which only the
  // last line holds: the hit shows it.
  session.Send("s");
  if (!session.WaitFor([](const qb::VtScreen& v) { return Shows(v, "What are you looking for?"); }, 5000, &at)) {
    std::fprintf(stderr, "epub_road_bench: no search box\n%s", session.screen().Dump().c_str());
    return false;
  }
  session.Send(book.last_line.substr(0, book.last_line.find(" on ")));
  session.WaitQuiet(50, 1000, at);
  from = session.Send("\r");
  const auto hit = [&](const qb::VtScreen& v) {
    return Shows(v, book.last_line) && v.AnyRowContains("to continue search") && !Shows(v, "looking for");
  };
  if (!session.WaitFor(hit, 10000, &at)) {
    std::fprintf(stderr, "epub_road_bench: no hit\n%s", session.screen().Dump().c_str());
    return false;
  }
  run->search = qb::MsBetween(from, at);
  session.Send("x");  // the search ends at the hit
  session.WaitQuiet(50, 1000, at);
  run->peak_kb = session.PeakRssKb();
  run->anon_kb = session.StatusKb("RssAnon:");
  run->file_kb = session.StatusKb("RssFile:");
  session.Finish(epub ? "\x1b\x1b" : "\x1b", 5000);
  return true;
}

void Print(const char* what, const std::vector<Run>& runs) {
  std::vector<double> menu, first, search, end, peak, anon, file;
  for (const Run& r : runs) {
    menu.push_back(r.menu);
    first.push_back(r.first_page);
    search.push_back(r.search);
    end.push_back(r.end);
    peak.push_back(static_cast<double>(r.peak_kb));
    anon.push_back(static_cast<double>(r.anon_kb));
    file.push_back(static_cast<double>(r.file_kb));
  }
  std::printf("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f MB | %.1f MB | %.1f MB |\n", what, Median(menu),
              Median(first), Median(search), Median(end), Median(peak) / 1024, Median(anon) / 1024,
              Median(file) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  size_t chapters = 300, chapter_size = 1 << 20, others_size = 200 << 10;
  int runs = 11;
  std::string dir = "/tmp/quire-epub-road-bench";
  std::string quire = QUIRE_DEFAULT_BINARY;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--chapters") {
      chapters = std::max<size_t>(1, ParseSize(value));
    } else if (arg == "--chapter-size") {
      chapter_size = ParseSize(value);
    } else if (arg == "--others-size") {
      others_size = ParseSize(value);
    } else if (arg == "--runs") {
      runs = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--dir") {
      dir = value;
    } else if (arg == "--quire") {
      quire = value;
    } else if (arg == "--keep") {
      keep = true;
      continue;
    } else {
      std::fprintf(stderr,
                   "usage: epub_road_bench [--chapters 300] [--chapter-size 1M] [--others-size 200K] [--runs 11]\n"
                   "                       [--dir DIR] [--keep] [--quire PATH]\n");
      return 2;
    }
    ++i;
  }
  const std::string tmp = dir + "/tmp";
  std::filesystem::create_directories(tmp);
  Book book;
  if (!WriteBook(dir, chapters, chapter_size, others_size, &book)) {
    std::fprintf(stderr, "epub_road_bench: cannot write the book in %s\n", dir.c_str());
    return 1;
  }
  std::printf("%s: %.1f MB, %zu chapters; chapter 1 of %zu bytes of XHTML\n\n", book.epub.c_str(),
              static_cast<double>(book.bytes) / (1 << 20), chapters, chapter_size);
  std::printf(
      "| read as | start to the menu | Enter to the first page | search to its last line | End to the last page | "
      "peak memory | private at the end | files' pages at the end |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  std::vector<Run> epub_runs, text_runs;
  bool ok = true;
  // The first of each warms up the page cache.
  for (int i = 0; ok && i <= runs; ++i) {
    Run e, t;
    ok = Measure({quire, book.epub}, tmp, book, true, &e) &&
         Measure({quire, "--no-contents", book.text}, tmp, book, false, &t);
    if (i > 0) {
      epub_runs.push_back(e);
      text_runs.push_back(t);
    }
  }
  if (ok) {
    const std::string size = std::to_string(chapter_size >> 10) + " KiB";
    Print(("the EPUB book, its chapter 1 of " + size).c_str(), epub_runs);
    Print("chapter 1's lines as a text file, --no-contents (from start)", text_runs);
  }
  if (!keep) std::filesystem::remove_all(dir);
  qb::KillAllSessions();
  return ok ? 0 : 1;
}
