#include "contents/assemble.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <unordered_set>

#include "contents/heading.h"

namespace quire::contents {

namespace {

// Headings with at most this many lines of text between them stand close:
// three or more close together, one kind among them twice, are a printed
// list of contents, not chapters.
constexpr uint64_t CloseLines = 3;
constexpr size_t ListLength = 3;
// A list's headings remembered to see where it ends: the first chapter
// repeats a heading of the list.
constexpr size_t MostListKeys = 4096;
constexpr size_t KeptOfList = 4;
constexpr size_t MostLabelBytes = 200;
// A bare heading's title line is short.
constexpr size_t MostTitleCharacters = 100;

// A record with what its piece alone could not know filled in.
struct Line {
  const LineRecord* record;
  std::string_view text;  // the record's bytes
  uint64_t number;        // from 1
  uint64_t lines_before;
  uint64_t nonblank_before;
  bool prev_blank;
  bool next_blank;
};

// The bytes with runs of spaces squeezed to one, cut to a label's length.
std::string Squeezed(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), MostLabelBytes));
  for (const char c : text) {
    if (out.size() >= MostLabelBytes) break;
    if (IsSpace(c)) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A line that may be the title of the bare heading before it, rather than
// a paragraph's first line or a line of talk.
// Characters of UTF-8 text (every byte of a text in a code page of one byte
// a character but those that look like UTF-8's continuation bytes).
size_t CharactersIn(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool MayBeTitle(std::string_view trimmed, bool cut) {
  if (cut || trimmed.empty() || CharactersIn(trimmed) > MostTitleCharacters) return false;
  const char c = trimmed[0];
  if ((c >= 'a' && c <= 'z') || c == '"' || c == '\'') return false;
  // Opening quotation marks in UTF-8.
  return !(trimmed.size() >= 3 && trimmed.substr(0, 2) == "\xE2\x80" && (trimmed[2] == '\x9C' || trimmed[2] == '\x98'));
}

}  // namespace

class Assembler {
 public:
  explicit Assembler(TextKind kind) : markdown_(kind == TextKind::Markdown) {}

  // False once the body has ended.
  bool Take(const Line& line);
  Contents Finish(uint64_t text_end);

 private:
  struct Member {
    ContentsEntry entry;
    uint64_t key;  // its kind's class and its number
    int rank;
    bool eligible;  // after a blank line: a chapter unless the run is a list
  };

  void StartBody(const Line& marker);
  void TakeHeading(const Line& line, std::string_view trimmed, const Heading& heading);
  void TakeMarkdown(const Line& line);
  void FlushRun();
  void AddToRun(Member member);
  // Ends the run before a heading of `next_rank` that repeats one of it, or
  // (-1) at text.
  void EndRun(int next_rank);
  bool IsList() const;
  void ClearKeys();

  const bool markdown_;
  bool started_ = false;
  bool ended_ = false;
  uint64_t body_begin_ = 0;
  uint64_t body_begin_line_ = 1;
  uint64_t body_end_ = 0;
  std::optional<std::string> fields_[4];  // by TitleField
  std::vector<ContentsEntry> entries_;
  std::optional<ContentsEntry> first_text_;  // the front matter's entry, at the body's start
  uint64_t first_text_at_ = 0;               // where its first line of text is
  // The run of close headings under way.
  std::vector<Member> run_;
  size_t run_length_ = 0;
  std::unordered_set<uint64_t> run_keys_;
  std::array<uint32_t, 3 + 16> kind_count_{};  // the run's headings of each kind class
  bool run_repeats_kind_ = false;
  uint64_t text_since_heading_ = ~uint64_t{0} / 2;
  bool awaiting_title_ = false;
  // Markdown's open code fence.
  Fence fence_;
};

bool Assembler::Take(const Line& line) {
  const LineRecord& r = *line.record;
  const std::string_view trimmed = Trimmed(line.text);
  if (trimmed.empty()) return true;
  const Marker marker = ParseMarker(trimmed);
  if (marker == Marker::Start && !started_) {
    StartBody(line);
    return true;
  }
  if (marker == Marker::End) {
    body_end_ = r.offset;
    ended_ = true;
    return false;
  }
  if (!started_) {
    std::string_view value;
    const Field field = ParseField(trimmed, value);
    if (field != Field::None) {
      auto& slot = fields_[static_cast<int>(field) - 1];
      if (!slot) slot = Squeezed(value);
    }
  }
  if (!first_text_) {
    first_text_ = ContentsEntry{body_begin_, body_begin_line_, Squeezed(trimmed), 0, true};
    first_text_at_ = r.offset;
  }
  if (markdown_) {
    TakeMarkdown(line);
    return true;
  }
  text_since_heading_ += line.nonblank_before;
  const bool awaited = awaiting_title_;
  awaiting_title_ = false;
  const Heading heading = r.cut ? Heading{} : ParseHeading(trimmed);
  if (awaited && !heading && line.lines_before <= 1 && line.nonblank_before == 0 && line.next_blank &&
      MayBeTitle(trimmed, r.cut) && run_length_ == run_.size()) {
    std::string& label = run_.back().entry.label;
    const char last = label.empty() ? ' ' : label.back();
    label += (last == '.' || last == ':' || last == '-' || last == ',') ? " " : ". ";
    label += trimmed;
    label = Squeezed(label);
    return true;
  }
  if (!heading) {
    ++text_since_heading_;
    return true;
  }
  TakeHeading(line, trimmed, heading);
  return true;
}

void Assembler::StartBody(const Line& marker) {
  started_ = true;
  body_begin_ = marker.record->end;
  body_begin_line_ = marker.number + 1;
  // What came before was the header.
  entries_.clear();
  first_text_.reset();
  run_.clear();
  run_length_ = 0;
  ClearKeys();
  kind_count_.fill(0);
  run_repeats_kind_ = false;
  text_since_heading_ = ~uint64_t{0} / 2;
  awaiting_title_ = false;
  fence_ = {};
}

void Assembler::TakeHeading(const Line& line, std::string_view trimmed, const Heading& heading) {
  // Divisions of one rank count as one kind: a list of roman numerals is
  // repeated by the chapters that follow it.
  const int rank = HeadingRank(heading.kind);
  const unsigned kind_class = rank >= 0 ? static_cast<unsigned>(rank) : 3 + static_cast<unsigned>(heading.kind);
  const uint64_t key = uint64_t{kind_class} << 32 | heading.number;
  const bool repeat = run_keys_.contains(key);
  const bool near = run_length_ > 0 && text_since_heading_ <= CloseLines;
  if (!near || repeat) EndRun(repeat && near ? rank : -1);
  text_since_heading_ = 0;
  const LineRecord& r = *line.record;
  const bool eligible = line.prev_blank || r.offset == body_begin_;
  AddToRun(Member{ContentsEntry{r.offset, line.number, Squeezed(trimmed), 0, false}, key, rank, eligible});
  awaiting_title_ = heading.bare;
}

void Assembler::EndRun(int next_rank) {
  // The last headings of a list may be the text's first: a division of a
  // kind the list holds only once, ended by the text that follows it, or,
  // before a heading that repeats the list, an outer division ("BOOK ONE"
  // before "CHAPTER I").
  std::vector<Member> carried;
  if (IsList()) {
    size_t k = run_.size();
    while (k > 0) {
      const Member& m = run_[k - 1];
      if (kind_count_[m.key >> 32] != 1) break;
      if (next_rank >= 0 && !(m.rank >= 0 && m.rank < next_rank)) break;
      --k;
    }
    carried.assign(std::make_move_iterator(run_.begin() + static_cast<std::ptrdiff_t>(k)),
                   std::make_move_iterator(run_.end()));
    run_.resize(k);
  }
  FlushRun();
  if (next_rank >= 0) {
    for (Member& m : carried) AddToRun(std::move(m));
  } else {
    run_ = std::move(carried);
    run_length_ = run_.size();
    FlushRun();
  }
}

void Assembler::ClearKeys() {
  // A long list's table is let go, not cleared bucket by bucket at every run.
  if (run_keys_.empty()) return;
  if (run_keys_.bucket_count() > 64) {
    std::unordered_set<uint64_t>().swap(run_keys_);
  } else {
    run_keys_.clear();
  }
}

bool Assembler::IsList() const { return run_length_ >= ListLength && run_repeats_kind_; }

void Assembler::AddToRun(Member member) {
  ++run_length_;
  if (run_keys_.size() < MostListKeys) run_keys_.insert(member.key);
  if (++kind_count_[member.key >> 32] == 2) run_repeats_kind_ = true;
  run_.push_back(std::move(member));
  // Of a list only its last few headings are kept, for the text that may follow.
  if (IsList() && run_.size() > KeptOfList) run_.erase(run_.begin());
}

void Assembler::FlushRun() {
  if (!IsList()) {
    for (Member& m : run_) {
      if (m.eligible) {
        m.entry.depth = m.rank;  // made a depth in Finish
        entries_.push_back(std::move(m.entry));
      }
    }
  }
  run_.clear();
  run_length_ = 0;
  ClearKeys();
  kind_count_.fill(0);
  run_repeats_kind_ = false;
  awaiting_title_ = false;
}

void Assembler::TakeMarkdown(const Line& line) {
  const std::string_view text = line.text;
  if (fence_.length > 0) {
    const Fence closing = ParseFence(text, true);
    if (closing.mark == fence_.mark && closing.length >= fence_.length) fence_ = {};
    return;
  }
  if (const Fence opening = ParseFence(text, false); opening.length > 0) {
    fence_ = opening;
    return;
  }
  std::string_view heading;
  if (const int level = ParseMarkdownHeading(text, heading)) {
    entries_.push_back(ContentsEntry{line.record->offset, line.number, Squeezed(heading), level, false});
  }
}

Contents Assembler::Finish(uint64_t text_end) {
  EndRun(-1);
  Contents c;
  c.text_end = text_end;
  if (!ended_) body_end_ = text_end;
  c.body = {body_begin_, std::max(body_begin_, body_end_)};
  if (started_) c.header = {0, body_begin_};
  if (ended_) c.footer = {c.body.end, text_end};
  if (started_) {
    static constexpr TitleField Order[3] = {TitleField::Title, TitleField::Author, TitleField::Translator};
    for (const TitleField field : Order) {
      const auto& value = fields_[static_cast<int>(field)];
      const auto& editor = fields_[static_cast<int>(TitleField::Editor)];
      if (value) {
        c.title_lines.push_back({field, *value});
      } else if (field == TitleField::Translator && editor) {
        c.title_lines.push_back({TitleField::Editor, *editor});
      }
    }
  }
  // An entry stands one deeper than an outer division before it.
  int outermost = 1 << 20;
  for (ContentsEntry& e : entries_) {
    const int rank = e.depth;
    e.depth = rank >= 0 && rank > outermost ? 1 : 0;
    if (rank >= 0) outermost = std::min(outermost, rank);
  }
  c.headings = entries_.size();
  // Text before the first heading is a range of its own, so that nothing is
  // lost and every heading still opens at itself.
  if (first_text_ && first_text_at_ < c.body.end && (entries_.empty() || first_text_at_ < entries_.front().offset)) {
    entries_.insert(entries_.begin(), std::move(*first_text_));
  }
  c.entries = std::move(entries_);
  return c;
}

Assembly::Assembly(TextKind kind) : assembler_(std::make_unique<Assembler>(kind)) {}
Assembly::~Assembly() = default;

bool Assembly::Add(PieceRecords piece) {
  if (done_) return false;
  const bool ended = piece.text_ended;
  // A line left open by the piece before ends where this piece's first
  // line starts, at a 26, or where the bytes are over.
  if (pending_ && pending_->end_open && (piece.lines > 0 || ended || piece.ran_out)) {
    CloseLine(*pending_, piece.lines > 0 ? piece.first_line : piece.end);
  }
  // A piece no line starts in (inside a long line, or past the end of a
  // source grown shorter) changes nothing else.
  if (piece.lines > 0 || ended || first_ || piece.ran_out) text_end_ = piece.end;
  first_ = false;
  // After the body only the text's end matters.
  if (piece.lines > 0 && !stopped_) {
    if (pending_) Read(*pending_, piece.first_blank);
    pending_.reset();
    if (!stopped_) pending_ = std::move(piece);
  }
  // The text ends in the first piece that met a 26; what follows is no text.
  if (ended) done_ = true;
  return !done_;
}

void Assembly::Read(const PieceRecords& piece, bool next_first_blank) {
  for (const LineRecord& r : piece.records) {
    const Line line{&r,
                    piece.TextOf(r),
                    lines_before_piece_ + r.line + 1,
                    r.lines_before + lines_carried_,
                    r.nonblank_before + nonblank_carried_,
                    r.line == 0 ? last_blank_ : (r.flags & LineRecord::PrevBlank) != 0,
                    r.line + 1 == piece.lines ? next_first_blank : (r.flags & LineRecord::NextBlank) != 0};
    lines_carried_ = nonblank_carried_ = 0;
    if (!assembler_->Take(line)) {
      stopped_ = true;
      return;
    }
  }
  if (piece.records.empty()) {
    lines_carried_ += piece.lines;
    nonblank_carried_ += piece.nonblank_after;
  } else {
    lines_carried_ = piece.lines_after;
    nonblank_carried_ = piece.nonblank_after;
  }
  last_blank_ = piece.last_blank;
  lines_before_piece_ += piece.lines;
}

void Assembly::CloseLine(PieceRecords& piece, uint64_t end) {
  piece.end = end;
  if (!piece.records.empty() && piece.records.back().line + 1 == piece.lines) piece.records.back().end = end;
  piece.end_open = false;
}

Contents Assembly::Finish() {
  // A line still open runs to the end of what was read.
  if (pending_ && pending_->end_open) CloseLine(*pending_, text_end_);
  // The last piece's last line is followed by the end of the text.
  if (pending_ && !stopped_) Read(*pending_, true);
  pending_.reset();
  return assembler_->Finish(text_end_);
}

}  // namespace quire::contents
