/*
 * Locates the sample book by trying a directory worked out from the binary's own place first and
 * the configured install directory second. InstalledSampleBook reads the running binary's path
 * from /proc and hands it, with the two build-time strings, to FindSampleBook. A directory is
 * accepted only when it holds a regular file named BOOK.CFG.
 */
#include "shell/install_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#ifndef QUIRE_SAMPLE_RELATIVE
#error "QUIRE_SAMPLE_RELATIVE: the sample book's directory relative to the binary's"
#endif
#ifndef QUIRE_SAMPLE_FALLBACK
#error "QUIRE_SAMPLE_FALLBACK: the sample book's configured install directory"
#endif

namespace quire {

namespace {

bool HoldsBook(const std::string& dir) {
  struct stat info {};
  return ::stat((dir + "/BOOK.CFG").c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The directory holding `file`, followed by `relative`, with its "." and
// ".." steps taken by name alone, as the binary's place is absolute.
std::string BesideFile(const std::string& file, const std::string& relative) {
  std::vector<std::string> steps;
  auto take = [&steps](const std::string& path) {
    for (size_t at = 0; at <= path.size();) {
      size_t end = path.find('/', at);
      if (end == std::string::npos) end = path.size();
      const std::string step = path.substr(at, end - at);
      if (step == "..") {
        if (!steps.empty()) steps.pop_back();
      } else if (!step.empty() && step != ".") {
        steps.push_back(step);
      }
      at = end + 1;
    }
  };
  // With "/opt/q/bin/quire" and "../share/book" the steps become opt, q, bin; ".." then drops bin,
  // giving "/opt/q/share/book".
  take(file);
  if (!steps.empty()) steps.pop_back();  // the file's own name
  take(relative);
  std::string joined;
  for (const std::string& step : steps) joined += "/" + step;
  return joined.empty() ? "/" : joined;
}

}  // namespace

std::string FindSampleBook(const std::string& exe_path, const std::string& relative, const std::string& fallback) {
  if (!exe_path.empty()) {
    std::string beside = BesideFile(exe_path, relative);
    if (HoldsBook(beside)) return beside;
  }
  if (!fallback.empty() && HoldsBook(fallback)) return fallback;
  return "";
}

std::string InstalledSampleBook() {
  std::string exe(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  // readlink cuts a long path without an error, so a result filling all 4096 bytes counts as a
  // failure; the path becomes empty and only the fallback is tried.
  exe.resize(n > 0 && static_cast<size_t>(n) < exe.size() ? static_cast<size_t>(n) : 0);
  return FindSampleBook(exe, QUIRE_SAMPLE_RELATIVE, QUIRE_SAMPLE_FALLBACK);
}

std::string ConfiguredSampleBookDir() { return QUIRE_SAMPLE_FALLBACK; }

}  // namespace quire
