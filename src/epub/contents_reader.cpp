// The table of contents: the navigation document's "toc" nav, the NCX's
// navMap, or the spine itself.
#include <map>

#include "epub/markup.h"
#include "epub/package_reader.h"

namespace quire::epub {
namespace {

// Each entry's target, resolved once every entry is read.
struct Target {
  std::string path;
  std::string fragment;
};

std::string FileLabel(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

// Labels, depths and spine indices from the targets: an entry without one
// (a heading that only groups the entries below it) opens the next entry's
// place, and an empty label is the target's file name.
std::vector<ContentsEntry> Resolved(std::vector<ContentsEntry> entries, const std::vector<Target>& targets,
                                    const Package& package) {
  std::map<std::string_view, size_t> spine;
  for (size_t i = 0; i < package.spine.size(); ++i) spine.emplace(package.manifest[package.spine[i].manifest].path, i);
  size_t next_index = NoSpineItem;
  std::string next_fragment;
  for (size_t i = entries.size(); i-- > 0;) {
    ContentsEntry& e = entries[i];
    if (targets[i].path.empty()) {
      e.spine_index = next_index;
      e.fragment = next_fragment;
    } else {
      const auto it = spine.find(targets[i].path);
      e.spine_index = it == spine.end() ? NoSpineItem : it->second;
      e.fragment = targets[i].fragment;
      next_index = e.spine_index;
      next_fragment = e.fragment;
    }
    if (e.label.empty()) e.label = FileLabel(targets[i].path);
  }
  std::erase_if(entries, [](const ContentsEntry& e) { return e.label.empty(); });
  return entries;
}

// What both kinds of contents file give: the entries read, in order, with
// the places they point at, resolved against the package's spine at the end.
class ContentsSink : public MarkupSink {
 public:
  explicit ContentsSink(std::string_view path) : path_(path) {}

  // The entries read, resolved against the package's spine.
  std::vector<ContentsEntry> Contents(const Package& package) {
    return Resolved(std::move(entries_), targets_, package);
  }

 protected:
  std::vector<ContentsEntry>& entries() { return entries_; }
  std::vector<Target>& targets() { return targets_; }
  std::string_view path() const { return path_; }

 private:
  std::vector<ContentsEntry> entries_;
  std::vector<Target> targets_;
  std::string_view path_;
};

class NavigationReader final : public ContentsSink {
 public:
  explicit NavigationReader(std::string_view path) : ContentsSink(path) {}

  void Start(std::string_view name, std::span<const Attribute> attributes) override {
    if (name == "nav") {
      if (nav_depth_ > 0) {
        ++nav_depth_;
      } else if (!done_ && (HasWord(AttributeValue(attributes, "epub:type"), "toc") ||
                            HasWord(AttributeValue(attributes, "role"), "doc-toc"))) {
        nav_depth_ = 1;
      }
      return;
    }
    if (nav_depth_ == 0) return;
    if (label_depth_ > 0) {
      ++label_depth_;
      return;
    }
    if (name == "ol" || name == "ul") {
      ++list_depth_;
    } else if (name == "li" && list_depth_ > 0) {
      labelled_.push_back(false);
    } else if ((name == "a" || name == "span") && !labelled_.empty() && !labelled_.back()) {
      labelled_.back() = true;
      label_depth_ = 1;
      Target& t = targets().emplace_back();
      const std::string_view href = AttributeValue(attributes, "href");
      if (name == "a" && !href.empty()) t.path = ResolveReference(path(), href, &t.fragment);
      entries().push_back({"", list_depth_ - 1, NoSpineItem, ""});
    }
  }
  void Text(std::string_view text) override {
    if (label_depth_ > 0) entries().back().label.append(text);
  }
  void End(std::string_view name) override {
    if (nav_depth_ == 0) return;
    if (label_depth_ > 0) {
      if (--label_depth_ == 0) entries().back().label = Squeezed(entries().back().label);
      return;
    }
    if (name == "nav") {
      if (--nav_depth_ == 0) done_ = true;
    } else if (name == "ol" || name == "ul") {
      if (list_depth_ > 0) --list_depth_;
    } else if (name == "li" && !labelled_.empty()) {
      labelled_.pop_back();
    }
  }

 private:
  int nav_depth_ = 0;           // nesting of nav elements inside the toc's
  bool done_ = false;           // the toc was read: later navs are others
  int list_depth_ = 0;          // nesting of lists inside it
  int label_depth_ = 0;         // nesting inside the label being read
  std::vector<bool> labelled_;  // per open item: its label was read
};

class NcxReader final : public ContentsSink {
 public:
  explicit NcxReader(std::string_view path) : ContentsSink(path) {}

  void Start(std::string_view name, std::span<const Attribute> attributes) override {
    if (name == "navmap") in_map_ = true;
    if (!in_map_) return;
    if (name == "navpoint") {
      open_.push_back(entries().size());
      entries().push_back({"", static_cast<int>(open_.size()) - 1, NoSpineItem, ""});
      targets().emplace_back();
    } else if (name == "text" && !open_.empty() && entries()[open_.back()].label.empty()) {
      in_text_ = true;
      text_entry_ = open_.back();
    } else if (name == "content" && !open_.empty() && targets()[open_.back()].path.empty()) {
      Target& t = targets()[open_.back()];
      t.path = ResolveReference(path(), AttributeValue(attributes, "src"), &t.fragment);
    }
  }
  void Text(std::string_view text) override {
    if (in_text_) label_.append(text);
  }
  void End(std::string_view name) override {
    if (name == "navmap") in_map_ = false;
    if (name == "text" && in_text_) {
      in_text_ = false;
      entries()[text_entry_].label = Squeezed(label_);
      label_.clear();
    } else if (name == "navpoint" && !open_.empty()) {
      open_.pop_back();
    }
  }

 private:
  bool in_map_ = false;
  bool in_text_ = false;
  size_t text_entry_ = 0;  // whose label is being read
  std::string label_;
  std::vector<size_t> open_;  // the entries of the navPoints open
};

}  // namespace

std::vector<ContentsEntry> ReadNavigation(std::string_view bytes, std::string_view path, const Package& package,
                                          bool& damaged) {
  NavigationReader reader(path);
  damaged = ParseXml(bytes, reader) == Parsed::Damaged;
  return reader.Contents(package);
}

std::vector<ContentsEntry> ReadNcx(std::string_view bytes, std::string_view path, const Package& package,
                                   bool& damaged) {
  NcxReader reader(path);
  damaged = ParseXml(bytes, reader) == Parsed::Damaged;
  return reader.Contents(package);
}

std::vector<ContentsEntry> SpineContents(const Package& package) {
  std::vector<ContentsEntry> entries;
  for (size_t i = 0; i < package.spine.size(); ++i) {
    if (!package.spine[i].linear) continue;
    std::string label = FileLabel(package.manifest[package.spine[i].manifest].path);
    if (label.empty()) label = "Chapter " + std::to_string(entries.size() + 1);
    entries.push_back({std::move(label), 0, i, ""});
  }
  return entries;
}

}  // namespace quire::epub
