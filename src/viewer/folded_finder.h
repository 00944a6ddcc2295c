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
    if (encoding != TextEncoding::Cp437) {
      shown_.resize(DecodedPiece * TextDecoder::MostCellsPerByte + 3);
      if (!text_.empty()) FindStarters(encoding);
    }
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
  // Decoding: false when none of `bytes` starts a character (or a malformed
  // sequence) that shows the text's first character, so that no match can
  // start among them and they need not be decoded. True when one may.
  bool MayStartIn(std::string_view bytes) const;

 private:
  static constexpr size_t DecodedPiece = 4096;

  // Feed with the bytes as shown.
  void FeedShown(std::string_view cells);
  // The bytes MayStartIn looks for.
  void FindStarters(TextEncoding encoding);
  // MayStartIn over whole vectors of bytes from `i` on, which is left at
  // the first byte not looked at.
  bool StartsInSse2(const unsigned char* p, size_t n, size_t& i) const;
  bool StartsInAvx2(const unsigned char* p, size_t n, size_t& i) const;

  // Bytes that start a character showing the text's first character, as
  // ranges: the ASCII character (a letter as letter_ below), the UTF-8 lead bytes or
  // Latin-1 bytes whose characters may show it, and every lead byte of
  // more than two bytes. Too many ranges make one of all bytes above ASCII.
  struct ByteRange {
    uint8_t low;
    uint8_t high;
  };
  static constexpr size_t MostRanges = 6;
  ByteRange starters_[MostRanges] = {};
  size_t starter_count_ = 0;
  uint8_t letter_ = 0;  // the first character's small letter, when it is one: both cases start

  std::string text_;
  std::string carry_;    // the folded tail of the pieces so far
  std::string scratch_;  // carry and the folded new piece
  TextDecoder decoder_;
  std::string shown_;  // a decoded piece
  uint64_t cells_ = 0;
  bool found_ = false;
};

}  // namespace quire
