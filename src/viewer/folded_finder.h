// Looks for an upper-cased text in bytes shown to it piece by piece, with
// a..z folded to upper case: a quick test of whether a stretch of the
// chapter can hold a search hit at all. The bytes of a decoded chapter are
// decoded first, so the text is looked for among the characters shown.
// Internal to viewer/: no other folder includes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_encoding.h"

namespace quire {

class FoldedFinder {
 public:
  explicit FoldedFinder(std::string_view upper_text, TextEncoding encoding = TextEncoding::Cp437)
      : text_(upper_text), decoder_(encoding) {
    // Room for the longest carry now, so that feeding never allocates.
    carry_.reserve(2 * text_.size());
    scratch_.reserve(2 * text_.size());
    if (encoding != TextEncoding::Cp437) shown_.resize(DecodedPiece * TextDecoder::MostCellsPerByte + 3);
  }

  void Reset() {
    found_ = false;
    carry_.clear();
    decoder_.Reset();
    cells_ = 0;
  }
  // The next piece of the stretch; a match may straddle pieces.
  void Feed(std::string_view bytes);
  bool found() const { return found_; }
  // Characters shown of the pieces fed since the last Reset.
  uint64_t cells() const { return cells_; }
  bool decoding() const { return !shown_.empty(); }
  // No character is half way through its bytes.
  bool between_characters() const { return decoder_.between_characters(); }

 private:
  static constexpr size_t DecodedPiece = 4096;

  // Feed with the bytes as shown.
  void FeedShown(std::string_view cells);

  std::string text_;
  std::string carry_;    // the folded tail of the pieces so far
  std::string scratch_;  // carry and the folded new piece
  TextDecoder decoder_;
  std::string shown_;  // a decoded piece
  uint64_t cells_ = 0;
  bool found_ = false;
};

}  // namespace quire
