// The container, the package file and the encryption list.
#include "epub/package_reader.h"

#include <map>

#include "epub/markup.h"

namespace quire::epub {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An escape needs both its digits inside the string, so "%2G" or a "%" at the end stays as
// written. "%41" gives 4 * 16 + 1 = 65, the byte for 'A'.
std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() + 0 && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// True when the reference starts with a scheme ("http:", "mailto:").
bool HasScheme(std::string_view r) {
  // The first character that cannot stand in a scheme ends the search: in "text/a:b" the slash
  // comes before the colon, so there is none. "a:b" has a scheme, ":b" has not.
  for (size_t i = 0; i < r.size(); ++i) {
    const char c = r[i];
    if (c == ':') return i > 0;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return false;
}

// The text of the element being read, for the metadata.
class TextCapture {
 public:
  void Begin(std::string* into) {
    into_ = into;
    depth_ = 0;
  }
  void Start() {
    if (into_) ++depth_;
  }
  void Text(std::string_view text) {
    if (into_) into_->append(text);
  }
  // True when the captured element itself ended.
  bool End() {
    if (!into_) return false;
    // The depth counts elements open inside the captured one. In a title holding a "b" element,
    // the end of "b" finds 1 and lowers it to 0; the title's own end finds 0 and finishes the
    // capture.
    if (depth_-- > 0) return false;
    *into_ = Squeezed(*into_);
    into_ = nullptr;
    return true;
  }

 private:
  std::string* into_ = nullptr;
  int depth_ = 0;
};

class ContainerReader final : public MarkupSink {
 public:
  void Start(std::string_view name, std::span<const Attribute> attributes) override {
    if (name != "rootfile") return;
    const std::string_view path = AttributeValue(attributes, "full-path");
    const std::string_view type = AttributeValue(attributes, "media-type");
    // The first package of the standard type wins, else the first of any.
    if (path.empty()) return;
    // A typed path replaces an untyped one met earlier. After that typed_ keeps out later typed
    // paths, and found_, no longer empty, keeps out untyped ones.
    if (type == "application/oebps-package+xml" && !typed_) {
      typed_ = true;
      found_ = path;
    } else if (found_.empty()) {
      found_ = path;
    }
  }
  void Text(std::string_view) override {}
  void End(std::string_view) override {}

  // The package's path as the container names it, or "".
  const std::string& found() const { return found_; }

 private:
  std::string found_;
  bool typed_ = false;
};

// Items go straight into the package, but spine references and the toc id are only collected while
// parsing and looked up in Finish(), so the order of manifest and spine in the file does not
// matter. The path's characters and the package must outlive the reader.
class PackageReader final : public MarkupSink {
 public:
  PackageReader(std::string_view path, Package& package) : path_(path), package_(package) {}

  void Start(std::string_view name, std::span<const Attribute> attributes) override {
    // This comes before Begin(), which sets the depth to 0, so the captured element does not count
    // itself as nested.
    capture_.Start();
    if (name == "metadata") in_metadata_ = true;
    // No capture starts inside another. That also keeps the pointer into creators valid, since
    // nothing is added to that vector until the capture has ended.
    if (in_metadata_ && !capturing_) {
      Metadata& m = package_.metadata;
      std::string* into = nullptr;
      if (name == "title" && !has_title_) {
        into = &m.title;
        has_title_ = true;
      } else if (name == "creator") {
        into = &m.creators.emplace_back();
      } else if (name == "publisher" && !has_publisher_) {
        into = &m.publisher;
        has_publisher_ = true;
      } else if (name == "date" && !has_date_) {
        into = &m.date;
        has_date_ = true;
      }
      if (into) {
        capture_.Begin(into);
        capturing_ = true;
      }
    }
    if (name == "item") {
      ManifestItem item;
      item.id = AttributeValue(attributes, "id");
      item.path = ResolveReference(path_, AttributeValue(attributes, "href"));
      item.media_type = AttributeValue(attributes, "media-type");
      item.properties = AttributeValue(attributes, "properties");
      // The index is the manifest's size before the push below. Of two items with the same id the
      // first is kept; an item without an id enters the manifest but cannot be looked up.
      if (!item.id.empty()) by_id_.emplace(item.id, package_.manifest.size());
      package_.manifest.push_back(std::move(item));
    } else if (name == "spine") {
      toc_ = AttributeValue(attributes, "toc");
    } else if (name == "itemref") {
      refs_.push_back({std::string(AttributeValue(attributes, "idref")), AttributeValue(attributes, "linear") != "no"});
    }
  }
  void Text(std::string_view text) override { capture_.Text(text); }
  void End(std::string_view name) override {
    if (capture_.End()) capturing_ = false;
    if (name == "metadata") in_metadata_ = false;
  }

  // The spine and the contents' files, once every item is known.
  void Finish() {
    for (const auto& [idref, linear] : refs_) {
      const auto it = by_id_.find(idref);
      if (it == by_id_.end()) {
        package_.problems.push_back("the spine names \"" + idref + "\", which the manifest does not hold");
        continue;
      }
      package_.spine.push_back({it->second, linear});
    }
    for (const ManifestItem& item : package_.manifest) {
      if (HasWord(item.properties, "nav") && package_.navigation_path.empty()) package_.navigation_path = item.path;
    }
    // An empty toc_ finds nothing, since empty ids are never stored, and the search by media type
    // takes over. An id that is found decides alone, whatever the item's type.
    const auto toc = by_id_.find(toc_);
    if (toc != by_id_.end()) {
      package_.ncx_path = package_.manifest[toc->second].path;
    } else {
      for (const ManifestItem& item : package_.manifest) {
        if (item.media_type == "application/x-dtbncx+xml" && package_.ncx_path.empty()) package_.ncx_path = item.path;
      }
    }
    if (package_.metadata.creators.size() > 0) {
      // A creator's entry is added when its element starts, before its text is known, so empty
      // ones can only be dropped now.
      std::erase_if(package_.metadata.creators, [](const std::string& c) { return c.empty(); });
    }
  }

 private:
  std::string_view path_;
  Package& package_;
  TextCapture capture_;
  bool capturing_ = false;
  bool in_metadata_ = false;
  bool has_title_ = false, has_publisher_ = false, has_date_ = false;
  std::map<std::string, size_t, std::less<>> by_id_;
  std::string toc_;
  std::vector<std::pair<std::string, bool>> refs_;
};

class EncryptionReader final : public MarkupSink {
 public:
  explicit EncryptionReader(Package& package) : package_(package) {}
  void Start(std::string_view name, std::span<const Attribute> attributes) override {
    if (name != "cipherreference") return;
    // Names here are from the archive's root.
    const std::string path = ResolveReference("", AttributeValue(attributes, "uri"));
    // An empty name must stay out: ReadEncryption() compares these names with the navigation and
    // NCX paths, which are empty when none was found.
    if (!path.empty()) package_.encrypted.push_back(path);
  }
  void Text(std::string_view) override {}
  void End(std::string_view) override {}

 private:
  Package& package_;
};

}  // namespace

std::string ResolveReference(std::string_view from, std::string_view reference, std::string* fragment) {
  if (fragment) fragment->clear();
  if (HasScheme(reference)) return "";
  // The cuts at '#' and '?' come before decoding, so an escaped "%23" stays part of the file name.
  const size_t hash = reference.find('#');
  if (hash != std::string_view::npos) {
    if (fragment) *fragment = PercentDecoded(reference.substr(hash + 1));
    reference = reference.substr(0, hash);
  }
  const size_t query = reference.find('?');
  if (query != std::string_view::npos) reference = reference.substr(0, query);
  // A reference with only a fragment or query means the file itself: "#n1" gives `from` unchanged.
  if (reference.empty()) return std::string(from);
  std::string joined;
  // A leading slash counts from the root. Otherwise "../img/a%20b.png" in "OPS/text/c1.xhtml" is
  // joined as "OPS/text/../img/a b.png" and comes out as "OPS/img/a b.png".
  if (reference.front() != '/') {
    const size_t slash = from.rfind('/');
    if (slash != std::string_view::npos) joined = from.substr(0, slash + 1);
  }
  joined += PercentDecoded(reference);
  // The pieces, with "." and ".." resolved.
  std::vector<std::string_view> pieces;
  const std::string_view all(joined);
  size_t at = 0;
  while (at <= all.size()) {
    size_t end = all.find('/', at);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view piece = all.substr(at, end - at);
    if (piece == "..") {
      if (pieces.empty()) return "";
      pieces.pop_back();
    } else if (!piece.empty() && piece != ".") {
      pieces.push_back(piece);
    }
    at = end + 1;
  }
  std::string out;
  for (const std::string_view piece : pieces) {
    if (!out.empty()) out.push_back('/');
    out.append(piece);
  }
  return out;
}

std::string PackagePathIn(std::string_view container) {
  ContainerReader reader;
  ParseXml(container, reader);
  return ResolveReference("", reader.found());
}

bool ReadPackageFile(std::string_view bytes, std::string_view path, Package& package) {
  package.path = path;
  PackageReader reader(path, package);
  // Damage is noted but does not end the reading: whatever the reader was given still goes through
  // Finish(), and one resolved spine item is enough for success.
  if (ParseXml(bytes, reader) == Parsed::Damaged) package.problems.push_back("the package file is malformed");
  reader.Finish();
  return !package.spine.empty();
}

// ReadPackageFile() must have filled the package first, since its spine, navigation and NCX paths
// decide whether text is affected. An encrypted font outside them is listed but leaves
// text_encrypted as it was.
void ReadEncryption(std::string_view bytes, Package& package) {
  EncryptionReader reader(package);
  ParseXml(bytes, reader);
  for (const std::string& name : package.encrypted) {
    if (SpineIndexOf(package, name) != NoSpineItem || name == package.navigation_path || name == package.ncx_path) {
      package.text_encrypted = true;
    }
  }
}

// Paths are compared byte for byte, and a file that stands twice in the spine gives its first
// place.
size_t SpineIndexOf(const Package& package, std::string_view path) {
  for (size_t i = 0; i < package.spine.size(); ++i) {
    if (package.manifest[package.spine[i].manifest].path == path) return i;
  }
  return NoSpineItem;
}

}  // namespace quire::epub
