// Finding the chapters of whole texts, written here for each case.
#include "contents/contents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace quire {
namespace {

// Two paragraphs of prose, none of whose lines reads as a heading.
std::string Prose() {
  // The text starts without a blank line and ends with one line end, so a heading put in front
  // must bring its own blank line, and a line appended after it carries on the second paragraph.
  return "It was the best of times, it was the worst of times, it was the age\n"
         "of wisdom, it was the age of foolishness, it was the epoch of belief.\n"
         "There were a king with a large jaw and a queen with a plain face.\n"
         "\n"
         "In both countries it was clearer than crystal to the lords of the\n"
         "State preserves of loaves and fishes, that things in general were\n"
         "settled for ever.\n";
}

// Each heading after blank lines, with prose after it.
std::string Text(const std::vector<std::string>& headings) {
  std::string text;
  for (const std::string& h : headings) text += "\n\n\n" + h + "\n\n" + Prose();
  return text;
}

std::vector<std::string> Labels(const Contents& c) {
  std::vector<std::string> labels;
  for (const ContentsEntry& e : c.entries) {
    // The entry for the matter before the first chapter is left out, so a test can list just its
    // headings whether or not its text opens with a title page. Tests that care about that entry
    // look at entries[0] themselves.
    if (!e.front_matter) labels.push_back(e.label);
  }
  return labels;
}

std::vector<int> Depths(const Contents& c) {
  std::vector<int> depths;
  for (const ContentsEntry& e : c.entries) {
    if (!e.front_matter) depths.push_back(e.depth);
  }
  return depths;
}

// Every entry's offset is the start of a line that holds its heading.
void ExpectAtHeadings(const std::string& text, const Contents& c) {
  for (const ContentsEntry& e : c.entries) {
    // A fatal check, since the next line indexes the text with this offset. It returns from this
    // helper only; the calling test goes on.
    ASSERT_LE(e.offset, text.size());
    // Offset 0 is tested first because offset - 1 would wrap around there. A CR counts as well as
    // an LF, since some texts end their lines with a CR alone.
    EXPECT_TRUE(e.offset == 0 || text[e.offset - 1] == '\n' || text[e.offset - 1] == '\r') << e.label;
    // The front matter's offset is where the body starts, which may be a blank line above the line
    // that gives the label, so its words need not stand at the offset.
    if (e.front_matter) continue;
    // Just the first word is compared, because the rest of a label can differ from the file: runs
    // of spaces shrink to one, and a title from a later line is joined on. "III. Oil and Wicks"
    // gives "III"; a label with none of these separators is taken whole.
    const std::string first_word = e.label.substr(0, e.label.find_first_of(" .:"));
    // The offset is that of the line, not of its first letter: for "   Chapter 3: The End  " it
    // lies before the three spaces, which are skipped here.
    const size_t at = text.find_first_not_of(" \t", e.offset);
    EXPECT_EQ(text.compare(at, first_word.size(), first_word), 0) << e.label << " at " << e.offset;
  }
}

TEST(Contents, EachHeadingFormGivesItsChapters) {
  struct Case {
    std::vector<std::string> headings;
    std::vector<std::string> labels;
  };
  // Labels keep the heading's own case and closing period, lose the spaces around them and have
  // inner runs of spaces cut to one. Numbering may start late, as with IX. Two numbered headings
  // alone make no menu, so in the rows with INTRODUCTION or PROLOGUE that unnumbered heading has
  // to count as the third.
  const Case cases[] = {
      {{"CHAPTER I", "CHAPTER II", "CHAPTER III"}, {"CHAPTER I", "CHAPTER II", "CHAPTER III"}},
      {{"Chapter 1", "Chapter 2", "Chapter 3"}, {"Chapter 1", "Chapter 2", "Chapter 3"}},
      {{"CHAPTER ONE", "CHAPTER TWO", "CHAPTER THREE"}, {"CHAPTER ONE", "CHAPTER TWO", "CHAPTER THREE"}},
      {{"Chapter 1. The Start", "Chapter 2. The  Middle", "   Chapter 3: The End  "},
       {"Chapter 1. The Start", "Chapter 2. The Middle", "Chapter 3: The End"}},
      {{"STAVE ONE.", "STAVE TWO.", "STAVE THREE."}, {"STAVE ONE.", "STAVE TWO.", "STAVE THREE."}},
      {{"Letter 1", "Letter 2", "Letter 3"}, {"Letter 1", "Letter 2", "Letter 3"}},
      {{"I.", "II.", "III."}, {"I.", "II.", "III."}},
      {{"IX. The Ninth", "X. The Tenth", "XI. The Eleventh"}, {"IX. The Ninth", "X. The Tenth", "XI. The Eleventh"}},
      {{"PREFACE", "CHAPTER I", "CHAPTER II", "EPILOGUE"}, {"PREFACE", "CHAPTER I", "CHAPTER II", "EPILOGUE"}},
      {{"PROLOGUE", "Chapter the First", "Chapter the Second"},
       {"PROLOGUE", "Chapter the First", "Chapter the Second"}},
      {{"INTRODUCTION", "PART ONE", "PART TWO"}, {"INTRODUCTION", "PART ONE", "PART TWO"}},
  };
  for (const Case& c : cases) {
    const std::string text = Text(c.headings);
    const Contents contents = FindContents(text, TextKind::Plain);
    EXPECT_EQ(Labels(contents), c.labels) << c.headings[0];
    EXPECT_TRUE(contents.has_menu()) << c.headings[0];
    ExpectAtHeadings(text, contents);
  }
}

TEST(Contents, HeadingLikeLinesInsideParagraphsAreNotChapters) {
  // Lines that read as headings but follow text, not a blank line.
  const std::string text =
      Text({"CHAPTER I", "CHAPTER II", "CHAPTER III"}) + "The last words were these:\nCHAPTER IV\nand no more.\n";
  // CHAPTER IV would continue the sequence perfectly, so the missing blank line above it is the
  // one thing that keeps it out.
  EXPECT_EQ(Labels(FindContents(text, TextKind::Plain)),
            (std::vector<std::string>{"CHAPTER I", "CHAPTER II", "CHAPTER III"}));
}

// Η μεγάλη φουρτούνα (the great storm) five times over: 86 characters.
const std::string GreekTitle = [] {
  // The capital is one character of two bytes. Each round of the loop adds two spaces and fifteen
  // two-byte letters, 17 characters in 32 bytes, so the total is 1 + 5 * 17 = 86 characters and 2
  // + 5 * 32 = 162 bytes.
  std::string title = "\xCE\x97";
  for (int i = 0; i < 5; ++i) {
    title +=
        " \xCE\xBC\xCE\xB5\xCE\xB3\xCE\xAC\xCE\xBB\xCE\xB7 \xCF\x86\xCE\xBF\xCF\x85\xCF\x81\xCF\x84\xCE\xBF\xCF\x8D\xCE\xBD\xCE\xB1";
  }
  return title;
}();

TEST(Contents, BareHeadingTakesTheTitleLineAfterIt) {
  struct Case {
    std::string heading;  // the lines from the heading to the prose
    std::string label;
  };
  // A bare heading gets a period before its title unless it already ends in a period or colon,
  // which is kept: "CHAPTER III:" and "  OIL  AND WICKS  " give "CHAPTER III: OIL AND WICKS". The
  // title may stand right under the heading or after one blank line.
  const Case cases[] = {
      {"CHAPTER III\n\nOil and Wicks\n", "CHAPTER III. Oil and Wicks"},
      {"CHAPTER III.\nOil and Wicks\n", "CHAPTER III. Oil and Wicks"},
      {"CHAPTER III:\n\n  OIL  AND WICKS  \n", "CHAPTER III: OIL AND WICKS"},
      {"III\n\nOil and Wicks\n", "III. Oil and Wicks"},
      // Two blank lines: the title line is too far.
      {"CHAPTER III\n\n\nOil and Wicks\n", "CHAPTER III"},
      // A heading with its title already takes no second one.
      {"CHAPTER III. Lamps\n\nOil and Wicks\n", "CHAPTER III. Lamps"},
      // A line of talk, and a paragraph's first line, are no titles.
      {"CHAPTER III\n\n\"Come in,\" she said.\n", "CHAPTER III"},
      {"CHAPTER III\n\nThe lamps were lit at six, and the wicks were trimmed\nwith care.\n", "CHAPTER III"},
      // A title of 86 Greek characters is 162 bytes, and still a title: it is
      // measured in characters.
      {"CHAPTER III\n\n" + GreekTitle + "\n", "CHAPTER III. " + GreekTitle},
  };
  for (const Case& c : cases) {
    // Two chapters come first so that the heading under test is the third of a sequence. Each
    // case's lines already end in a line end, so the extra one makes a blank line that keeps the
    // title line apart from the prose.
    const std::string text = Text({"CHAPTER I", "CHAPTER II"}) + "\n\n" + c.heading + "\n" + Prose();
    const std::vector<std::string> labels = Labels(FindContents(text, TextKind::Plain));
    // Fatal, because labels[2] is read next. It also catches a title line that was taken for a
    // heading of its own.
    ASSERT_EQ(labels.size(), 3u) << c.heading;
    EXPECT_EQ(labels[2], c.label) << c.heading;
  }
}

TEST(Contents, PrintedContentsListIsNotTakenForChapters) {
  const std::string lists[] = {
      // One line an entry.
      "CONTENTS\n\nCHAPTER I. The Start\nCHAPTER II. The Middle\nCHAPTER III. The End\n",
      // Entries apart, each with its title under it.
      "CONTENTS\n\nCHAPTER I\nThe Start\n\nCHAPTER II\nThe Middle\n\nCHAPTER III\nThe End\n",
      // Roman numerals with page numbers.
      "CONTENTS\n\n    I. The Start ........ 1\n\n   II. The Middle ....... 9\n\n  III. The End ....... 20\n",
  };
  for (const std::string& list : lists) {
    const std::string body = Text({"CHAPTER I. The Start", "CHAPTER II. The Middle", "CHAPTER III. The End"});
    // The title page gives the front matter its label, from its first line. The printed list lies
    // between that page and the chapters, and so falls within the front matter.
    const std::string text = "THE TALE\n\nby A. Writer\n\n\n" + list + body;
    const Contents c = FindContents(text, TextKind::Plain);
    // One front matter entry and three chapters; had the list been taken too, its three lines
    // would add to these.
    ASSERT_EQ(c.entries.size(), 4u) << list;
    EXPECT_TRUE(c.entries[0].front_matter);
    EXPECT_EQ(c.entries[0].label, "THE TALE");
    EXPECT_EQ(c.entries[0].offset, 0u);
    // The real chapters are the later occurrences.
    EXPECT_EQ(c.entries[1].offset, text.size() - body.size() + 3) << list;
    EXPECT_EQ(c.entries[1].line,
              1 + static_cast<uint64_t>(std::count(text.begin(), text.begin() + c.entries[1].offset, '\n')));
    EXPECT_EQ(Labels(c),
              (std::vector<std::string>{"CHAPTER I. The Start", "CHAPTER II. The Middle", "CHAPTER III. The End"}));
  }
}

TEST(Contents, ListEndsWhereTheFirstChapterRepeatsItsFirstEntry) {
  // The list runs straight into the first chapter, with no text between.
  const std::string text =
      "CHAPTER I\nCHAPTER II\nCHAPTER III\n\n\n" + Text({"CHAPTER I", "CHAPTER II", "CHAPTER III"});
  const Contents c = FindContents(text, TextKind::Plain);
  EXPECT_EQ(Labels(c), (std::vector<std::string>{"CHAPTER I", "CHAPTER II", "CHAPTER III"}));
  ASSERT_GE(c.entries.size(), 2u);
  EXPECT_EQ(c.entries[1].line, 9u);
}

TEST(Contents, NestedDivisionsIndentTheInnerOnes) {
  struct Case {
    std::vector<std::string> headings;
    std::vector<int> depths;
  };
  // Depth depends on which kinds of heading a text has: CHAPTER is 1 under BOOK but 0 when it
  // stands alone. EPILOGUE goes back to 0 after an inner chapter. Inner numbers may start again in
  // each outer division, as the scenes do, or run on, as III does under PART TWO.
  const Case cases[] = {
      {{"BOOK I", "CHAPTER 1", "CHAPTER 2", "BOOK II", "CHAPTER 1", "EPILOGUE"}, {0, 1, 1, 0, 1, 0}},
      {{"PROLOGUE", "ACT I", "SCENE I. Elsinore.", "SCENE II. A room.", "ACT II", "SCENE I"}, {0, 0, 1, 1, 0, 1}},
      {{"PART ONE", "I", "II", "PART TWO", "III"}, {0, 1, 1, 0, 1}},
      {{"CHAPTER 1", "CHAPTER 2", "CHAPTER 3"}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Contents contents = FindContents(Text(c.headings), TextKind::Plain);
    // With the labels equal to the headings one for one, each depth below belongs to the heading
    // at the same place in the case.
    EXPECT_EQ(Labels(contents), c.headings);
    EXPECT_EQ(Depths(contents), c.depths) << c.headings[0];
  }
}

TEST(Contents, DistributorsFrameHoldsTheBodyAndTheTitleLines) {
  struct Case {
    std::string header;  // ends with the opening marker's line
    std::string footer;  // starts with the closing marker's line
    std::vector<TitleLine> titles;
  };
  // Title lines come out in an order of their own, not the file's: the second header has Editor
  // before Author, and Author is expected first. Release date is not among them. The third header
  // holds a chapter-like line that must stay out of the chapters, and the second footer starts at
  // its plain "End of" line, ahead of the starred one.
  const Case cases[] = {
      {"The Project Gutenberg eBook of The Tale\n\nTitle: The Tale\n\nAuthor: A. Writer\n\n"
       "Translator: T. Ranslator\n\nRelease date: May 1, 2001\n\n"
       "*** START OF THE PROJECT GUTENBERG EBOOK THE TALE ***\n",
       "*** END OF THE PROJECT GUTENBERG EBOOK THE TALE ***\n\nUpdated editions will replace the previous one.\n",
       {{TitleField::Title, "The Tale"}, {TitleField::Author, "A. Writer"}, {TitleField::Translator, "T. Ranslator"}}},
      {"Title: The Tale\nEditor: E. Ditor\nAuthor: A. Writer\n***START OF THE PROJECT GUTENBERG EBOOK THE TALE***\n",
       "End of the Project Gutenberg EBook of The Tale\n\n*** END OF THIS PROJECT GUTENBERG EBOOK THE TALE ***\n",
       {{TitleField::Title, "The Tale"}, {TitleField::Author, "A. Writer"}, {TitleField::Editor, "E. Ditor"}}},
      {"Project Gutenberg's Etext of The Tale\n\nCHAPTER I in the licence\n\n"
       "*END*THE SMALL PRINT! FOR PUBLIC DOMAIN ETEXTS*Ver.04.29.93*END*\n",
       "End of Project Gutenberg's The Tale, by A. Writer\n",
       {}},
      {"*** START OF THIS PROJECT GUTENBERG EBOOK THE TALE ***\n", "END OF THE PROJECT GUTENBERG EBOOK THE TALE\n", {}},
  };
  for (const Case& c : cases) {
    const std::string body = "\n\nTHE TALE\n" + Text({"CHAPTER I", "CHAPTER II", "CHAPTER III"}) + "\n";
    // The three parts are joined with nothing between them, so the expected ranges follow from
    // their sizes alone. Each range ends where the next begins, and a marker's line, with its line
    // end, belongs to the header or footer.
    const std::string text = c.header + body + c.footer;
    const Contents contents = FindContents(text, TextKind::Plain);
    EXPECT_EQ(contents.header, (TextRange{0, c.header.size()}));
    EXPECT_EQ(contents.body, (TextRange{c.header.size(), c.header.size() + body.size()}));
    EXPECT_EQ(contents.footer, (TextRange{c.header.size() + body.size(), text.size()}));
    EXPECT_EQ(contents.title_lines, c.titles);
    EXPECT_EQ(Labels(contents), (std::vector<std::string>{"CHAPTER I", "CHAPTER II", "CHAPTER III"}));
    // Fatal, because entries[0] is read below and size() - 1 would wrap around on an empty list.
    ASSERT_FALSE(contents.entries.empty());
    EXPECT_TRUE(contents.entries[0].front_matter);
    // The front matter starts with the body, at its two blank lines, though its label comes from
    // the line after them.
    EXPECT_EQ(contents.entries[0].offset, c.header.size());
    EXPECT_EQ(contents.entries[0].label, "THE TALE");
    // The last chapter stops where the footer starts.
    EXPECT_EQ(contents.ChapterRange(contents.entries.size() - 1).end, contents.footer.begin);
    ExpectAtHeadings(text, contents);
  }
}

TEST(Contents, UnframedTextHasNoTitleLinesAndAllOfItIsBody) {
  const std::string text = "Title: Not a header\n\n" + Text({"CHAPTER I", "CHAPTER II", "CHAPTER III"});
  const Contents c = FindContents(text, TextKind::Plain);
  // The text opens with a line in the form of a title field, but with no opening marker there is
  // no header to read it from, so it stays part of the body.
  EXPECT_TRUE(c.title_lines.empty());
  EXPECT_FALSE(c.framed());
  EXPECT_EQ(c.body, (TextRange{0, text.size()}));
  EXPECT_EQ(c.text_end, text.size());
}

TEST(Contents, FewerThanThreeChaptersMakeNoMenu) {
  const Contents two = FindContents(Text({"CHAPTER I", "CHAPTER II"}), TextKind::Plain);
  // Headings are counted even when there are too few for a menu, so a caller can tell two chapters
  // from none.
  EXPECT_EQ(two.headings, 2u);
  EXPECT_FALSE(two.has_menu());
  const Contents none = FindContents(Prose(), TextKind::Plain);
  EXPECT_EQ(none.headings, 0u);
  EXPECT_FALSE(none.has_menu());
  EXPECT_TRUE(FindContents(Text({"CHAPTER I", "CHAPTER II", "CHAPTER III"}), TextKind::Plain).has_menu());
}

TEST(Contents, EveryLineEndGivesTheSameChaptersAtTheirLines) {
  // CHAPTER II has its title beyond a blank line, so joining a title is tried with each line end
  // as well.
  const std::string lf = "Title page\n" + Text({"CHAPTER I", "CHAPTER II\n\nThe Title", "CHAPTER III"});
  const Contents expected = FindContents(lf, TextKind::Plain);
  // The LF result is the yardstick for the loop below, so it is checked first; otherwise two
  // equally wrong results would pass.
  ASSERT_EQ(Labels(expected), (std::vector<std::string>{"CHAPTER I", "CHAPTER II. The Title", "CHAPTER III"}));
  for (const std::string end : {"\r\n", "\r"}) {
    std::string text;
    for (const char c : lf) text += c == '\n' ? end : std::string(1, c);
    const Contents c = FindContents(text, TextKind::Plain);
    ASSERT_EQ(c.entries.size(), expected.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(c.entries[i].label, expected.entries[i].label);
      // Lines are compared but offsets are not: with CR LF each line end before a heading moves it
      // on by one byte, while its line number stays the same.
      EXPECT_EQ(c.entries[i].line, expected.entries[i].line);
      EXPECT_EQ(c.entries[i].depth, expected.entries[i].depth);
    }
    ExpectAtHeadings(text, c);
  }
  // LF then CR is two line ends, CR then LF one: five lines before the three blank ones.
  const std::string mixed = "a\n\rb\r\r\nc\n" + Text({"CHAPTER I", "CHAPTER II", "CHAPTER III"});
  EXPECT_EQ(FindContents(mixed, TextKind::Plain).entries[1].line, 9u);
}

TEST(Contents, LabelsKeepTheFilesOwnBytes) {
  const std::string umlaut = "\xC3\x9C";  // U with diaeresis in UTF-8
  // The three bytes before "Title:" are a UTF-8 byte order mark, which must not hide the field.
  // The lone byte 9A is not valid UTF-8 and still has to come through unchanged. Its literal is
  // split because a hex escape takes in all the hex digits after it, and "be" would be read as two
  // more.
  const std::string text = "\xEF\xBB\xBFTitle: " + umlaut + "ber Land\nAuthor: Zo\xC3\xAB\n" +
                           "*** START OF THE PROJECT GUTENBERG EBOOK ***\n" +
                           Text({"CHAPTER I. " + umlaut + "ber",
                                 "CHAPTER II. \x9A"
                                 "ber",
                                 "CHAPTER III"});
  const Contents c = FindContents(text, TextKind::Plain);
  EXPECT_EQ(c.title_lines,
            (std::vector<TitleLine>{{TitleField::Title, umlaut + "ber Land"}, {TitleField::Author, "Zo\xC3\xAB"}}));
  EXPECT_EQ(Labels(c), (std::vector<std::string>{"CHAPTER I. " + umlaut + "ber",
                                                 "CHAPTER II. \x9A"
                                                 "ber",
                                                 "CHAPTER III"}));
}

TEST(Contents, MarkdownHeadingsOutsideCodeFences) {
  // The three tildes do not close a fence opened with four, so "still code" is still inside it.
  // The last line is indented by four spaces, which makes it code and not a heading.
  const std::string text =
      "Some words first.\n\n# Getting started\n\nText.\n\n```sh\n# not a heading\n```\n\n## Install\n"
      "~~~~\n## still code\n~~~\nstill code\n~~~~\n## Use *it*\n# Reference\n    # indented code\n";
  const Contents c = FindContents(text, TextKind::Markdown);
  EXPECT_EQ(Labels(c), (std::vector<std::string>{"Getting started", "Install", "Use *it*", "Reference"}));
  // One # is depth 0 and two are depth 1.
  EXPECT_EQ(Depths(c), (std::vector<int>{0, 1, 1, 0}));
  ASSERT_EQ(c.entries.size(), 5u);
  EXPECT_EQ(c.entries[0].label, "Some words first.");
  EXPECT_EQ(c.entries[1].line, 3u);
  // The same text read as plain text has no chapters.
  EXPECT_EQ(FindContents(text, TextKind::Plain).headings, 0u);
}

TEST(Contents, ByteTwentySixEndsTheText) {
  const std::string text = Text({"CHAPTER I", "CHAPTER II", "CHAPTER III"});
  const Contents c = FindContents(text + "\x1a" + Text({"CHAPTER IV"}), TextKind::Plain);
  // The end of the text is the offset of the byte 26 itself, so that byte and the chapter after it
  // are outside the body.
  EXPECT_EQ(c.text_end, text.size());
  EXPECT_EQ(c.body.end, text.size());
  EXPECT_EQ(Labels(c), (std::vector<std::string>{"CHAPTER I", "CHAPTER II", "CHAPTER III"}));
}

TEST(Contents, ChaptersAreRangesThatMeetEndToEnd) {
  const std::string text = "Front\n" + Text({"CHAPTER I", "CHAPTER II", "CHAPTER III"});
  const Contents c = FindContents(text, TextKind::Plain);
  ASSERT_EQ(c.entries.size(), 4u);
  EXPECT_EQ(c.ChapterRange(0).begin, 0u);
  // Written as i + 1 < size() so that the last entry, which has no next one, is left to the check
  // below.
  for (size_t i = 0; i + 1 < c.entries.size(); ++i) EXPECT_EQ(c.ChapterRange(i).end, c.ChapterRange(i + 1).begin);
  EXPECT_EQ(c.ChapterRange(3).end, text.size());
  // An index one past the last entry gives an empty range.
  EXPECT_TRUE(c.ChapterRange(4).empty());
}

// Read in pieces of every size, on threads or not, a text gives what it
// gives read whole.
void ExpectPiecesGiveTheWhole(const std::string& text) {
  const Contents whole = FindContents(text, TextKind::Plain);
  testing::TempDir dir;
  dir.Write("pieces.txt", text);
  struct Shape {
    uint64_t piece;
    size_t read;
    int threads;
  };
  // Pieces of one byte part the CR and LF of each pair and cut inside each word. In most of the
  // other shapes the read size does not divide the piece size, so a piece ends with a short read.
  // The last piece size is larger than any text used here, so the file fits in one piece.
  for (const Shape shape : {Shape{1, 1, 0}, Shape{7, 3, 0}, Shape{100, 64, 2}, Shape{300, 50, 4}, Shape{4096, 1000, 3},
                            Shape{1 << 20, 1 << 16, -1}}) {
    auto source = FileRangeSource::Open(dir.path() + "/pieces.txt");
    // Fatal, because the source is dereferenced on the next line.
    ASSERT_NE(source, nullptr);
    const Contents pieces = FindContents(*source, TextKind::Plain, {shape.piece, shape.read, shape.threads});
    // Whole results are compared, not just labels, so a range or line number that is off by one at
    // a cut shows up too.
    EXPECT_EQ(pieces, whole) << "pieces of " << shape.piece << ", reads of " << shape.read;
  }
}

TEST(Contents, FileReadInPiecesGivesWhatTheWholeGives) {
  // Headings, titles, a list and a frame, with every kind of line end.
  std::string text = "Title: Pieces\r\n*** START OF THE PROJECT GUTENBERG EBOOK PIECES ***\r\r\n";
  text += "CONTENTS\n\nCHAPTER I\nCHAPTER II\nCHAPTER III\n\n";
  for (int i = 0; i < 40; ++i) {
    text += Text({"BOOK " + std::to_string(i + 1), "CHAPTER I\r\n\r\nA Title", "CHAPTER II"});
    // Text() starts with an LF, so a CR added here joins with it into one CR LF, while the other
    // two endings stay line ends of their own.
    text += i % 3 == 0 ? "\r" : i % 3 == 1 ? "\r\n" : "\n";
  }
  text += "*** END OF THE PROJECT GUTENBERG EBOOK PIECES ***\n";
  // Forty rounds of three headings make 120, so the printed list's three are not counted. The
  // check keeps the comparison below from passing on two results that found nothing.
  ASSERT_EQ(FindContents(text, TextKind::Plain).headings, 120u);
  ExpectPiecesGiveTheWhole(text);
}

TEST(Contents, LinesLongerThanPiecesGiveWhatTheWholeGives) {
  // Lines that run across many pieces: a heading's title line and the
  // lines after a heading among them, ended by every line end, one just
  // longer than the bytes kept of a line, and a 26 far into a long line.
  const std::string words(5000, 'w');
  // 5000 bytes is more than all the piece sizes tried but the last, so this line has pieces with
  // no line end in them at all.
  std::string text = "Title: " + words + "\r\n";
  for (int i = 0; i < 6; ++i) {
    text += "\n\nCHAPTER " + std::to_string(i + 1) + "\n\nThe " + std::string(257, 'x') + "\n";
    text += words + (i % 3 == 0 ? "\r" : i % 3 == 1 ? "\r\n" : "\n") + Prose();
  }
  ASSERT_EQ(FindContents(text, TextKind::Plain).headings, 6u);
  ExpectPiecesGiveTheWhole(text);
  // The 26 comes 5000 bytes into its line, so the pieces after it, with two more headings, must be
  // dropped even when they were read on another thread.
  ExpectPiecesGiveTheWhole(text + words + "\x1a" + Text({"CHAPTER IX", "CHAPTER X"}));
  // The body starts after a frame's opening line that runs across pieces.
  const std::string framed = "*** START OF THE PROJECT GUTENBERG EBOOK LONG ***" + std::string(5000, ' ') + "\r\n" +
                             Text({"CHAPTER I", "CHAPTER II", "CHAPTER III"});
  // The marker's line is padded with 5000 spaces, and the body starts past both bytes of its CR
  // LF. That is the first CR LF in the text, since Text() writes only LF.
  ASSERT_EQ(FindContents(framed, TextKind::Plain).body.begin, framed.find("\r\n") + 2);
  ExpectPiecesGiveTheWhole(framed);
  // A text of one line, with and without a line end.
  ExpectPiecesGiveTheWhole(words + words);
  ExpectPiecesGiveTheWhole(words + "\r\n");
}

TEST(Contents, MarkdownKindGoesByTheNamesEnding) {
  // Upper and lower case endings count alike, and the dot is needed: a file named just "md" is
  // plain text.
  EXPECT_EQ(TextKindFor("notes.md"), TextKind::Markdown);
  EXPECT_EQ(TextKindFor("dir/README.MD"), TextKind::Markdown);
  EXPECT_EQ(TextKindFor("a.markdown"), TextKind::Markdown);
  EXPECT_EQ(TextKindFor("tale.txt"), TextKind::Plain);
  EXPECT_EQ(TextKindFor("md"), TextKind::Plain);
}

}  // namespace
}  // namespace quire
