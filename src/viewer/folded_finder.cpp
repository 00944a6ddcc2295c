#include "viewer/folded_finder.h"

#include <string.h>

namespace quire {

void FoldedFinder::Feed(std::string_view bytes) {
  if (found_ || text_.empty()) {
    found_ = true;
    return;
  }
  scratch_.assign(carry_);
  const size_t from = scratch_.size();
  scratch_.resize(from + bytes.size());
  char* out = scratch_.data() + from;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  found_ = ::memmem(scratch_.data(), scratch_.size(), text_.data(), text_.size()) != nullptr;
  // Keep what a match beginning in this piece could still need.
  const size_t keep = std::min(scratch_.size(), text_.size() - 1);
  carry_.assign(scratch_, scratch_.size() - keep, keep);
}

}  // namespace quire
