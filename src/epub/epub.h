// EPUB books: the package (metadata, manifest, spine), the table of
// contents, whether the text is encrypted, and each chapter as lines of
// text for the viewer.
//
// How it is meant to be used:
//
//   std::string error;
//   std::unique_ptr<EpubBook> book = EpubBook::Open(std::move(files), error);
//   if (!book) ...                         // one line: `error`
//   if (book->package().text_encrypted) ...  // refuse: the text is protected
//   // The title box from package().metadata, the chapter menu from
//   // package().contents (label, depth); on Enter:
//   ChapterText text;
//   if (!book->ReadChapter(entry.spine_index, width, text, error)) ...  // "CANNOT READ FILE"
//   // text.lines to the viewer, opening at text.fragments[entry.fragment]
//   // when the entry names a place inside the chapter (an entry whose
//   // spine_index is NoSpineItem opens nothing).
//   // For an author's look over the book: package().problems, each
//   // chapter's `damaged`, and package().text_encrypted.
//
// Opening reads META-INF/container.xml, the package file, the navigation
// document or NCX and META-INF/encryption.xml, nothing more; a chapter is
// read and turned into text only when it is asked for. The members come
// through EpubFiles, so that any archive reader (or a map in memory) can
// stand behind a book: over a ZipBook, Read is OpenMember(name) read to its
// end with ReadAt, false when there is no such member or when reading it
// raises UnreadableText (a damaged member is never a shorter chapter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quire::epub {

// The members of the book's archive, by their full names from its root
// ("OEBPS/text/ch1.xhtml"), as the book spells them.
class EpubFiles {
 public:
  virtual ~EpubFiles() = default;
  // The member's whole bytes; false, with a one-line reason, when there is
  // no such member or it cannot be read (a damaged one included).
  virtual bool Read(std::string_view name, std::string& bytes, std::string& error) = 0;
};

struct Metadata {
  std::string title;                  // the first title, white space squeezed
  std::vector<std::string> creators;  // in the package's order
  std::string publisher;
  std::string date;
};

struct ManifestItem {
  std::string id;
  std::string path;  // from the archive's root, percent-decoded
  std::string media_type;
  std::string properties;  // space-separated words ("nav", "scripted", ...)
};

struct SpineItem {
  size_t manifest;  // index into Package::manifest
  bool linear;
};

constexpr size_t NoSpineItem = static_cast<size_t>(-1);

struct ContentsEntry {
  std::string label;     // white space squeezed; never empty
  int depth;             // 0 for the top level
  size_t spine_index;    // the chapter it opens, or NoSpineItem when it names none in the spine
  std::string fragment;  // the place inside it ("" for its start), percent-decoded
};

enum class ContentsSource { Navigation, Ncx, Spine };

struct Package {
  std::string path;  // the package file's name in the archive
  Metadata metadata;
  std::vector<ManifestItem> manifest;
  std::vector<SpineItem> spine;
  std::string navigation_path;  // the navigation document's name, or ""
  std::string ncx_path;         // the NCX's name, or ""
  // The navigation document's "toc" when it has one, else the NCX's, else
  // every linear spine item in order, labelled by its file name.
  std::vector<ContentsEntry> contents;
  ContentsSource contents_source = ContentsSource::Spine;
  // True when an encrypted member is a chapter (or the contents), not only
  // fonts: such a book cannot be read here.
  bool text_encrypted = false;
  std::vector<std::string> encrypted;  // every encrypted member's name
  // What was wrong but did not stop the book opening, one line each (a
  // malformed contents page, a spine item missing from the manifest, ...).
  std::vector<std::string> problems;
};

// One logical line of a chapter: a paragraph, a list item, a heading, a row
// of a table, a line of preformatted text; blocks are parted by an empty
// line. The viewer wraps a long one at the page width. `text` is the whole
// line as shown: its first `indent` columns are spaces (a block quote's
// four, a list's), but for a list item's first line, whose bullet or
// number stands in them; continuation rows start at `indent`. A heading is
// kept as written, set apart by empty lines, and marked so that the viewer
// may show it brighter.
struct TextLine {
  std::string text;     // UTF-8, no control characters
  uint16_t indent = 0;  // in columns
  bool heading = false;

  bool operator==(const TextLine&) const = default;
};

struct ChapterText {
  std::vector<TextLine> lines;
  // Each id of the document, and the line it falls on.
  std::map<std::string, size_t, std::less<>> fragments;
  std::string title;  // the document's <title>, white space squeezed
  // The chapter was malformed: the lines are what could be read, and the
  // last of them says so.
  bool damaged = false;
};

// The last line of a damaged chapter.
inline constexpr std::string_view DamagedLine = "[This chapter is damaged: some of its text may be missing.]";

class EpubBook {
 public:
  // Reads the container, the package, the contents and the encryption
  // list. Null, with a one-line reason, when the container or the package
  // cannot be read or the package has no spine.
  static std::unique_ptr<EpubBook> Open(std::unique_ptr<EpubFiles> files, std::string& error);

  const Package& package() const { return package_; }

  // Spine item `index` as text, tables laid out for lines of `width`
  // columns. False, with the reason, when its member cannot be read or the
  // index is out of range; a malformed chapter is read as far as it goes.
  bool ReadChapter(size_t index, size_t width, ChapterText& text, std::string& error) const;

 private:
  EpubBook() = default;

  std::unique_ptr<EpubFiles> files_;
  Package package_;
};

// A chapter document's bytes as text (what ReadChapter does once it has
// read them). `path`, the chapter's name in the book, tells which links
// point into the chapter itself. `width` only decides whether a table's
// columns fit side by side; after a change of page width, read it again.
ChapterText ChapterToText(std::string_view bytes, size_t width, std::string_view path = "");

}  // namespace quire::epub
