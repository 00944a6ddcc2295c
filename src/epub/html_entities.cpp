#include "epub/html_entities.h"

#include <algorithm>
#include <iterator>

namespace quire::epub {
namespace {

// Held in the entry itself, not pointed to: a table of pointers would be
// relocated, so written to, in every start of the program, books and text
// files that never look an entity up included.
struct Entity {
  char name[32];  // the longest name has 31 letters
  char text[8];   // the longest text has 6 bytes
};

// Sorted by name, byte by byte (tools/gen_html_entities.py writes it).
constexpr Entity Entities[] = {
#include "epub/html_entities.inc"
};

}  // namespace

std::optional<std::string_view> HtmlEntity(std::string_view name) {
  const auto it = std::lower_bound(std::begin(Entities), std::end(Entities), name,
                                   [](const Entity& e, std::string_view n) { return std::string_view(e.name) < n; });
  if (it == std::end(Entities) || std::string_view(it->name) != name) return std::nullopt;
  return std::string_view(it->text);
}

}  // namespace quire::epub
