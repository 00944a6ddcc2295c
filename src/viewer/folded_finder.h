// Looks for an upper-cased text in bytes shown to it piece by piece, with
// a..z folded to upper case: a quick test of whether a stretch of the
// chapter can hold a search hit at all.
#pragma once

#include <string>
#include <string_view>

namespace quire {

class FoldedFinder {
 public:
  explicit FoldedFinder(std::string_view upper_text) : text_(upper_text) {
    // Room for the longest carry now, so that feeding never allocates.
    carry_.reserve(2 * text_.size());
    scratch_.reserve(2 * text_.size());
  }

  void Reset() {
    found_ = false;
    carry_.clear();
  }
  // The next piece of the stretch; a match may straddle pieces.
  void Feed(std::string_view bytes);
  bool found() const { return found_; }

 private:
  std::string text_;
  std::string carry_;    // the folded tail of the pieces so far
  std::string scratch_;  // carry and the folded new piece
  bool found_ = false;
};

}  // namespace quire
