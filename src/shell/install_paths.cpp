#include "shell/install_paths.h"

#include <filesystem>
#include <system_error>

#ifndef QUIRE_SAMPLE_RELATIVE
#error "QUIRE_SAMPLE_RELATIVE: the sample book's directory relative to the binary's"
#endif
#ifndef QUIRE_SAMPLE_FALLBACK
#error "QUIRE_SAMPLE_FALLBACK: the sample book's configured install directory"
#endif

namespace quire {

namespace fs = std::filesystem;

namespace {

bool HoldsBook(const fs::path& dir) {
  std::error_code error;
  return fs::is_regular_file(dir / "BOOK.CFG", error);
}

}  // namespace

std::string FindSampleBook(const std::string& exe_path, const std::string& relative, const std::string& fallback) {
  if (!exe_path.empty()) {
    const fs::path beside = (fs::path(exe_path).parent_path() / relative).lexically_normal();
    if (HoldsBook(beside)) return beside.string();
  }
  if (!fallback.empty() && HoldsBook(fallback)) return fallback;
  return "";
}

std::string InstalledSampleBook() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return FindSampleBook(error ? std::string() : exe.string(), QUIRE_SAMPLE_RELATIVE, QUIRE_SAMPLE_FALLBACK);
}

std::string ConfiguredSampleBookDir() { return QUIRE_SAMPLE_FALLBACK; }

}  // namespace quire
