// EPUB books generated for the benchmarks: a chapter of XHTML of a given
// size, and a book's container, package, navigation document and NCX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace quire::bench {

// XHTML of about `size` bytes: paragraphs of words with emphasis and
// entities, a heading every 20 paragraphs, a list every 30, a table every
// 50, a note reference every 10 and the notes at the end.
std::string GenerateChapter(size_t size, uint32_t seed = 7);

// The book's own files for `chapters` chapters, text/chapterN.xhtml from 1
// (no chapter bytes: opening never reads them).
std::map<std::string, std::string> GenerateBookFiles(size_t chapters);

}  // namespace quire::bench
