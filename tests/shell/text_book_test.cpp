// A text file whose chapters are found, read as a book: its title box and
// chapter menu, each chapter opened at its heading from a range of the one
// file, the distributor's frame behind "About this file", and the texts
// that open straight in the viewer as before.
#include "shell/text_book.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "shell/dispatch.h"
#include "shell/startup.h"
#include "state/reading_state.h"
#include "test_support.h"
#include "text/text_encoding.h"
#include "text_book_fixture.h"
#include "toolkit/preferences.h"

namespace quire::testing {
namespace {

// A line written readably (box corners and all) as the screen's code page
// 437 cells.
std::string Cells(std::string_view utf8) { return DecodeText(utf8, TextEncoding::Utf8); }

constexpr KeyCode ScanDown = 80, ScanUp = 72, ScanEnd = 79, ScanPageDown = 81;

class TextBookTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    backend.record_frames(true);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void Run(const std::string& path) {
    try {
      RunText(path);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
    }
  }
  // The rows of a recorded frame, from `from` to `to`.
  static std::vector<std::string> Rows(const HeadlessBackend::Frame& frame, int from, int to) {
    std::vector<std::string> rows;
    for (int row = from; row <= to; ++row) rows.push_back(FrameRow(frame, row));
    return rows;
  }
  // The first frame whose first row starts with `text`, after frame `after`.
  size_t FrameStarting(const std::string& text, size_t after = 0) const {
    const auto& frames = backend.frames_at_keys();
    for (size_t i = after; i < frames.size(); ++i) {
      if (FrameRow(frames[i], 1).rfind(text, 0) == 0) return i;
    }
    return frames.size();
  }
  TempDir dir;
};

TEST_F(TextBookTest, TheTitleBoxAndTheChapterMenuOfAFramedText) {
  const std::string path = Write("tale.txt", Tale({}));
  backend.Type(27);
  Run(path);
  const auto& frames = backend.frames_at_keys();
  ASSERT_EQ(frames.size(), 1u);
  const std::vector<std::string> expected = {
      "",
      "                               ╔══════════════╗",
      "                               ║   The Tale   ║",
      "                               ║ by A. Writer ║",
      "                               ╚══════════════╝",
      "",
      "",
      "",
      "   ╔═══════════════════════════════════╤═══════════════════════════════════╗",
      "   ║ A TALE OF SOME LENGTH             │ CHAPTER VIII. The Title of Part 8 ║",
      "   ║ CHAPTER I. The Title of Part 1    │ CHAPTER IX. The Title of Part 9   ║",
      "   ║ CHAPTER II. The Title of Part 2   │ CHAPTER X. The Title of Part 10   ║",
      "   ║ CHAPTER III. The Title of Part 3  │ CHAPTER XI. The Title of Part 11  ║",
      "   ║ CHAPTER IV. The Title of Part 4   │ CHAPTER XII. The Title of Part 12 ║",
      "   ║ CHAPTER V. The Title of Part 5    │ About this file                   ║",
      "   ║ CHAPTER VI. The Title of Part 6   │ QUIT                              ║",
      "   ║ CHAPTER VII. The Title of Part 7  │                                   ║",
      "   ╚═══════════════════════════════════╧═══════════════════════════════════╝",
  };
  const std::vector<std::string> rows = Rows(frames[0], 1, 25);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string want = i < expected.size() ? Cells(expected[i]) : "";
    EXPECT_EQ(rows[i], want + std::string(80 - want.size(), ' ')) << "row " << i + 1;
  }
  // The bar on the first entry, the rest in the box's colours.
  EXPECT_EQ(FrameAttr(frames[0], 6, 10), Attr(0, 7));
  EXPECT_NE(FrameAttr(frames[0], 6, 11), Attr(0, 7));
}

// The menu entry under the bar in a two-column menu of `rows` rows a
// column starting on row 10: its number from 1, or 0 when no bar shows.
int EntryUnderBar(const HeadlessBackend::Frame& frame, int rows) {
  for (int entry = 1; entry <= 2 * rows; ++entry) {
    const int column = entry <= rows ? 6 : 42;
    if (FrameAttr(frame, column, 10 + (entry - 1) % rows) == Attr(0, 7)) return entry;
  }
  return 0;
}

// Down to each chapter in turn, Enter, and Esc back to the menu: each opens
// at its own heading line, and the menu comes back with the bar on it; as
// much for lines ended by CR LF as by LF alone.
TEST_F(TextBookTest, EveryEntryOpensAtItsHeadingAndEscComesBackWithTheBarOnIt) {
  for (const char* line_end : {"\n", "\r\n"}) {
    SCOPED_TRACE(line_end[0] == '\r' ? "CR LF" : "LF");
    backend = HeadlessBackend();
    backend.record_frames(true);
    TaleShape shape;
    shape.line_end = line_end;
    const std::string text = Tale(shape);
    const std::string path = Write("tale.txt", text);
    const Contents contents = FindContents(text, TextKind::Plain);
    ASSERT_EQ(contents.entries.size(), 13u);  // the front matter and twelve chapters
    for (size_t i = 1; i < contents.entries.size(); ++i) {
      backend.TypeExtended(ScanDown);
      backend.Type(13);
      backend.Type(27);
    }
    backend.Type(27);
    Run(path);
    size_t at = 0;
    for (size_t i = 1; i < contents.entries.size(); ++i) {
      const ContentsEntry& entry = contents.entries[i];
      SCOPED_TRACE(entry.label);
      // The heading's own line, as the file holds it, tops the first page.
      const size_t line_start = entry.offset;
      const std::string heading = text.substr(line_start, text.find_first_of("\r\n", line_start) - line_start);
      at = FrameStarting(heading, at);
      ASSERT_LT(at + 1, backend.frames_at_keys().size());
      const auto& page = backend.frames_at_keys()[at];
      EXPECT_EQ(FrameRow(page, 1), heading + std::string(80 - heading.size(), ' '));
      EXPECT_EQ(FrameRow(page, 3, 1, 30),
                "The Title of Part " + std::to_string(i) + std::string(i < 10 ? 11 : 10, ' '));
      // The chapter's range ends before the next heading.
      for (int row = 1; row <= 24; ++row) EXPECT_EQ(FrameRow(page, row).find("CHAPTER", 1), std::string::npos);
      EXPECT_EQ(EntryUnderBar(backend.frames_at_keys()[at + 1], 8), static_cast<int>(i) + 1);
    }
  }
}

TEST_F(TextBookTest, TheEndOfAChapterIsItsOwnNotTheNextOnes) {
  const std::string path = Write("tale.txt", Tale({}));
  backend.TypeExtended(ScanDown);
  backend.Type(13);
  backend.TypeExtended(ScanEnd);
  backend.Type(27);
  backend.Type(27);
  Run(path);
  const auto& frames = backend.frames_at_keys();
  const size_t end = FrameStarting("CHAPTER I ") + 1;
  ASSERT_LT(end, frames.size());
  std::string page;
  for (int row = 1; row <= 24; ++row) page += FrameRow(frames[end], row) + "\n";
  EXPECT_NE(page.find("in part 1 "), std::string::npos) << page;
  EXPECT_EQ(page.find("CHAPTER II"), std::string::npos) << page;
  EXPECT_EQ(page.find("part 2"), std::string::npos) << page;
}

TEST_F(TextBookTest, AMenuOfMoreChaptersThanAPageHoldsTurnsItsPages) {
  TaleShape shape;
  shape.chapters = 50;
  shape.framed = false;
  const std::string path = Write("long.txt", Tale(shape));
  backend.TypeExtended(ScanUp);  // to QUIT
  backend.TypeExtended(ScanUp);  // to MORE CHAPTERS
  backend.Type(13);
  backend.Type(13);  // the first entry of the second page
  backend.Type(27);
  backend.Type(27);
  Run(path);
  const auto& frames = backend.frames_at_keys();
  ASSERT_GE(frames.size(), 3u);
  // The front matter and 42 chapters, MORE CHAPTERS and QUIT in three
  // columns of 15; the title box holds the file's name.
  const std::vector<std::string> expected = {
      "",
      "                                 ╔══════════╗",
      "                                 ║ long.txt ║",
      "                                 ╚══════════╝",
      "",
      "",
      "",
      " ╔════════════════════════╤════════════════════════╤════════════════════════╗",
      " ║ A TALE OF SOME LENGTH  │ CHAPTER XV. The Tit... │ CHAPTER XXX. The Ti... ║",
      " ║ CHAPTER I. The Titl... │ CHAPTER XVI. The Ti... │ CHAPTER XXXI. The T... ║",
      " ║ CHAPTER II. The Tit... │ CHAPTER XVII. The T... │ CHAPTER XXXII. The ... ║",
      " ║ CHAPTER III. The Ti... │ CHAPTER XVIII. The ... │ CHAPTER XXXIII. The... ║",
      " ║ CHAPTER IV. The Tit... │ CHAPTER XIX. The Ti... │ CHAPTER XXXIV. The ... ║",
      " ║ CHAPTER V. The Titl... │ CHAPTER XX. The Tit... │ CHAPTER XXXV. The T... ║",
      " ║ CHAPTER VI. The Tit... │ CHAPTER XXI. The Ti... │ CHAPTER XXXVI. The ... ║",
      " ║ CHAPTER VII. The Ti... │ CHAPTER XXII. The T... │ CHAPTER XXXVII. The... ║",
      " ║ CHAPTER VIII. The T... │ CHAPTER XXIII. The ... │ CHAPTER XXXVIII. Th... ║",
      " ║ CHAPTER IX. The Tit... │ CHAPTER XXIV. The T... │ CHAPTER XXXIX. The ... ║",
      " ║ CHAPTER X. The Titl... │ CHAPTER XXV. The Ti... │ CHAPTER XL. The Tit... ║",
      " ║ CHAPTER XI. The Tit... │ CHAPTER XXVI. The T... │ CHAPTER XLI. The Ti... ║",
      " ║ CHAPTER XII. The Ti... │ CHAPTER XXVII. The ... │ CHAPTER XLII. The T... ║",
      " ║ CHAPTER XIII. The T... │ CHAPTER XXVIII. The... │ MORE CHAPTERS          ║",
      " ║ CHAPTER XIV. The Ti... │ CHAPTER XXIX. The T... │ QUIT                   ║",
      " ╚════════════════════════╧════════════════════════╧════════════════════════╝",
  };
  const std::vector<std::string> rows_shown = Rows(frames.front(), 1, 25);
  for (size_t i = 0; i < rows_shown.size(); ++i) {
    const std::string want = i < expected.size() ? Cells(expected[i]) : "";
    EXPECT_EQ(rows_shown[i], want + std::string(80 - want.size(), ' ')) << "row " << i + 1;
  }
  // The second page: the other eight chapters in one column.
  size_t second = 1;
  while (second < frames.size() && FrameRow(frames[second], 10).find("CHAPTER XLIII.") == std::string::npos) ++second;
  ASSERT_LT(second + 1, frames.size());
  const std::vector<std::string> rows = Rows(frames[second], 10, 19);
  for (int i = 0; i < 8; ++i) EXPECT_NE(rows[i].find("CHAPTER " + Roman(43 + i) + ". "), std::string::npos) << rows[i];
  EXPECT_NE(rows[8].find("MORE CHAPTERS"), std::string::npos);
  EXPECT_NE(rows[9].find("QUIT"), std::string::npos);
  EXPECT_EQ(FrameRow(frames[second + 1], 1, 1, 13), "CHAPTER XLIII");
  // Esc in the chapter comes back to the second page.
  EXPECT_NE(FrameRow(frames.back(), 10).find("CHAPTER XLIII."), std::string::npos);
}
TEST_F(TextBookTest, ChaptersInsideBooksAreIndentedUnderThem) {
  TaleShape shape;
  shape.books = 2;
  shape.chapters = 3;
  shape.framed = false;
  const std::string path = Write("books.txt", Tale(shape));
  backend.TypeExtended(ScanDown);
  backend.TypeExtended(ScanDown);
  backend.Type(13);  // the first chapter of BOOK I
  backend.Type(27);
  backend.Type(27);
  Run(path);
  const auto& frames = backend.frames_at_keys();
  ASSERT_GE(frames.size(), 2u);
  const std::vector<std::string> expected = {
      "                    ╔════════════════════════════════════╗",
      "                    ║ A TALE OF SOME LENGTH              ║",
      "                    ║ BOOK I                             ║",
      "                    ║   CHAPTER I. The Title of Part 1   ║",
      "                    ║   CHAPTER II. The Title of Part 2  ║",
  };
  const std::vector<std::string> rows = Rows(frames.front(), 9, 13);
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string want = Cells(expected[i]);
    EXPECT_EQ(rows[i].substr(0, want.size()), want) << "row " << i + 9;
  }
  EXPECT_EQ(FrameRow(frames.front(), 15, 21, 58), Cells("║ BOOK II                            ║"));
  EXPECT_EQ(FrameRow(frames.front(), 16, 21, 58), Cells("║   CHAPTER I. The Title of Part 4   ║"));
  EXPECT_EQ(FrameRow(frames[FrameStarting("CHAPTER I")], 3, 1, 20), "The Title of Part 1 ");
}

// The distributor's header and footer, neither in a chapter, are one view
// of their own: the header, then the footer straight after it.
TEST_F(TextBookTest, AboutThisFileShowsTheHeaderAndThenTheFooter) {
  const std::string path = Write("tale.txt", Tale({}));
  backend.TypeExtended(ScanUp);  // to the blank cell after QUIT
  backend.TypeExtended(ScanUp);  // to QUIT
  backend.TypeExtended(ScanUp);  // to About this file
  backend.Type(13);
  backend.Type(27);
  backend.Type(27);
  Run(path);
  const size_t about = FrameStarting("The Project Gutenberg eBook of The Tale");
  ASSERT_LT(about + 1, backend.frames_at_keys().size());
  const std::vector<std::string> rows = Rows(backend.frames_at_keys()[about], 1, 14);
  const std::vector<std::string> expected = {
      "The Project Gutenberg eBook of The Tale",
      "",
      "This eBook is for the use of anyone anywhere.",
      "",
      "Title: The Tale",
      "",
      "Author: A. Writer",
      "",
      "*** START OF THE PROJECT GUTENBERG EBOOK The Tale ***",
      "*** END OF THE PROJECT GUTENBERG EBOOK The Tale ***",
      "",
      "Updated editions will replace the previous one.",
      "",
      "",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rows[i], expected[i] + std::string(80 - expected[i].size(), ' ')) << "row " << i + 1;
  }
  // Esc comes back to the menu with the bar on the entry.
  const auto& menu = backend.frames_at_keys()[about + 1];
  EXPECT_EQ(EntryUnderBar(menu, 8), 14);
}

// What opens straight in the viewer, as any text file did: a text of too
// few headings, and any text with contents off.
TEST_F(TextBookTest, TextsThatOpenStraightInTheViewer) {
  struct Case {
    const char* name;
    std::string text;
    bool contents;
    const char* first_row;
  } cases[] = {
      {"two headings", "CHAPTER I\n\nOne.\n\n\n\nCHAPTER II\n\nTwo.\n", true, "CHAPTER I"},
      {"contents off", Tale({}), false, "The Project Gutenberg eBook of The Tale"},
      {"no headings", "Once upon a time\nthere was a tale.\n", true, "Once upon a time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend = HeadlessBackend();
    backend.record_frames(true);
    Preferences.contents = c.contents;
    const std::string path = Write("plain.txt", c.text);
    backend.Type(27);
    Run(path);
    const auto& frames = backend.frames_at_keys();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(FrameRow(frames[0], 1), c.first_row + std::string(80 - std::strlen(c.first_row), ' '));
    EXPECT_EQ(FrameRow(frames[0], 25).rfind(KeyHelpRow, 0), 0u);
  }
}

// Title lines and labels are decoded as the text is: UTF-8 shown as code
// page 437 glyphs; a label longer than its column is cut and ends "...".
TEST_F(TextBookTest, TitlesAndLabelsAreDecodedAndCutToTheirRoom) {
  struct Case {
    const char* name;
    std::string title;
    std::string shown;  // title row 3, columns 30 to 50, as cells
  } cases[] = {
      // UTF-8: the glyph of U+00DC.
      {"utf-8",
       "\xC3\x9C"
       "ber Land",
       "  \xBA  \x9A"
       "ber Land   \xBA   "},
      // Not UTF-8 (Latin-1 here): its bytes as code page 437 shows them.
      {"latin-1",
       "\xDC"
       "ber Land",
       "  \xBA  \xDC"
       "ber Land   \xBA   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend = HeadlessBackend();
    backend.record_frames(true);
    TaleShape shape;
    shape.title = c.title;
    shape.chapters = 3;
    shape.chapter_title = "A very long title of a chapter that goes on and on past the width of any menu, part ";
    const std::string path = Write("land.txt", Tale(shape));
    backend.Type(27);
    Run(path);
    const auto& frames = backend.frames_at_keys();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(FrameRow(frames[0], 3, 30, 50), c.shown);
    // The widest entry a one-column menu draws whole: 75 cells.
    EXPECT_EQ(FrameRow(frames[0], 11, 1, 80),
              Cells("║ CHAPTER I. A very long title of a chapter that goes on and on past the w... ║ "));
  }
}

// A UTF-8 text's title box and labels in their own characters (Greek
// here), a label longer than its room cut between characters and ended
// "...", as a code page 437 text's are.
TEST_F(TextBookTest, UtfEightTitlesAndLabelsShowTheirOwnCharacters) {
  TaleShape shape;
  shape.title = "Η Οδύσσεια";
  shape.chapters = 14;  // two columns of 36 cells
  shape.chapter_title = "Η επιστροφή του Οδυσσέα, μέρος ";
  const std::string path = Write("odyssey.txt", Tale(shape));
  backend.TypeExtended(ScanDown);
  EXPECT_THROW(RunText(path), ScriptExhausted);
  // The title lines centred on the widest, "by A. Writer", by their cells.
  EXPECT_EQ(ShownRow(2, 32, 47), "╔══════════════╗");
  EXPECT_EQ(ShownRow(3, 32, 47), "║  Η Οδύσσεια  ║");
  EXPECT_EQ(ShownRow(4, 32, 47), "║ by A. Writer ║");
  // Eta has no code page 437 glyph: the cell holds it.
  EXPECT_EQ(CellText[2 * 80 + 34], 0x397u);
  EXPECT_EQ(ShownRow(10, 1, 40), "║ A TALE OF SOME LENGTH" + std::string(15, ' ') + " │");
  EXPECT_EQ(ShownRow(11, 1, 40), "║ CHAPTER I. Η επιστροφή του Οδυσσέ... │");
  EXPECT_EQ(ShownRow(12, 1, 40), "║ CHAPTER II. Η επιστροφή του Οδυσσ... │");
  // The bar, moved onto the Greek label, covers its cells and no more.
  for (int column = 2; column <= 39; ++column) EXPECT_EQ(AttrAt(column, 11), Attr(0, 7)) << column;
  EXPECT_EQ(AttrAt(40, 11), Attr(14, 2));
}

// Without title lines the title box holds the file's name, in its own
// characters where the name is UTF-8.
TEST_F(TextBookTest, AUtfEightFileNameShowsItsOwnCharacters) {
  TaleShape shape;
  shape.framed = false;
  shape.chapters = 3;
  const std::string path = Write("Οδύσσεια.txt", Tale(shape));
  EXPECT_THROW(RunText(path), ScriptExhausted);
  EXPECT_EQ(ShownRow(3, 32, 47), "║ Οδύσσεια.txt ║");
}

// With resume on, the menu opens with the bar on the chapter last read and
// Enter opens it on the page last shown; the place and a bookmark name that
// chapter by the file and its heading's line.
TEST_F(TextBookTest, ResumeKeepsTheChapterAndItsPage) {
  StateStore store(dir.path() + "/state");
  ReadingState = &store;
  Preferences.resume = true;
  Preferences.bookmarks = true;
  const std::string text = Tale({});
  const std::string path = Write("tale.txt", text);
  BookKey = BookKeyOf(path);
  for (int i = 0; i < 3; ++i) backend.TypeExtended(ScanDown);
  backend.Type(13);  // CHAPTER III
  backend.TypeExtended(ScanPageDown);
  backend.Type('m');
  backend.Type("mark\r");
  backend.Type(27);
  backend.Type(27);
  Run(path);
  const StateRecords records = store.Load(nullptr);
  const std::string chapter = "tale.txt line " + std::to_string(FindContents(text, TextKind::Plain).entries[3].line);
  ASSERT_EQ(records.places.size(), 1u);
  EXPECT_EQ(records.places[0].entry, 4);
  EXPECT_EQ(records.places[0].chapter, chapter);
  EXPECT_EQ(records.places[0].top_line, 24);
  ASSERT_EQ(records.bookmarks.size(), 1u);
  EXPECT_EQ(records.bookmarks[0].chapter, chapter);
  EXPECT_EQ(records.bookmarks[0].top_line, 24);
  EXPECT_EQ(records.bookmarks[0].name, "mark");

  backend = HeadlessBackend();
  backend.record_frames(true);
  backend.Type(13);
  backend.Type(27);
  backend.Type(27);
  Run(path);
  const auto& frames = backend.frames_at_keys();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(EntryUnderBar(frames[0], 8), 4);
  EXPECT_EQ(FrameRow(frames[1], 1, 1, 33), "of the tale, where word3 is said.");
}

}  // namespace
}  // namespace quire::testing
