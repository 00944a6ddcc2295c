// What the markup events come to whichever parser reads them: recordings
// played again, the choice between the XML and the HTML reading, and the
// small helpers every reader of the events uses.
#include <utility>
#include <vector>

#include "epub/markup.h"

namespace quire::epub {

size_t MarkupRecording::Keep(std::string_view s) {
  const size_t at = strings_.size();
  strings_.append(s);
  return at;
}

void MarkupRecording::Start(std::string_view name, std::span<const Attribute> attributes) {
  events_.push_back({Kind::Start, static_cast<uint32_t>(attributes.size()), Keep(name), name.size()});
  for (const Attribute& a : attributes) {
    const size_t name_at = Keep(a.name);
    attributes_.push_back({name_at, a.name.size(), Keep(a.value), a.value.size()});
  }
}

void MarkupRecording::Text(std::string_view text) {
  text_size_ += text.size();
  // Text the parser hands over in pieces is kept as one.
  if (!events_.empty() && events_.back().kind == Kind::Text &&
      events_.back().offset + events_.back().size == strings_.size()) {
    strings_.append(text);
    events_.back().size += text.size();
    return;
  }
  events_.push_back({Kind::Text, 0, Keep(text), text.size()});
}

void MarkupRecording::End(std::string_view name) { events_.push_back({Kind::End, 0, Keep(name), name.size()}); }

void MarkupRecording::Reserve(size_t bytes) {
  strings_.reserve(bytes);
  events_.reserve(bytes / 16);
  attributes_.reserve(bytes / 64);
}

void MarkupRecording::Replay(MarkupSink& sink) const {
  const std::string_view all(strings_);
  std::vector<Attribute> attributes;
  size_t next_attribute = 0;
  for (const Event& e : events_) {
    const std::string_view s = all.substr(e.offset, e.size);
    switch (e.kind) {
      case Kind::Start:
        attributes.clear();
        for (uint32_t i = 0; i < e.attributes; ++i, ++next_attribute) {
          const Stored& a = attributes_[next_attribute];
          attributes.push_back({all.substr(a.name_offset, a.name_size), all.substr(a.value_offset, a.value_size)});
        }
        sink.Start(s, attributes);
        break;
      case Kind::Text:
        sink.Text(s);
        break;
      case Kind::End:
        sink.End(s);
        break;
    }
  }
}

Parsed RecordMarkup(std::string_view bytes, MarkupRecording& recording) {
  recording.Reserve(bytes.size());
  if (ParseXml(bytes, recording) == Parsed::Whole) return Parsed::Whole;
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
