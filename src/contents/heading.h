// What one line of a text says on its own: a chapter heading and of which
// kind, a frame marker, a title field of the header, a Markdown heading or
// fence. Pure functions over a line's bytes (its line end left out); the
// keywords are ASCII, so the bytes need no decoding.
// Internal to contents/: no other folder includes it.
#pragma once

#include <cstdint>
#include <string_view>

namespace quire::contents {

// Spaces and tabs; the bytes a heading may be indented or followed by.
inline bool IsSpace(char c) { return c == ' ' || c == '\t'; }
std::string_view Trimmed(std::string_view line);
inline bool IsBlank(std::string_view line) { return Trimmed(line).empty(); }

enum class HeadingKind : uint8_t {
  None,
  Book,
  Part,
  Act,
  Chapter,
  Scene,
  Stave,
  Letter,
  Roman,  // a roman numeral alone, or before ". " and a title
  Prologue,
  Epilogue,
  Preface,
  Introduction,
};

struct Heading {
  HeadingKind kind = HeadingKind::None;
  uint32_t number = 0;  // 0 where the kind takes none
  // Only a numbered heading and punctuation: a title line may follow it.
  bool bare = false;
  explicit operator bool() const { return kind != HeadingKind::None; }
};

// The heading a trimmed line is, if any.
Heading ParseHeading(std::string_view trimmed);

// How far down the divisions a kind stands: a book or part holds chapters;
// -1 for the ones that stand on their own (a preface, an epilogue).
int HeadingRank(HeadingKind kind);

enum class Marker : uint8_t { None, Start, End };
// The lines that open and close the body of a distributed etext.
Marker ParseMarker(std::string_view trimmed);

enum class Field : uint8_t { None, Title, Author, Translator, Editor };
// A header line "Title: ...", with its value trimmed into `value`.
Field ParseField(std::string_view trimmed, std::string_view& value);

// An ATX heading of level 1 or 2 ("# Text", "## Text ##"): its level, and
// its text into `text`; 0 for any other line.
int ParseMarkdownHeading(std::string_view line, std::string_view& text);

// A code fence ("```" or "~~~", three or more, up to three spaces in):
// its character and length; length 0 when the line is none. `closing`
// asks for a closing fence, which carries nothing after its run.
struct Fence {
  char mark = 0;
  size_t length = 0;
};
Fence ParseFence(std::string_view line, bool closing);

}  // namespace quire::contents
