// What the markup events come to whichever parser reads them: recordings
// played again, the choice between the XML and the HTML reading, and the
// small helpers every reader of the events uses.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "epub/markup.h"

namespace quire::epub {

namespace {

enum class Kind : char { Start, Text, End };

// A string's length, seven bits a byte, low bits first.
void PutLength(std::string& out, size_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>(0x80 | (n & 0x7F)));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

size_t GetLength(std::string_view in, size_t& at) {
  size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(in[at++]);
    n |= static_cast<size_t>(b & 0x7F) << shift;
    if (b < 0x80) return n;
  }
}

std::string_view GetString(std::string_view in, size_t& at) {
  const size_t n = GetLength(in, at);
  const std::string_view s = in.substr(at, n);
  at += n;
  return s;
}

// How many bytes PutLength writes for `n`.
size_t LengthSize(size_t n) {
  size_t size = 1;
  for (; n >= 0x80; n >>= 7) ++size;
  return size;
}

// Events are written to blocks of this size (or to one of their own, when
// larger), never across two, so that each block is played on its own.
constexpr size_t BlockSize = size_t{32} << 10;

void Put(std::string& out, std::string_view s) {
  PutLength(out, s.size());
  out.append(s);
}

size_t PutSize(std::string_view s) { return LengthSize(s.size()) + s.size(); }

}  // namespace

std::string& MarkupRecording::Room(size_t size) {
  if (blocks_.empty() || blocks_.back().size() + size > blocks_.back().capacity()) {
    blocks_.emplace_back().reserve(std::max(BlockSize, size));
  }
  return blocks_.back();
}

void MarkupRecording::Start(std::string_view name, std::span<const Attribute> attributes) {
  last_text_ = std::string::npos;
  size_t size = 1 + PutSize(name) + LengthSize(attributes.size());
  for (const Attribute& a : attributes) size += PutSize(a.name) + PutSize(a.value);
  std::string& block = Room(size);
  block.push_back(static_cast<char>(Kind::Start));
  Put(block, name);
  PutLength(block, attributes.size());
  for (const Attribute& a : attributes) {
    Put(block, a.name);
    Put(block, a.value);
  }
}

void MarkupRecording::Text(std::string_view text) {
  text_size_ += text.size();
  if (last_text_ == std::string::npos) {
    std::string& block = Room(1 + PutSize(text));
    block.push_back(static_cast<char>(Kind::Text));
    last_text_ = block.size();
    Put(block, text);
    return;
  }
  // Text the parser hands over in pieces is kept as one, in the block it
  // began in (which grows for it when it must): its length written again,
  // the text moved along when the length takes a byte more.
  std::string& block = blocks_.back();
  size_t at = last_text_;
  const size_t held = GetLength(block, at);
  const size_t old_size = at - last_text_;
  const size_t new_size = LengthSize(held + text.size());
  block.append(text);
  if (new_size > old_size) block.insert(last_text_ + old_size, new_size - old_size, '\0');
  std::string length;
  PutLength(length, held + text.size());
  block.replace(last_text_, new_size, length);
}

void MarkupRecording::End(std::string_view name) {
  last_text_ = std::string::npos;
  std::string& block = Room(1 + PutSize(name));
  block.push_back(static_cast<char>(Kind::End));
  Put(block, name);
}

void MarkupRecording::Clear() {
  blocks_.clear();
  last_text_ = std::string::npos;
  text_size_ = 0;
}

void MarkupRecording::ReplayBlock(std::string_view in, MarkupSink& sink, std::vector<Attribute>& attributes) {
  size_t at = 0;
  while (at < in.size()) {
    const auto kind = static_cast<Kind>(in[at++]);
    if (kind == Kind::Text) {
      sink.Text(GetString(in, at));
      continue;
    }
    const std::string_view name = GetString(in, at);
    if (kind == Kind::End) {
      sink.End(name);
      continue;
    }
    attributes.clear();
    for (size_t count = GetLength(in, at); count > 0; --count) {
      const std::string_view attribute = GetString(in, at);
      attributes.push_back({attribute, GetString(in, at)});
    }
    sink.Start(name, attributes);
  }
}

void MarkupRecording::Replay(MarkupSink& sink) const {
  std::vector<Attribute> attributes;
  for (const std::string& block : blocks_) ReplayBlock(block, sink, attributes);
}

void MarkupRecording::ReplayLastTime(MarkupSink& sink) {
  std::vector<Attribute> attributes;
  for (std::string& block : blocks_) {
    ReplayBlock(block, sink, attributes);
    std::string().swap(block);
  }
  Clear();
}

Parsed RecordMarkup(std::string_view bytes, MarkupRecording& recording) {
  if (RecordXml(bytes, recording) == Parsed::Whole) return Parsed::Whole;
  // The HTML parser recovers as a browser would, but for the rare file that
  // it reads much less of than the XML parser did.
  MarkupRecording html;
  ParseHtml(bytes, html);
  if (2 * html.text_size() >= recording.text_size()) recording = std::move(html);
  return Parsed::Damaged;
}

std::string_view AttributeValue(std::span<const Attribute> attributes, std::string_view name) {
  for (const Attribute& a : attributes) {
    if (a.name == name) return a.value;
  }
  return "";
}

bool HasWord(std::string_view list, std::string_view word) {
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && IsXmlSpace(list[i])) ++i;
    size_t end = i;
    while (end < list.size() && !IsXmlSpace(list[end])) ++end;
    if (end > i && list.substr(i, end - i) == word) return true;
    i = end;
  }
  return false;
}

std::string Squeezed(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (IsXmlSpace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace quire::epub
