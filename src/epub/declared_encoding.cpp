/*
 * Finds the encoding name written in a document's bytes by plain scanning, without parsing the
 * markup. The XML and meta lookups each cut out the stretch that may hold a declaration and hand
 * it to ValueAfter. A name found is a view into the caller's bytes, which must outlive it.
 */
#include "epub/declared_encoding.h"

#include <algorithm>
#include <cctype>

namespace quire::epub {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The word that follows `key=` in `s` (quotes and spaces skipped), or "".
std::string_view ValueAfter(std::string_view s, std::string_view key) {
  for (size_t at = 0; at + key.size() <= s.size(); ++at) {
    if (!EqualsNoCase(s.substr(at, key.size()), key)) continue;
    size_t i = at + key.size();
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    // A key with no = after it is passed over and the search goes on; the first one with = settles
    // the result, even when its value is empty.
    if (i >= s.size() || s[i] != '=') continue;
    ++i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '"' || s[i] == '\'')) ++i;
    const size_t begin = i;
    while (i < s.size() &&
           (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '_' || s[i] == '.' || s[i] == ':'))
      ++i;
    return s.substr(begin, i - begin);
  }
  return "";
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool HasByteOrderMark(std::string_view b) {
  return b.starts_with("\xEF\xBB\xBF") || b.starts_with("\xFE\xFF") || b.starts_with("\xFF\xFE");
}

std::string_view DeclaredInXml(std::string_view b) {
  if (!b.starts_with("<?xml")) return "";
  const size_t end = b.find("?>");
  // Without a closing ?>, end is npos and the whole input is searched.
  return ValueAfter(b.substr(0, end), "encoding");
}

std::string_view DeclaredInMeta(std::string_view b) {
  const std::string_view head = b.substr(0, 4096);
  for (size_t at = 0; (at = head.find('<', at)) != std::string_view::npos; ++at) {
    if (!EqualsNoCase(head.substr(at, 5), "<meta")) continue;
    const size_t close = head.find('>', at);
    // The key may stand inside another attribute's value: content="text/html; charset=utf-8" gives
    // utf-8, ended by the quote.
    const std::string_view found = ValueAfter(head.substr(at, close - at), "charset");
    if (!found.empty()) return found;
  }
  return "";
}

}  // namespace quire::epub
