// What the markup events come to whichever parser reads them: recordings
// played again, the choice between the XML and the HTML reading, and the
// small helpers every reader of the events uses.
#include <algorithm>
#include <cstdint>
#include <cstring>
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

// Text's length is kept in four bytes of its own, so that text the parser
// hands over in pieces grows one event in place.
uint32_t GetTextLength(std::string_view in, size_t at) {
  uint32_t n = 0;
  std::memcpy(&n, in.data() + at, sizeof n);
  return n;
}

}  // namespace

void MarkupRecording::Keep(std::string_view s) {
  PutLength(events_, s.size());
  events_.append(s);
}

void MarkupRecording::Start(std::string_view name, std::span<const Attribute> attributes) {
  last_text_ = std::string::npos;
  events_.push_back(static_cast<char>(Kind::Start));
  Keep(name);
  PutLength(events_, attributes.size());
  for (const Attribute& a : attributes) {
    Keep(a.name);
    Keep(a.value);
  }
}

void MarkupRecording::Text(std::string_view text) {
  text_size_ += text.size();
  while (!text.empty()) {
    if (last_text_ == std::string::npos || GetTextLength(events_, last_text_) == UINT32_MAX) {
      events_.push_back(static_cast<char>(Kind::Text));
      last_text_ = events_.size();
      events_.append(sizeof(uint32_t), '\0');
    }
    const uint32_t held = GetTextLength(events_, last_text_);
    const auto piece = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX - held));
    const uint32_t now = held + piece;
    std::memcpy(events_.data() + last_text_, &now, sizeof now);
    events_.append(text.substr(0, piece));
    text.remove_prefix(piece);
  }
}

void MarkupRecording::End(std::string_view name) {
  last_text_ = std::string::npos;
  events_.push_back(static_cast<char>(Kind::End));
  Keep(name);
}

void MarkupRecording::Reserve(size_t bytes) { events_.reserve(bytes); }

void MarkupRecording::Clear() {
  events_.clear();
  last_text_ = std::string::npos;
  text_size_ = 0;
}

void MarkupRecording::Replay(MarkupSink& sink) const {
  const std::string_view in(events_);
  std::vector<Attribute> attributes;
  size_t at = 0;
  while (at < in.size()) {
    const auto kind = static_cast<Kind>(in[at++]);
    if (kind == Kind::Text) {
      const uint32_t n = GetTextLength(in, at);
      at += sizeof n;
      sink.Text(in.substr(at, n));
      at += n;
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

Parsed RecordMarkup(std::string_view bytes, MarkupRecording& recording) {
  recording.Reserve(bytes.size());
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
