// Which lines are headings on their own, and of what kind and number.
#include "contents/heading.h"

#include <gtest/gtest.h>

namespace quire::contents {
namespace {

struct HeadingCase {
  const char* line;
  HeadingKind kind;
  uint32_t number;
  bool bare;
};

class HeadingForms : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingForms, ParsesKindNumberAndBareness) {
  const HeadingCase& c = GetParam();
  const Heading h = ParseHeading(c.line);
  EXPECT_EQ(h.kind, c.kind) << c.line;
  EXPECT_EQ(h.number, c.number) << c.line;
  EXPECT_EQ(h.bare, c.bare) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HeadingForms,
    ::testing::Values(
        HeadingCase{"CHAPTER I", HeadingKind::Chapter, 1, true},
        HeadingCase{"CHAPTER XLIV.", HeadingKind::Chapter, 44, true},
        HeadingCase{"Chapter 12", HeadingKind::Chapter, 12, true},
        HeadingCase{"Chapter 3: The Storm", HeadingKind::Chapter, 3, false},
        HeadingCase{"CHAPTER III. Oil and Wicks", HeadingKind::Chapter, 3, false},
        HeadingCase{"CHAPTER V THE FLIGHT", HeadingKind::Chapter, 5, false},
        HeadingCase{"CHAPTER ONE", HeadingKind::Chapter, 1, true},
        HeadingCase{"Chapter Twenty-One", HeadingKind::Chapter, 21, true},
        HeadingCase{"CHAPTER THE FIRST", HeadingKind::Chapter, 1, true},
        HeadingCase{"Chapter iv", HeadingKind::Chapter, 4, true},
        HeadingCase{"BOOK THE LAST\xE2\x80\x94THE TRACK OF A STORM", HeadingKind::Book, 9999, false},
        HeadingCase{"Book II", HeadingKind::Book, 2, true}, HeadingCase{"PART FIRST", HeadingKind::Part, 1, true},
        HeadingCase{"ACT III", HeadingKind::Act, 3, true},
        HeadingCase{"SCENE 2. A room in the castle.", HeadingKind::Scene, 2, false},
        HeadingCase{"STAVE ONE.", HeadingKind::Stave, 1, true}, HeadingCase{"Letter 4", HeadingKind::Letter, 4, true},
        HeadingCase{"PROLOGUE", HeadingKind::Prologue, 0, false},
        HeadingCase{"Epilogue.", HeadingKind::Epilogue, 0, false},
        HeadingCase{"PREFACE TO THE SECOND EDITION", HeadingKind::Preface, 0, false},
        HeadingCase{"INTRODUCTION", HeadingKind::Introduction, 0, false},
        HeadingCase{"XIV", HeadingKind::Roman, 14, true}, HeadingCase{"IV.", HeadingKind::Roman, 4, true},
        HeadingCase{"II. The Return", HeadingKind::Roman, 2, false},
        // Not headings: sentences, words that look like numerals, bad numerals.
        HeadingCase{"Chapter 5 of the story was long.", HeadingKind::None, 0, false},
        HeadingCase{"CHAPTER", HeadingKind::None, 0, false},
        HeadingCase{"CHAPTERS 1 TO 4", HeadingKind::None, 0, false},
        HeadingCase{"Chapter 1a", HeadingKind::None, 0, false},
        HeadingCase{"Book I read twice", HeadingKind::None, 0, false},
        HeadingCase{"Part of the crowd", HeadingKind::None, 0, false},
        HeadingCase{"chapter 1", HeadingKind::None, 0, false}, HeadingCase{"CHAPTER IIII", HeadingKind::None, 0, false},
        HeadingCase{"Prologue to the tale was short", HeadingKind::None, 0, false},
        HeadingCase{"MIX", HeadingKind::None, 0, false}, HeadingCase{"I think so.", HeadingKind::None, 0, false},
        HeadingCase{"Introductions", HeadingKind::None, 0, false},
        HeadingCase{"CHAPTER 123456", HeadingKind::None, 0, false}));

struct MarkerCase {
  const char* line;
  Marker marker;
};

class Markers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(Markers, TellsOpeningFromClosing) {
  EXPECT_EQ(ParseMarker(GetParam().line), GetParam().marker) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Markers,
    ::testing::Values(MarkerCase{"*** START OF THE PROJECT GUTENBERG EBOOK EMMA ***", Marker::Start},
                      MarkerCase{"*** START OF THIS PROJECT GUTENBERG EBOOK EMMA ***", Marker::Start},
                      MarkerCase{"***START OF THE PROJECT GUTENBERG EBOOK", Marker::Start},
                      MarkerCase{"*END*THE SMALL PRINT! FOR PUBLIC DOMAIN ETEXTS*Ver.04.29.93*END*", Marker::Start},
                      MarkerCase{"*** END OF THE PROJECT GUTENBERG EBOOK EMMA ***", Marker::End},
                      MarkerCase{"***END OF THE PROJECT GUTENBERG EBOOK", Marker::End},
                      MarkerCase{"End of Project Gutenberg's Emma, by Jane Austen", Marker::End},
                      MarkerCase{"End of the Project Gutenberg EBook of Emma", Marker::End},
                      MarkerCase{"end of project gutenberg's emma", Marker::End},
                      MarkerCase{"*** START: FULL LICENSE ***", Marker::None},
                      MarkerCase{"*** END OF CHAPTER ***", Marker::None},
                      MarkerCase{"End of the first part", Marker::None}));

TEST(MarkdownHeadings, LevelAndTextAsWritten) {
  struct Case {
    const char* line;
    int level;
    const char* text;
  };
  const Case cases[] = {
      {"# Start", 1, "Start"},
      {"## Next *step* ##", 2, "Next *step*"},
      {"   # Indented", 1, "Indented"},
      {"    # Code", 0, ""},
      {"### Deeper", 0, ""},
      {"#hashtag", 0, ""},
      {"#", 0, ""},
      {"## C# #", 2, "C#"},
  };
  for (const Case& c : cases) {
    std::string_view text;
    EXPECT_EQ(ParseMarkdownHeading(c.line, text), c.level) << c.line;
    if (c.level > 0) {
      EXPECT_EQ(text, c.text) << c.line;
    }
  }
}

TEST(MarkdownFences, OpeningAndClosing) {
  EXPECT_EQ(ParseFence("```cpp", false).length, 3u);
  EXPECT_EQ(ParseFence("~~~~", false).mark, '~');
  EXPECT_EQ(ParseFence("``", false).length, 0u);
  EXPECT_EQ(ParseFence("``` not closing", true).length, 0u);
  EXPECT_EQ(ParseFence("```a`b", false).length, 0u);
  EXPECT_EQ(ParseFence("    ```", false).length, 0u);
}

}  // namespace
}  // namespace quire::contents
