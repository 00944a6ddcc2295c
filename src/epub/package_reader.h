// The readers of a book's own files, each over the file's bytes: the
// container, the package, the navigation document, the NCX and the
// encryption list. EpubBook::Open reads the members and calls them in turn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "epub/epub.h"

namespace quire::epub {

// A reference as the member it names from the archive's root, percent-
// decoded and with "." and ".." resolved against the folder of the file
// `from` that holds it; the part after '#' goes to `fragment`. "" for a
// reference outside the book (a URL with a scheme) or one that climbs above
// the root.
std::string ResolveReference(std::string_view from, std::string_view reference, std::string* fragment = nullptr);

// The package file's name from META-INF/container.xml, or "" when it names
// none.
std::string PackagePathIn(std::string_view container);

// Metadata, manifest and spine of the package file at `path`. False when it
// is no package (no spine item that names a manifest item).
bool ReadPackageFile(std::string_view bytes, std::string_view path, Package& package);

// The navigation document's or NCX's contents; entries whose targets lie in
// the spine get its index. `damaged` tells whether the file was malformed.
std::vector<ContentsEntry> ReadNavigation(std::string_view bytes, std::string_view path, const Package& package,
                                          bool& damaged);
std::vector<ContentsEntry> ReadNcx(std::string_view bytes, std::string_view path, const Package& package,
                                   bool& damaged);
// Every linear spine item, labelled by its file name.
std::vector<ContentsEntry> SpineContents(const Package& package);

// META-INF/encryption.xml: fills package.encrypted and text_encrypted.
void ReadEncryption(std::string_view bytes, Package& package);

// The spine index of the item at `path`, or NoSpineItem.
size_t SpineIndexOf(const Package& package, std::string_view path);

}  // namespace quire::epub
