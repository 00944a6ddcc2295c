// The markup of a book's files as a stream of events: an element's start
// with its attributes, text, an element's end. The rules that turn a
// package, a contents page or a chapter into something the reader shows are
// written once over these events, whatever parser produced them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quire::epub {

// Names are in lower case (ASCII) and without their namespace prefix, but
// for attributes of the EPUB namespace, which are "epub:NAME" however the
// file spells the prefix. Values and text are UTF-8.
struct Attribute {
  std::string_view name;
  std::string_view value;
};

class MarkupSink {
 public:
  virtual ~MarkupSink() = default;
  virtual void Start(std::string_view name, std::span<const Attribute> attributes) = 0;
  virtual void Text(std::string_view text) = 0;
  virtual void End(std::string_view name) = 0;
};

// What parsing a file came to.
enum class Parsed {
  Whole,    // well formed, read to its end
  Damaged,  // malformed: the events are what could be recovered
};

// Parses `bytes` as XML (XHTML included), decoded as the file declares: a
// byte order mark, the XML declaration's encoding, a meta charset, else
// UTF-8. Nothing outside the bytes is ever loaded: no external entity, no
// DTD, no network. HTML's named entities are known without a DTD. A
// malformed file is read on as far as the parser can recover.
Parsed ParseXml(std::string_view bytes, MarkupSink& sink);
// The same bytes through the HTML parser, which recovers from more (tags
// never closed, stray ends); its names are folded to lower case as well.
Parsed ParseHtml(std::string_view bytes, MarkupSink& sink);

// Events kept in memory to be played again, as often as needed: a chapter
// is looked over once for its notes before it is turned into text. Each
// event is a kind byte and its strings, each string led by its length, in
// blocks of a few dozen KiB, so that a chapter's recording costs little
// more than its text, and can be let go of block by block as it is played
// the last time.
class MarkupRecording final : public MarkupSink {
 public:
  void Start(std::string_view name, std::span<const Attribute> attributes) override;
  void Text(std::string_view text) override;
  void End(std::string_view name) override;

  // Nothing recorded.
  void Clear();
  void Replay(MarkupSink& sink) const;
  // Replay, each block freed once it is played, leaving nothing recorded:
  // what it turns into takes the room the recording gave back.
  void ReplayLastTime(MarkupSink& sink);
  // The bytes of text recorded, a measure of how much a reading recovered.
  size_t text_size() const { return text_size_; }

 private:
  // The block to write an event of `size` bytes to.
  std::string& Room(size_t size);
  static void ReplayBlock(std::string_view block, MarkupSink& sink, std::vector<Attribute>& attributes);

  std::vector<std::string> blocks_;
  size_t last_text_ = std::string::npos;  // where, in the last block, the last event's text starts, when it is text
  size_t text_size_ = 0;
};

// The XML reading (ParseXml's) recorded, in place of what `recording` held.
Parsed RecordXml(std::string_view bytes, MarkupRecording& recording);
// The XML reading recorded; when the file is malformed, the HTML reading
// instead, unless it recovered less than half as much text.
Parsed RecordMarkup(std::string_view bytes, MarkupRecording& recording);

// Space, tab, line feed, carriage return or form feed: XML's white space.
inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// The attribute's value, or "" when it is absent.
std::string_view AttributeValue(std::span<const Attribute> attributes, std::string_view name);
// True when `list`, a space-separated list of words, holds `word`.
bool HasWord(std::string_view list, std::string_view word);
// Text with every run of XML white space made one space, and none at the ends.
std::string Squeezed(std::string_view text);

}  // namespace quire::epub
