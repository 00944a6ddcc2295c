// Where the installed program finds the files installed beside it.
#pragma once

#include <string>

namespace quire {

// The directory of the sample book: `relative` (the data directory as seen
// from the binary's directory) resolved against the directory of
// `exe_path`, so a package unpacked anywhere finds its own copy; else
// `fallback`, the directory the build was configured to install it to.
// Empty when neither holds a BOOK.CFG.
std::string FindSampleBook(const std::string& exe_path, const std::string& relative, const std::string& fallback);

// FindSampleBook for the running binary and the configured install paths.
std::string InstalledSampleBook();

// The sample book's directory under the configured install prefix.
std::string ConfiguredSampleBookDir();

}  // namespace quire
