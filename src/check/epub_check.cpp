/*
 * Looks over an EPUB book and writes what it finds as printable lines. CheckEpub opens the book
 * over the archive, then fills one EpubCheck in order: title lines, contents entries, the
 * package's own problems, and last a reading of the chapters in the spine. Package links contents
 * entries to chapters by spine index, and ListContents settles the entries without one before
 * ReadChapters looks for places inside chapters. Text taken from the book goes through ShownSafely
 * before it joins a line.
 */
#include "check/epub_check.h"

#include <utility>

#include "book/shelf.h"
#include "check/shown_safely.h"
#include "epub/epub.h"
#include "epub/source_files.h"

namespace quire {
namespace {

using epub::EpubBook;
using epub::NoSpineItem;
using epub::Package;

// The width the reader lays a chapter's tables out for.
constexpr size_t PageColumns = 80;

const char* SourceName(epub::ContentsSource source) {
  switch (source) {
    case epub::ContentsSource::Navigation:
      return "the navigation document";
    case epub::ContentsSource::Ncx:
      return "the NCX";
    case epub::ContentsSource::Spine:
      return "the spine (the book has no table of contents)";
  }
  // Reached only by a value outside the enumerators; with no default in the switch, a compiler can
  // warn when one is added.
  return "the spine";
}

// Goes from spine position to manifest item to path with no bounds check, so the caller must pass
// an index below package.spine.size(); NoSpineItem has to be ruled out first.
const std::string& ChapterPath(const Package& package, size_t spine) {
  return package.manifest[package.spine[spine].manifest].path;
}

void ListTitle(const epub::Metadata& metadata, std::vector<std::string>* listing) {
  if (!metadata.title.empty()) listing->push_back("title: " + ShownSafely(metadata.title));
  for (const std::string& creator : metadata.creators) listing->push_back("creator: " + ShownSafely(creator));
  if (!metadata.publisher.empty()) listing->push_back("publisher: " + ShownSafely(metadata.publisher));
  if (!metadata.date.empty()) listing->push_back("date: " + ShownSafely(metadata.date));
}

void ListContents(const Package& package, EpubCheck* check) {
  const size_t count = package.contents.size();
  check->listing.push_back("contents from " + std::string(SourceName(package.contents_source)) + ": " +
                           std::to_string(count) + (count == 1 ? " entry" : " entries"));
  for (size_t i = 0; i < count; ++i) {
    const epub::ContentsEntry& entry = package.contents[i];
    // Counted from 1 in contents order, as in ReadChapters, so a problem's "entry 3" is the
    // listing's "entry 3".
    const std::string name = "entry " + std::to_string(i + 1);
    std::string opens = "no chapter";
    if (entry.spine_index != NoSpineItem) {
      opens = ShownSafely(ChapterPath(package, entry.spine_index));
      if (!entry.fragment.empty()) opens += "#" + ShownSafely(entry.fragment);
    } else {
      // The entry still gets its listing line below, reading "-> no chapter".
      check->problems.push_back(name + " (" + ShownSafely(entry.label) +
                                "): names no chapter of the spine, and opens nothing");
    }
    check->listing.push_back(name + ", depth " + std::to_string(entry.depth) + ": " + ShownSafely(entry.label) +
                             " -> " + opens);
  }
}

// Every chapter read as the reader reads it, and every place an entry names
// looked for in its chapter.
void ReadChapters(const EpubBook& book, EpubCheck* check) {
  const Package& package = book.package();
  for (size_t spine = 0; spine < package.spine.size(); ++spine) {
    const std::string name =
        "chapter " + std::to_string(spine + 1) + " (" + ShownSafely(ChapterPath(package, spine)) + ")";
    epub::ChapterText text;
    std::string error;
    if (!book.ReadChapter(spine, PageColumns, text, error)) {
      check->problems.push_back(name + ": cannot be read: " + ShownSafely(error));
      // With no text there are no fragments to look in, so entries pointing into this chapter add
      // no problems of their own.
      continue;
    }
    // Damage does not end the look at this chapter: its entries are still checked against the
    // fragments that were read.
    if (text.damaged) check->problems.push_back(name + ": malformed; the reader shows what could be read, and says so");
    for (size_t i = 0; i < package.contents.size(); ++i) {
      const epub::ContentsEntry& entry = package.contents[i];
      // Only entries that open this chapter at a named place go on. One without a fragment opens
      // at the chapter's start and has nothing to be looked for.
      if (entry.spine_index != spine || entry.fragment.empty() || text.fragments.count(entry.fragment)) continue;
      check->problems.push_back("entry " + std::to_string(i + 1) + " (" + ShownSafely(entry.label) + "): " + name +
                                " has no place #" + ShownSafely(entry.fragment) + ", and opens at its start");
    }
  }
}

}  // namespace

bool IsEpubBook(const std::string& path) {
  // Settled by the kind of path first, so that only an archive is opened.
  if (KindOfPath(path) != PathKind::Archive) return false;
  const std::unique_ptr<ZipBook> archive = ZipBook::Open(path, nullptr);
  return archive && IsEpubArchive(*archive);
}

bool CheckEpub(std::unique_ptr<ZipBook> archive, EpubCheck* check, std::string* error) {
  if (!archive) {
    *error = ShownSafely(*error);
    return false;
  }
  // The function that opens members holds its own share of the archive, which therefore lives as
  // long as that function does, even after this pointer is gone.
  const std::shared_ptr<const ZipBook> zip(std::move(archive));
  auto files = std::make_unique<epub::SourceFiles>([zip](std::string_view name) { return zip->OpenMember(name); });
  const std::unique_ptr<EpubBook> book = EpubBook::Open(std::move(files), *error);
  if (!book) {
    *error = ShownSafely(*error);
    return false;
  }
  const Package& package = book->package();
  ListTitle(package.metadata, &check->listing);
  ListContents(package, check);
  for (const std::string& problem : package.problems) check->problems.push_back("package: " + ShownSafely(problem));
  if (package.text_encrypted) {
    std::string members;
    for (const std::string& member : package.encrypted) members += (members.empty() ? "" : ", ") + ShownSafely(member);
    // Encrypted chapters read as garbage: they are not read.
    check->problems.push_back("the text is encrypted (" + members + "): the book cannot be read here");
    // Still true: the book opened, and its listing and package problems are already in the check.
    return true;
  }
  ReadChapters(*book, check);
  return true;
}

}  // namespace quire
