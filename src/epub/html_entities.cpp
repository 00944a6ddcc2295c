#include "epub/html_entities.h"

#include <algorithm>
#include <iterator>

namespace quire::epub {
namespace {

struct Entity {
  std::string_view name;
  std::string_view text;
};

// Sorted by name, byte by byte (tools/gen_html_entities.py writes it).
constexpr Entity Entities[] = {
#include "epub/html_entities.inc"
};

}  // namespace

std::optional<std::string_view> HtmlEntity(std::string_view name) {
  const auto it = std::lower_bound(std::begin(Entities), std::end(Entities), name,
                                   [](const Entity& e, std::string_view n) { return e.name < n; });
  if (it == std::end(Entities) || it->name != name) return std::nullopt;
  return it->text;
}

}  // namespace quire::epub
