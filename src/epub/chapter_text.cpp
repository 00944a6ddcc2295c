// A chapter's markup as lines of text. The document is parsed once into a
// recording, looked over for its notes (which ids are notes, and the number
// each gets), then played into the writer below, which keeps one flow of
// lines for the text and one for each note while it is read.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_set>

#include "epub/chapter_text.h"
#include "epub/epub.h"
#include "epub/markup.h"
#include "epub/package_reader.h"
#include "epub/text_table.h"

namespace quire::epub {
namespace {

constexpr size_t QuoteIndent = 4;
constexpr size_t ListIndent = 2;
constexpr size_t DefinitionIndent = 4;
constexpr size_t TabStop = 8;
// Quotes and lists nested deeper than this indent no further, so that a
// line's indent never outgrows a page (nor the lines of a deeply nested
// file the memory).
constexpr size_t MostIndent = 40;
constexpr std::string_view Bullet = "\xE2\x80\xA2 ";  // a bullet and a space
constexpr std::string_view SceneBreak = "* * *";
constexpr std::string_view NotesRule = "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80";

bool IsHeading(std::string_view n) { return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6'; }

// Elements that end the line they stand in and start a new one after a
// blank line (lists, items and the rest are handled on their own).
bool IsBlock(std::string_view n) {
  static const std::unordered_set<std::string_view> blocks = {
      "p",          "div",     "section", "article", "aside",  "header",  "footer",  "nav",      "main",   "figure",
      "figcaption", "address", "body",    "center",  "hgroup", "details", "summary", "fieldset", "legend", "form",
      "blockquote", "pre",     "table",   "dl",      "ul",     "ol",      "menu",    "dir"};
  return blocks.count(n) > 0 || IsHeading(n);
}

// Whose content is never shown.
bool IsDropped(std::string_view n) { return n == "script" || n == "style" || n == "head" || n == "template"; }

// A list's start or an item's value, held to a range a count can go on from.
long ListNumber(std::string_view written) {
  constexpr long Most = 1'000'000'000;
  return std::clamp(std::strtol(std::string(written).c_str(), nullptr, 10), -Most, Most);
}

bool IsNoteKind(std::span<const Attribute> attributes) {
  const std::string_view type = AttributeValue(attributes, "epub:type");
  const std::string_view role = AttributeValue(attributes, "role");
  return HasWord(type, "footnote") || HasWord(type, "endnote") || HasWord(type, "rearnote") || HasWord(type, "note") ||
         HasWord(role, "doc-footnote") || HasWord(role, "doc-endnote");
}

bool IsNoteref(std::span<const Attribute> attributes) {
  return HasWord(AttributeValue(attributes, "epub:type"), "noteref") ||
         HasWord(AttributeValue(attributes, "role"), "doc-noteref");
}

bool IsBacklink(std::span<const Attribute> attributes) {
  return HasWord(AttributeValue(attributes, "epub:type"), "backlink") ||
         HasWord(AttributeValue(attributes, "role"), "doc-backlink");
}

// display:none in an inline style, or the hidden attribute.
bool IsHidden(std::span<const Attribute> attributes) {
  for (const Attribute& a : attributes) {
    if (a.name == "hidden") return true;
  }
  std::string style;
  for (char c : AttributeValue(attributes, "style")) {
    if (!IsXmlSpace(c)) style.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  for (size_t at = 0; (at = style.find("display:none", at)) != std::string::npos; ++at) {
    if (at == 0 || style[at - 1] == ';') return true;
  }
  return false;
}

// The id a link points to within the chapter at `path`, or "" when it
// points elsewhere.
std::string SameDocumentTarget(std::string_view href, std::string_view path) {
  if (href.empty()) return "";
  std::string fragment;
  if (href.front() == '#') {
    ResolveReference("", href, &fragment);
    return fragment;
  }
  if (path.empty()) return "";
  const std::string target = ResolveReference(path, href, &fragment);
  return target == path ? fragment : "";
}

// The first look over the chapter: which ids are notes, and their numbers.
class NoteScan final : public MarkupSink {
 public:
  explicit NoteScan(std::string_view path) : path_(path) {}

  void Start(std::string_view name, std::span<const Attribute> attributes) override {
    const std::string_view id = AttributeValue(attributes, "id");
    if (!id.empty()) {
      ids_.insert(id);
      if (IsNoteKind(attributes)) kind_notes_.push_back(id);
      if (name == "aside") asides_.insert(id);
    }
    if (name == "a") {
      std::string target = SameDocumentTarget(AttributeValue(attributes, "href"), path_);
      if (!target.empty()) links_.push_back({std::string(id), std::move(target), IsNoteref(attributes)});
    }
  }
  void Text(std::string_view) override {}
  void End(std::string_view) override {}

  // Notes: ids of note elements, targets of note references, and asides
  // that a link points to. Numbered by their first reference, then the
  // ones never referred to in the order they stand.
  void Finish(std::map<std::string, size_t, std::less<>>& numbers, std::set<std::string, std::less<>>& anchors) {
    std::set<std::string, std::less<>> notes(kind_notes_.begin(), kind_notes_.end());
    for (const Link& link : links_) {
      if (ids_.count(link.target) && (link.noteref || asides_.count(link.target))) notes.insert(link.target);
    }
    for (const Link& link : links_) {
      if (!notes.count(link.target)) continue;
      if (!link.id.empty()) anchors.insert(link.id);
      numbers.emplace(link.target, numbers.size() + 1);
    }
    for (const std::string_view id : kind_notes_) numbers.emplace(id, numbers.size() + 1);
  }

 private:
  struct Link {
    std::string id;
    std::string target;
    bool noteref;
  };
  // Views of the recording being played, which outlives the scan.
  std::string_view path_;
  std::unordered_set<std::string_view> ids_, asides_;
  std::vector<std::string_view> kind_notes_;  // in the order they stand
  std::vector<Link> links_;
};

// Lines being written: the chapter's text, or one note's.
struct Flow {
  std::vector<TextLine> lines;
  std::string paragraph;                               // the line being gathered
  bool space = false;                                  // white space seen since its last character
  bool blank = false;                                  // a blank line goes before the next line
  bool broke = false;                                  // the last line was ended by a <br>
  size_t indent = 0;                                   // of the lines now
  std::string marker;                                  // a list item's bullet or number, not yet shown
  size_t marker_indent = 0;                            // where it stands
  int items = 0;                                       // list items open
  int headings = 0;                                    // headings open
  std::vector<std::string> ids;                        // ids seen since the last line
  std::vector<std::pair<std::string, size_t>> placed;  // id -> line, within the flow
};

class ChapterWriter final : public MarkupSink {
 public:
  ChapterWriter(size_t width, std::string_view path, std::map<std::string, size_t, std::less<>> numbers,
                std::set<std::string, std::less<>> anchors)
      : width_(width), path_(path), numbers_(std::move(numbers)), anchors_(std::move(anchors)) {}

  void Start(std::string_view name, std::span<const Attribute> attributes) override {
    Frame& frame = frames_.emplace_back();
    frame.name = name;
    if (name == "title" && !title_done_) {
      frame.title = true;
      in_title_ = true;
    }
    if (dropped_ > 0 || IsDropped(name)) {
      Drop(frame);
      return;
    }
    const std::string_view id = AttributeValue(attributes, "id");
    // A note is read into a flow of its own, hidden or not; what the note
    // element itself is matters no more.
    if (!id.empty() && note_.empty() && StartNote(id, frame)) return;
    if (!frame.note && IsHidden(attributes)) {
      Drop(frame);
      return;
    }
    if (!id.empty()) flow_.ids.emplace_back(id);
    if (table_ && table_depth_ > 0) {
      StartInTable(name, frame);
      if (frame.dropped) return;
    }
    StartShown(name, attributes, frame);
  }

  void Text(std::string_view text) override {
    if (in_title_) title_.append(text);
    if (dropped_ > 0) return;
    AddText(text, false);
  }

  void End(std::string_view name) override {
    // An end with no start is passed over; one that closes several open
    // elements (a malformed file) closes each in turn.
    size_t open = frames_.size();
    while (open > 0 && frames_[open - 1].name != name) --open;
    if (open == 0) return;
    while (frames_.size() >= open) {
      Close(frames_.back());
      frames_.pop_back();
    }
  }

  ChapterText Finish(bool damaged) {
    while (!frames_.empty()) {
      Close(frames_.back());
      frames_.pop_back();
    }
    Break(false);
    ChapterText out;
    out.title = Squeezed(title_);
    if (out.title.empty()) out.title = first_heading_;
    out.lines = std::move(flow_.lines);
    for (auto& [id, line] : flow_.placed) out.fragments.emplace(std::move(id), line);
    PlaceLeftOver(flow_, out);

    // The notes, in the order of their numbers, under a rule.
    std::vector<std::pair<size_t, Flow*>> ordered;
    for (auto& [id, note] : notes_) ordered.emplace_back(numbers_.at(id), &note);
    std::sort(ordered.begin(), ordered.end());
    if (!ordered.empty()) {
      if (!out.lines.empty()) out.lines.push_back({});
      out.lines.push_back({std::string(NotesRule), 0, false});
    }
    for (auto& [number, note] : ordered) {
      out.lines.push_back({});
      const size_t first = out.lines.size();
      const std::string mark = "[" + std::to_string(number) + "]";
      // The number leads the note's first line, or stands on a line of its
      // own above a note that starts indented (with a list, a quote).
      size_t shift = 0;
      if (note->lines.empty() || note->lines.front().indent > 0) {
        out.lines.push_back({mark, 0, false});
        shift = 1;
      } else {
        note->lines.front().text.insert(0, mark + " ");
      }
      for (TextLine& line : note->lines) out.lines.push_back(std::move(line));
      for (auto& [id, line] : note->placed) out.fragments.emplace(std::move(id), first + (line ? line + shift : 0));
      note->lines.clear();
      PlaceLeftOver(*note, out);
    }
    if (damaged) {
      if (!out.lines.empty()) out.lines.push_back({});
      out.lines.push_back({std::string(DamagedLine), 0, false});
    }
    out.damaged = damaged;
    return out;
  }

 private:
  enum class Gap : uint8_t { None, Line, Blank };

  // What an open element changed, undone at its end.
  struct Frame {
    std::string name;
    Gap break_after = Gap::None;
    size_t indent = SIZE_MAX;  // the indent to go back to
    bool dropped = false;
    bool note = false;
    bool pre = false;
    bool heading = false;
    bool title = false;
    bool list = false;
    bool item = false;
    bool table = false;
    bool row = false;
    bool cell = false;
    bool caption = false;
    size_t bracket = SIZE_MAX;       // where a reference to a note elsewhere began
    uint64_t bracket_gathering = 0;  // in which line
  };

  struct List {
    bool ordered;
    long next;
  };

  void Close(const Frame& f) {
    if (f.title) {
      in_title_ = false;
      title_done_ = true;
    }
    if (f.dropped) {
      --dropped_;
      return;
    }
    if (f.bracket != SIZE_MAX && f.bracket_gathering == gathering_) CloseBracket(f.bracket);
    if (f.cell) EndCell();
    if (f.row) EndRow();
    if (f.caption) EndCaption();
    if (f.table) EndTable();
    if (f.pre) {
      FlushPre();
      --pre_;
    }
    if (f.break_after != Gap::None) Break(f.break_after == Gap::Blank);
    if (f.heading) --flow_.headings;
    if (f.item) {
      --flow_.items;
      flow_.marker.clear();
    }
    if (f.list) lists_.pop_back();
    if (f.indent != SIZE_MAX) flow_.indent = f.indent;
    if (f.note) EndNote();
  }

  // A new line is gathered from here on.
  void ClearParagraph() {
    flow_.paragraph.clear();
    ++gathering_;
  }

  // Text into the line being gathered: white space collapsed outside
  // preformatted text, control characters left out.
  void AddText(std::string_view text, bool atomic) {
    if (cell_depth_ == 0 && table_ && table_depth_ > 0 && !in_caption_) return;  // between a table's cells
    std::string& p = flow_.paragraph;
    if (pre_ > 0) {
      for (char c : text) {
        if (pre_start_) {
          pre_start_ = false;
          if (c == '\n') continue;  // the line end right after <pre> is no line
        }
        if (c == '\r') continue;
        if (c == '\t' || c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) p.push_back(c);
      }
      return;
    }
    if (atomic) {
      if (flow_.space && !p.empty()) p.push_back(' ');
      flow_.space = false;
      for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) p.push_back(c);
      }
      return;
    }
    // Runs of ordinary characters are copied whole, and the single spaces
    // between words with them, which stay as they are.
    const auto ordinary = [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; };
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (ordinary(c)) {
        size_t end = i + 1;
        while (end < text.size() &&
               (ordinary(text[end]) || (text[end] == ' ' && end + 1 < text.size() && ordinary(text[end + 1]))))
          ++end;
        if (flow_.space && !p.empty()) p.push_back(' ');
        flow_.space = false;
        p.append(text.substr(i, end - i));
        i = end;
        continue;
      }
      if (IsXmlSpace(c)) flow_.space = true;
      ++i;
    }
  }

  // Ends the line being gathered, if it holds anything; `blank` asks for a
  // blank line before whatever comes next.
  void Break(bool blank) {
    if (table_ && table_depth_ > 0) {
      // Inside a cell, blocks only part their words.
      flow_.space = true;
      return;
    }
    if (pre_ > 0) {
      FlushPre();  // a block inside preformatted text
    } else if (!flow_.paragraph.empty()) {
      Emit(flow_.paragraph, false);
    }
    ClearParagraph();
    flow_.space = false;
    if (blank) flow_.blank = !flow_.lines.empty();
  }

  void LineBreak() {
    if (table_ && table_depth_ > 0) {
      flow_.space = true;
      return;
    }
    if (pre_ > 0) {
      flow_.paragraph.push_back('\n');
      return;
    }
    if (flow_.paragraph.empty()) {
      // A second break in a row leaves a blank line.
      if (flow_.broke) flow_.blank = true;
      return;
    }
    Emit(flow_.paragraph, false);
    ClearParagraph();
    flow_.space = false;
    flow_.broke = true;
  }

  // One line, led by its indent (and by the bullet of the item it opens).
  // The text is copied, so that the paragraph being gathered keeps its
  // room for the next one.
  void Emit(std::string_view text, bool keep_spaces) {
    if (!keep_spaces) {
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      if (text.empty()) return;
    }
    if (flow_.blank && !flow_.lines.empty()) flow_.lines.push_back({});
    flow_.blank = false;
    flow_.broke = false;
    // The bullet stands at its list's place, the text at the indent now
    // (further in when a quote opened before the item's first words).
    size_t indent = std::min(flow_.indent, MostIndent);
    std::string lead(indent, ' ');
    if (!flow_.marker.empty()) {
      const size_t marker_indent = std::min(flow_.marker_indent, MostIndent);
      const size_t after = marker_indent + DisplayWidth(flow_.marker);
      indent = std::max(indent, after);
      lead = std::string(marker_indent, ' ') + flow_.marker + std::string(indent - after, ' ');
      flow_.marker.clear();
    }
    const bool heading = flow_.headings > 0;
    if (heading && first_heading_.empty() && note_.empty()) first_heading_ = text;
    for (std::string& id : flow_.ids) flow_.placed.emplace_back(std::move(id), flow_.lines.size());
    flow_.ids.clear();
    std::string line;
    line.reserve(lead.size() + text.size());
    line.append(lead).append(text);
    while (text.empty() && !line.empty() && line.back() == ' ') line.pop_back();
    flow_.lines.push_back({std::move(line), static_cast<uint16_t>(std::min<size_t>(indent, UINT16_MAX)), heading});
  }

  // Preformatted text, line by line as written, tabs set every 8 columns.
  void FlushPre() {
    std::string text = std::move(flow_.paragraph);
    ClearParagraph();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty()) return;
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line;
      for (char c : std::string_view(text).substr(at, end - at)) {
        if (c == '\t') {
          line.append(TabStop - DisplayWidth(line) % TabStop, ' ');
        } else {
          line.push_back(c);
        }
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.empty()) {
        if (!flow_.lines.empty()) flow_.lines.push_back({});
      } else {
        Emit(std::move(line), true);
      }
      at = end + 1;
    }
  }

  // An element whose content is not shown, nor that of anything in it.
  void Drop(Frame& frame) {
    frame.dropped = true;
    ++dropped_;
  }

  // The element with this id is a note: read into a flow of its own. False
  // when it is none.
  bool StartNote(std::string_view id, Frame& frame) {
    const auto number = numbers_.find(id);
    if (number == numbers_.end()) return false;
    frame.note = true;
    note_ = id;
    saved_ = std::move(flow_);
    flow_ = Flow();
    ++gathering_;
    flow_.ids.emplace_back(id);
    return true;
  }

  // What an element that is shown does to the lines, by its name.
  void StartShown(std::string_view name, std::span<const Attribute> attributes, Frame& frame) {
    if (name == "br") {
      LineBreak();
    } else if (name == "img" || name == "image") {
      const std::string alt = Squeezed(AttributeValue(attributes, "alt"));
      AddText(alt.empty() ? "[image]" : "[image: " + alt + "]", true);
    } else if (name == "hr") {
      Break(true);
      AddText(SceneBreak, true);
      Break(true);
    } else if (name == "a") {
      StartLink(attributes, frame);
    } else if (name == "table") {
      StartTable(frame);
    } else if (name == "ul" || name == "ol" || name == "menu" || name == "dir") {
      StartList(name, attributes, frame);
    } else if (name == "li") {
      StartItem(attributes, frame);
    } else if (name == "dd") {
      Break(false);
      frame.indent = flow_.indent;
      flow_.indent += DefinitionIndent;
      frame.break_after = Gap::Line;
    } else if (name == "dt") {
      Break(false);
      frame.break_after = Gap::Line;
    } else if (IsBlock(name)) {
      StartBlock(name, frame);
    }
  }

  void StartBlock(std::string_view name, Frame& frame) {
    // Paragraphs inside a list item follow its bullet without a blank line.
    const bool in_item = flow_.items > 0 && (name == "p" || name == "div");
    Break(!in_item);
    frame.break_after = in_item ? Gap::Line : Gap::Blank;
    if (name == "blockquote") {
      frame.indent = flow_.indent;
      flow_.indent += QuoteIndent;
    } else if (name == "pre") {
      frame.pre = true;
      ++pre_;
      pre_start_ = true;
    } else if (IsHeading(name)) {
      frame.heading = true;
      ++flow_.headings;
    }
  }

  void StartList(std::string_view name, std::span<const Attribute> attributes, Frame& frame) {
    Break(flow_.items == 0);
    frame.list = true;
    frame.indent = flow_.indent;
    frame.break_after = flow_.items == 0 ? Gap::Blank : Gap::Line;
    if (flow_.items == 0) flow_.indent += ListIndent;
    long start = 1;
    const std::string_view given = AttributeValue(attributes, "start");
    if (!given.empty()) start = ListNumber(given);
    lists_.push_back({name == "ol", start});
  }

  void StartItem(std::span<const Attribute> attributes, Frame& frame) {
    Break(false);
    if (!flow_.marker.empty()) Emit("", true);  // an item whose first content is a list
    frame.item = true;
    frame.indent = flow_.indent;
    frame.break_after = Gap::Line;
    ++flow_.items;
    std::string marker(Bullet);
    if (!lists_.empty() && lists_.back().ordered) {
      List& list = lists_.back();
      const std::string_view value = AttributeValue(attributes, "value");
      if (!value.empty()) list.next = ListNumber(value);
      marker = std::to_string(list.next++) + ". ";
    }
    flow_.marker = marker;
    flow_.marker_indent = flow_.indent;
    flow_.indent += DisplayWidth(marker);
  }

  void StartLink(std::span<const Attribute> attributes, Frame& frame) {
    const std::string target = SameDocumentTarget(AttributeValue(attributes, "href"), path_);
    const auto number = numbers_.find(target);
    // Inside a note, the link back to where it is referred to goes.
    if (!note_.empty() && (IsBacklink(attributes) || anchors_.count(target))) {
      Drop(frame);
      return;
    }
    if (number != numbers_.end()) {
      AddText("[" + std::to_string(number->second) + "]", false);
      Drop(frame);
      return;
    }
    // A reference to a note in another file keeps its own mark, bracketed.
    if (IsNoteref(attributes)) {
      frame.bracket = flow_.paragraph.size();
      frame.bracket_gathering = gathering_;
    }
  }

  void CloseBracket(size_t begin) {
    std::string& p = flow_.paragraph;
    if (begin > p.size()) return;
    const std::string mark = Squeezed(std::string_view(p).substr(begin));
    if (mark.empty() || mark.front() == '[') return;
    const bool spaced = p[begin] == ' ';
    p.erase(begin);
    p += (spaced ? " [" : "[") + mark + "]";
    flow_.space = false;
  }

  void EndNote() {
    Break(false);
    // Ids not yet on a line stand on the note's last.
    notes_.emplace(note_, std::move(flow_));
    note_.clear();
    flow_ = std::move(saved_);
    ++gathering_;
    saved_ = Flow();
  }

  // Tables: the cells gathered, laid out at the table's end. A table inside
  // a cell is read as that cell's text.
  void StartTable(Frame& frame) {
    if (table_) {
      ++table_depth_;
      frame.table = true;
      return;
    }
    Break(true);
    table_ = true;
    table_depth_ = 1;
    rows_.clear();
    caption_.clear();
    frame.table = true;
    frame.break_after = Gap::Blank;
  }

  void StartInTable(std::string_view name, Frame& frame) {
    if (table_depth_ > 1) {
      if (name == "td" || name == "th" || name == "tr") flow_.space = true;
      return;
    }
    if (name == "tr") {
      rows_.push_back({{}, true});
      frame.row = true;
    } else if ((name == "td" || name == "th") && cell_depth_ == 0) {
      if (rows_.empty()) rows_.push_back({{}, true});
      if (name == "td") rows_.back().header = false;
      ++cell_depth_;
      frame.cell = true;
      ClearParagraph();
      flow_.space = false;
    } else if (name == "caption") {
      in_caption_ = true;
      frame.caption = true;
      ClearParagraph();
    }
  }

  void EndCell() {
    --cell_depth_;
    if (!rows_.empty()) rows_.back().cells.push_back(Squeezed(flow_.paragraph));
    ClearParagraph();
    flow_.space = false;
  }

  void EndRow() {
    if (!rows_.empty() && rows_.back().cells.empty()) rows_.pop_back();
  }

  void EndCaption() {
    in_caption_ = false;
    caption_ = Squeezed(flow_.paragraph);
    ClearParagraph();
  }

  void EndTable() {
    if (--table_depth_ > 0) return;
    table_ = false;
    if (!caption_.empty()) Emit(std::move(caption_), false);
    for (TextLine& line : LayOutTable(rows_, std::min(flow_.indent, MostIndent), width_)) {
      if (line.text.empty()) {
        flow_.lines.push_back({});
        continue;
      }
      if (flow_.blank && !flow_.lines.empty()) flow_.lines.push_back({});
      flow_.blank = false;
      for (std::string& id : flow_.ids) flow_.placed.emplace_back(std::move(id), flow_.lines.size());
      flow_.ids.clear();
      flow_.lines.push_back(std::move(line));
    }
    rows_.clear();
    caption_.clear();
  }

  // Ids after a flow's last line stand on the last line of the output.
  static void PlaceLeftOver(Flow& flow, ChapterText& out) {
    const size_t last = out.lines.empty() ? 0 : out.lines.size() - 1;
    for (std::string& id : flow.ids) out.fragments.emplace(std::move(id), last);
    flow.ids.clear();
  }

 private:
  size_t width_;
  std::string_view path_;                               // the chapter's own name, for links into it
  std::map<std::string, size_t, std::less<>> numbers_;  // note id -> its number
  std::set<std::string, std::less<>> anchors_;          // ids of the references to notes
  std::vector<Frame> frames_;
  std::vector<List> lists_;
  Flow flow_;
  Flow saved_;        // the chapter's flow while a note is read
  std::string note_;  // the note being read, or ""
  std::map<std::string, Flow, std::less<>> notes_;
  uint64_t gathering_ = 0;  // counts the lines gathered, in every flow
  int dropped_ = 0;         // elements open whose content is not shown
  int pre_ = 0;             // preformatted elements open
  bool pre_start_ = false;
  bool table_ = false;
  int table_depth_ = 0;
  int cell_depth_ = 0;
  bool in_caption_ = false;
  std::vector<TableRow> rows_;
  std::string caption_;
  std::string title_;
  bool in_title_ = false;
  bool title_done_ = false;
  std::string first_heading_;
};

}  // namespace

namespace {

// The recording looked over for its notes, then turned into lines, which
// take the room it gives back as it is played.
ChapterText RecordingToText(MarkupRecording& recording, bool damaged, size_t width, std::string_view path) {
  NoteScan scan(path);
  recording.Replay(scan);
  std::map<std::string, size_t, std::less<>> numbers;
  std::set<std::string, std::less<>> anchors;
  scan.Finish(numbers, anchors);
  ChapterWriter writer(width, path, std::move(numbers), std::move(anchors));
  recording.ReplayLastTime(writer);
  return writer.Finish(damaged);
}

}  // namespace

ChapterText ChapterToText(std::string_view bytes, size_t width, std::string_view path) {
  MarkupRecording recording;
  const bool damaged = RecordMarkup(bytes, recording) == Parsed::Damaged;
  return RecordingToText(recording, damaged, width, path);
}

ChapterText ChapterToText(std::string&& bytes, size_t width, std::string_view path) {
  MarkupRecording recording;
  const bool damaged = RecordMarkup(bytes, recording) == Parsed::Damaged;
  std::string().swap(bytes);
  return RecordingToText(recording, damaged, width, path);
}

}  // namespace quire::epub
