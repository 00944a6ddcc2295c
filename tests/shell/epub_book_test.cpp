// An EPUB book read in the reader's screens: what `quire BOOK.epub` opens,
// the title box and the paged chapter menu, each entry's chapter (at the
// place inside it that the entry names), the refusals, search on through
// the chapters, resume, printing, and the book on a shelf.
#include "shell/epub_book.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "book/shelf.h"
#include "epub_book_fixture.h"
#include "shell/epub_chapter.h"
#include "shell/open_path.h"
#include "shell/shelf_menu.h"
#include "shell/startup.h"
#include "shell/text_book.h"
#include "state/reading_state.h"
#include "system/printer.h"
#include "test_support.h"
#include "text/text_encoding.h"
#include "text/text_file.h"
#include "toolkit/boxes.h"
#include "toolkit/preferences.h"

namespace quire::testing {
namespace {

// A line written readably (box corners and all) as the screen's code page
// 437 cells: a character a cell, one without a glyph as the first of the
// plain letters it reads as (the ellipsis as '.').
std::string Cells(std::string_view utf8) {
  std::string cells;
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 1;
    while (at + length < utf8.size() && (static_cast<unsigned char>(utf8[at + length]) & 0xC0) == 0x80) ++length;
    const std::string shown = DecodeText(utf8.substr(at, length), TextEncoding::Utf8);
    if (!shown.empty()) cells += shown.front();
    at += length;
  }
  return cells;
}

constexpr KeyCode ScanDown = 80, ScanUp = 72, ScanEnd = 79, ScanPageDown = 81;

class EpubBookTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    backend.record_frames(true);
    path = dir.path() + "/book.epub";
  }
  void Fresh() {
    backend = HeadlessBackend();
    backend.record_frames(true);
  }
  void Run(const std::string& what) {
    std::string error;
    std::optional<Reading> reading = PrepareReading(what, &error);
    ASSERT_TRUE(reading) << error;
    try {
      RunReading(*reading);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
    }
  }
  const std::vector<HeadlessBackend::Frame>& Frames() const { return backend.frames_at_keys(); }
  // Rows `from`..`to` of a frame held to lines written readably, each
  // padded to the screen's width: cell for cell.
  static void ExpectRows(const HeadlessBackend::Frame& frame, int from, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const int row = from + static_cast<int>(i);
      const std::string want = Cells(lines[i]);
      EXPECT_EQ(FrameRow(frame, row), want + std::string(80 - want.size(), ' ')) << "row " << row;
    }
  }
  // The first frame from `after` whose row 1 starts with `text`.
  size_t FrameStarting(const std::string& text, size_t after = 0) const {
    for (size_t i = after; i < Frames().size(); ++i) {
      if (FrameRow(Frames()[i], 1).rfind(text, 0) == 0) return i;
    }
    return Frames().size();
  }
  // The one-column menu's entry under the bar (its rows start at 10), or 0.
  static int EntryUnderBar(const HeadlessBackend::Frame& frame) {
    for (int row = 10; row <= 24; ++row) {
      if (FrameAttr(frame, 3, row) == Attr(0, 7)) return row - 9;
    }
    return 0;
  }
  TempDir dir;
  std::string path;
};

// The title, the creators and the publisher (no room is left for the
// date); the second entry indented a level and cut to the 75 cells a
// one-column menu draws, ended by an ellipsis.
const std::vector<std::string> MenuScreen = {
    "",
    "                        ╔═════════════════════════════╗",
    "                        ║        Café Stories         ║",
    "                        ║ by Ann Writer and Bo Second ║",
    "                        ║         Small Press         ║",
    "                        ╚═════════════════════════════╝",
    "",
    "",
    "╔═════════════════════════════════════════════════════════════════════════════╗",
    "║ Chapter One                                                                 ║",
    "║   Later On, a section whose label is far too long to fit in the menu box a… ║",
    "║ Chapter Two                                                                 ║",
    "║ Chapter Three                                                               ║",
    "║ Not in the spine                                                            ║",
    "║ QUIT                                                                        ║",
    "╚═════════════════════════════════════════════════════════════════════════════╝",
};

TEST_F(EpubBookTest, TheTitleBoxAndTheMenuOfItsContents) {
  WriteEpub(path);
  backend.Type(27);
  Run(path);
  ASSERT_EQ(Frames().size(), 1u);
  std::vector<std::string> screen = MenuScreen;
  screen.resize(25);
  ExpectRows(Frames()[0], 1, screen);
  EXPECT_EQ(EntryUnderBar(Frames()[0]), 1);
}

// Enter on an entry opens its chapter at its start; an entry into the
// middle of a chapter opens with the place it names at the page's top; Esc
// comes back to the menu with the bar on the entry.
TEST_F(EpubBookTest, EachEntryOpensItsChapterAtThePlaceItNames) {
  WriteEpub(path);
  backend.Type(13);
  backend.Type(27);
  backend.TypeExtended(ScanDown);
  backend.Type(13);
  backend.Type(27);
  backend.Type(27);
  Run(path);
  const size_t first = FrameStarting("Chapter One");
  ASSERT_LT(first + 1, Frames().size());
  std::vector<std::string> page;
  for (int i = 1; i <= 11; ++i) page.insert(page.end(), {"Line " + std::to_string(i) + " of the first chapter.", ""});
  page.insert(page.begin(), {"Chapter One", ""});
  page.push_back(KeyHelpRow);
  ExpectRows(Frames()[first], 1, page);
  EXPECT_EQ(EntryUnderBar(Frames()[first + 1]), 1);
  const size_t later = FrameStarting("Later On", first);
  ASSERT_LT(later + 1, Frames().size());
  ExpectRows(Frames()[later], 1, {"Later On", "", "After 1.", "", "After 2.", ""});
  EXPECT_EQ(EntryUnderBar(Frames()[later + 1]), 2);
}

// A chapter's lines as the library wrote them, on a page that wraps them
// to the terminal: a block quote's indent kept, UTF-8 shown as the
// screen's glyphs, whatever encoding the reader chose for files.
TEST_F(EpubBookTest, AChaptersLinesShowWrappedOnThePage) {
  EpubShape shape;
  shape.second_body =
      "<h1>Caf\xC3\xA9</h1><p>The second chapter's one paragraph, long enough that the page must wrap it onto a "
      "second row.</p><blockquote><p>Quoted.</p></blockquote><ul><li>An item of a list, long enough that its "
      "second row goes under its first word.</li></ul>";
  WriteEpub(path, shape);
  // The lines are the library's UTF-8 whatever encoding the reader chose
  // for files, and the choice is theirs again after.
  for (const std::optional<EncodingChoice> chosen :
       {std::optional<EncodingChoice>{}, std::optional(EncodingChoice::Latin1), std::optional(EncodingChoice::Cp437)}) {
    SCOPED_TRACE(chosen ? static_cast<int>(*chosen) : -1);
    Fresh();
    Preferences.encoding = chosen;
    backend.TypeExtended(ScanDown);
    backend.TypeExtended(ScanDown);
    backend.Type(13);
    backend.Type(27);
    backend.Type(27);
    Run(path);
    const size_t at = FrameStarting(Cells("Caf\xC3\xA9"));
    ASSERT_LT(at, Frames().size());
    ExpectRows(Frames()[at], 1,
               {"Café", "", "The second chapter's one paragraph, long enough that the page must wrap it onto ",
                "a second row.", "", "    Quoted.", "",
                "  \x07 An item of a list, long enough that its second row goes under its first", "    word."});
    EXPECT_EQ(Preferences.encoding, chosen);
  }
}

// An entry that names no chapter of the spine opens nothing: the menu
// stays, the bar where it was.
TEST_F(EpubBookTest, AnEntryThatNamesNoChapterOpensNothing) {
  WriteEpub(path);
  for (int i = 0; i < 4; ++i) backend.TypeExtended(ScanDown);
  backend.Type(13);
  backend.Type(27);
  Run(path);
  ASSERT_GE(Frames().size(), 6u);
  for (const auto& frame : Frames()) ExpectRows(frame, 1, MenuScreen);
  EXPECT_EQ(EntryUnderBar(Frames()[Frames().size() - 2]), 5);
  EXPECT_EQ(EntryUnderBar(Frames().back()), 5);
}

// A book whose text is encrypted is refused with a box that says why, and
// the program ends after it as after Esc.
TEST_F(EpubBookTest, EncryptedTextIsRefusedWithABox) {
  EpubShape shape;
  shape.encrypted_text = true;
  WriteEpub(path, shape);
  backend.Type(' ');
  Run(path);
  // The box, and no menu after it: the program ended.
  ASSERT_EQ(Frames().size(), 1u);
  ExpectRows(Frames()[0], 1,
             {
                 "",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "              ╔═════════════════════════════════════════════════╗",
                 "              ║ THIS BOOK IS PROTECTED AND CANNOT BE READ HERE. ║",
                 "              ║ Its text is encrypted: book.epub                ║",
                 "              ║ Press any key.                                  ║",
                 "              ╚═════════════════════════════════════════════════╝",
                 "",
             });
}

// A chapter whose member cannot be read gets the "CANNOT READ FILE" box and
// the menu comes back; a malformed one shows what was read, and its last
// line says so.
TEST_F(EpubBookTest, AChapterThatCannotBeReadOrIsMalformed) {
  EpubShape shape;
  shape.missing_second = true;
  shape.damaged_third = true;
  WriteEpub(path, shape);
  backend.TypeExtended(ScanDown);
  backend.TypeExtended(ScanDown);
  backend.Type(13);  // Chapter Two: its member is missing
  backend.Type(' ');
  backend.TypeExtended(ScanDown);
  backend.Type(13);  // Chapter Three: broken off
  backend.Type(27);
  backend.Type(27);
  Run(path);
  size_t box = Frames().size();
  for (size_t i = 0; i < Frames().size(); ++i) {
    if (FrameRow(Frames()[i], 11).find("CANNOT READ FILE: OEBPS/c2.xhtml") != std::string::npos) box = i;
  }
  ASSERT_LT(box + 1, Frames().size());
  EXPECT_NE(FrameRow(Frames()[box], 12).find("Perhaps it is missing or misplaced."), std::string::npos);
  EXPECT_EQ(EntryUnderBar(Frames()[box + 1]), 3);
  const size_t third = FrameStarting("Chapter Three");
  ASSERT_LT(third, Frames().size());
  ExpectRows(Frames()[third], 1, {"Chapter Three", "", "Broken off here", "", std::string(epub::DamagedLine), ""});
}

// Past 44 entries the menu pages as the shelf's does: 43 entries, MORE
// CHAPTERS and QUIT, in three columns whose labels are cut to 22 cells.
TEST_F(EpubBookTest, AMenuOfMoreEntriesThanAPageHoldsTurnsItsPages) {
  EpubShape shape;
  shape.extra_chapters = 45;
  WriteEpub(path, shape);
  backend.TypeExtended(ScanUp);  // to QUIT
  backend.TypeExtended(ScanUp);  // to MORE CHAPTERS
  backend.Type(13);
  backend.Type(13);  // the first entry of the second page
  backend.Type(27);
  backend.Type(27);
  Run(path);
  ASSERT_GE(Frames().size(), 4u);
  ExpectRows(Frames()[0], 8,
             {
                 " ╔════════════════════════╤════════════════════════╤════════════════════════╗",
                 " ║ Chapter One            │ Extra chapter number … │ Extra chapter number … ║",
                 " ║   Later On, a section… │ Extra chapter number … │ Extra chapter number … ║",
             });
  EXPECT_EQ(FrameRow(Frames()[0], 22, 53, 76), " MORE CHAPTERS          ");
  EXPECT_EQ(FrameRow(Frames()[0], 23, 53, 76), " QUIT                   ");
  const size_t second = FrameStarting("Extra text 42.") - 1;
  ASSERT_LT(second + 2, Frames().size());
  EXPECT_NE(FrameRow(Frames()[second], 10).find("Extra chapter number 42"), std::string::npos);
  EXPECT_NE(FrameRow(Frames()[second], 16).find("Extra chapter number 48"), std::string::npos);
  EXPECT_NE(FrameRow(Frames()[second], 17).find("MORE CHAPTERS"), std::string::npos);
  // Esc in the chapter comes back to the second page.
  EXPECT_NE(FrameRow(Frames()[second + 2], 10).find("Extra chapter number 42"), std::string::npos);
}

// A search that finds nothing more in its chapter goes on through the
// chapters that follow, round to the first, reading each chapter once
// however many entries lead into it.
TEST_F(EpubBookTest, SearchGoesOnThroughTheFollowingChaptersOnceEach) {
  Preferences.book_search = true;
  WriteEpub(path);
  for (int i = 0; i < 3; ++i) backend.TypeExtended(ScanDown);
  backend.Type(13);  // Chapter Three, whose one needle is the first hit
  backend.Type('s');
  backend.Type("needle\r");
  backend.Type(13);   // on: past Not in the spine to Chapter One's needle
  backend.Type(13);   // on: Chapter One is not read again for Later On
  backend.Type(' ');  // the end of the search said
  backend.Type(27);
  backend.Type(27);
  Run(path);
  std::vector<size_t> hits;
  for (size_t i = 0; i < Frames().size(); ++i) {
    if (FrameRow(Frames()[i], 25).find("to continue search") != std::string::npos) hits.push_back(i);
  }
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(FrameRow(Frames()[hits[0]], 3, 1, 20), "The third, a needle.");
  bool in_first = false;
  for (int row = 1; row <= 24; ++row)
    in_first = in_first || FrameRow(Frames()[hits[1]], row).rfind("A needle at the end.", 0) == 0;
  EXPECT_TRUE(in_first);
}

// With resume on, the book opens with the bar on the entry last read and
// that entry opens on the page last shown; the place and a bookmark name
// the chapter by the book's file name and size and the chapter's own name.
TEST_F(EpubBookTest, ResumeAndBookmarksKeepTheChapterAndItsPage) {
  StateStore store(dir.path() + "/state");
  ReadingState = &store;
  Preferences.resume = true;
  Preferences.bookmarks = true;
  WriteEpub(path);
  BookKey = BookKeyOf(path);
  backend.TypeExtended(ScanDown);
  backend.Type(13);  // Later On
  backend.TypeExtended(ScanPageDown);
  backend.Type('m');
  backend.Type("mark\r");
  backend.Type(27);
  backend.Type(27);
  Run(path);
  const std::string chapter = "book.epub " + std::to_string(std::filesystem::file_size(path)) + " OEBPS/c1.xhtml";
  const StateRecords records = store.Load(nullptr);
  ASSERT_EQ(records.places.size(), 1u);
  EXPECT_EQ(records.places[0].entry, 2);
  EXPECT_EQ(records.places[0].chapter, chapter);
  EXPECT_EQ(records.places[0].top_line, 86);  // Later On's line 63, a page on
  ASSERT_EQ(records.bookmarks.size(), 1u);
  EXPECT_EQ(records.bookmarks[0].chapter, chapter);
  EXPECT_EQ(records.bookmarks[0].top_line, 86);

  Fresh();
  backend.Type(13);
  backend.Type(27);
  backend.Type(27);
  Run(path);
  ASSERT_GE(Frames().size(), 2u);
  EXPECT_EQ(EntryUnderBar(Frames()[0]), 2);
  ExpectRows(Frames()[1], 1, {"", "After 12.", "", "After 13."});
}

// Printing sends the chapter's lines, as the screen shows them.
TEST_F(EpubBookTest, PrintingSendsTheChaptersLines) {
  const std::string printed = dir.path() + "/out.prn";
  PrinterSetting = printed;
  WriteEpub(path);
  backend.TypeExtended(ScanDown);
  backend.TypeExtended(ScanDown);
  backend.Type(13);  // Chapter Two
  backend.Type('p');
  backend.Type('y');
  backend.Type(27);
  backend.Type(27);
  Run(path);
  PrinterSetting.reset();
  std::ifstream in(printed, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "Chapter Two\r\n\r\nThe second.\r\n\r\n    Quoted.\r\n");
}

// An EPUB book on a shelf is listed by its title and read from the shelf,
// Esc in its menu coming back to the shelf.
TEST_F(EpubBookTest, AnEpubBookOnAShelf) {
  const std::string shelf = dir.path() + "/shelf";
  std::filesystem::create_directory(shelf);
  WriteEpub(shelf + "/stories.epub");
  WriteZip(shelf + "/notes.zip", {{"notes.txt", "not a book"}});
  const std::vector<ShelfBook> books = FindShelfBooks(shelf);
  ASSERT_EQ(books.size(), 1u);
  EXPECT_TRUE(books[0].epub);
  EXPECT_TRUE(books[0].archive);
  backend.Type(13);
  backend.Type(27);  // the book's menu: back to the shelf
  backend.Type(27);
  Run(shelf);
  ASSERT_EQ(Frames().size(), 3u);
  ExpectRows(Frames()[0], 2,
             {
                 "                                  ╔════════╗",
                 "                                  ║ shelf  ║",
                 "                                  ║ 1 book ║",
                 "                                  ╚════════╝",
             });
  EXPECT_NE(FrameRow(Frames()[0], 10).find(Cells("Café Stories")), std::string::npos);
  ExpectRows(Frames()[1], 1, MenuScreen);
  EXPECT_NE(FrameRow(Frames()[2], 10).find(Cells("Café Stories")), std::string::npos);
}

// A book in other scripts: a Russian title box over Japanese and Russian
// labels, each shown in its own characters, a wide one in two cells.
class EpubScriptsTest : public EpubBookTest {
 protected:
  void SetUp() override {
    EpubBookTest::SetUp();
    shape.title = "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80";  // Война и мир
    shape.creators = {"\xD0\x9B\xD0\xB5\xD0\xB2 \xD0\xA2\xD0\xBE\xD0\xBB\xD1\x81\xD1\x82\xD0\xBE\xD0\xB9"};
    shape.publisher = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // Москва
    shape.date.clear();
    shape.labels = {Japanese, "\xE7\xAC\xAC\xE4\xBA\x8C\xE7\xAB\xA0",  // 第二章
                    "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 3"};     // Глава 3
  }
  // Runs until the script's keys are used up, the screen as the last wait
  // left it.
  void RunToTheEnd(const std::string& what) {
    std::string error;
    std::optional<Reading> reading = PrepareReading(what, &error);
    ASSERT_TRUE(reading) << error;
    EXPECT_THROW(RunReading(*reading), ScriptExhausted);
  }
  // Screen rows from `from` as shown, each line padded to the screen.
  static void ExpectShownRows(int from, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const int row = from + static_cast<int>(i);
      const size_t width = static_cast<size_t>(ScreenWidth());
      EXPECT_EQ(ShownRow(row), lines[i] + std::string(width - TextCells(lines[i]), ' ')) << "row " << row;
    }
  }
  static constexpr const char* Japanese =
      "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 \xE3\x81\xAF\xE3\x81\x98\xE3\x81\xBE\xE3\x82\x8A";  // 第一章 はじまり
  EpubShape shape;
};

TEST_F(EpubScriptsTest, TheTitleBoxAndTheMenuShowTheirOwnCharacters) {
  WriteEpub(path, shape);
  backend.TypeExtended(ScanDown);
  RunToTheEnd(path);
  // The lines centred on the widest by their cells: 11, 14 and 6 of them.
  ExpectShownRows(1, {
                         "",
                         "                              ╔════════════════╗",
                         "                              ║  Война и мир   ║",
                         "                              ║ by Лев Толстой ║",
                         "                              ║     Москва     ║",
                         "                              ╚════════════════╝",
                         "",
                         "",
                         "╔═════════════════════════════════════════════════════════════════════════════╗",
                         "║ 第一章 はじまり                                                             ║",
                         "║   Later On, a section whose label is far too long to fit in the menu box a… ║",
                         "║ 第二章                                                                      ║",
                         "║ Глава 3                                                                     ║",
                         "║ Not in the spine                                                            ║",
                         "║ QUIT                                                                        ║",
                         "╚═════════════════════════════════════════════════════════════════════════════╝",
                     });
  // Each wide character's right half is its own cell.
  EXPECT_EQ(CellText[9 * 80 + 2], 0x7B2Cu);  // 第
  EXPECT_EQ(CellText[9 * 80 + 3], WideTail);
  // The bar was on the wide entry, over all of its cells and the blanks
  // after them; moved down, it left the entry whole in the box's colours.
  const HeadlessBackend::Frame& first = Frames().front();
  for (int column = 2; column <= 78; ++column) {
    EXPECT_EQ(FrameAttr(first, column, 10), Attr(0, 7)) << column;
    EXPECT_EQ(AttrAt(column, 10), Attr(15, 2)) << column;
    EXPECT_EQ(AttrAt(column, 11), Attr(0, 7)) << column;
  }
}

// On a terminal smaller than 80 x 25 the fitted menu shows the same
// characters, a label too long for the screen cut with an ellipsis.
TEST_F(EpubScriptsTest, TheFittedMenuShowsTheirOwnCharacters) {
  backend.set_terminal_size(60, 20);
  WriteEpub(path, shape);
  RunToTheEnd(path);
  ASSERT_EQ(ScreenWidth(), 60);
  // Both boxes centred across the screen's 60 columns, the menu's entries
  // given the 55 cells a box line may take there.
  ExpectShownRows(1, {
                         "",
                         "                    ╔════════════════╗",
                         "                    ║  Война и мир   ║",
                         "                    ║ by Лев Толстой ║",
                         "                    ║     Москва     ║",
                         "                    ╚════════════════╝",
                         "",
                         "",
                         "╔═════════════════════════════════════════════════════════╗",
                         "║ 第一章 はじまり                                         ║",
                         "║   Later On, a section whose label is far too long to f… ║",
                         "║ 第二章                                                  ║",
                         "║ Глава 3                                                 ║",
                         "║ Not in the spine                                        ║",
                         "║ QUIT                                                    ║",
                         "╚═════════════════════════════════════════════════════════╝",
                     });
  for (int column = 2; column <= 58; ++column) EXPECT_EQ(AttrAt(column, 10), Attr(0, 7)) << column;
}

// The shelf lists the book by its title in its own characters, the bar
// over it.
TEST_F(EpubScriptsTest, AShelfListsTheBookByItsOwnTitle) {
  const std::string shelf = dir.path() + "/shelf";
  std::filesystem::create_directory(shelf);
  WriteEpub(shelf + "/war.epub", shape);
  RunToTheEnd(shelf);
  EXPECT_EQ(ShownRow(10, 33, 47), "║ Война и мир ║");
  EXPECT_EQ(ShownRow(11, 33, 47), "║ QUIT        ║");
  for (int column = 34; column <= 46; ++column) EXPECT_EQ(AttrAt(column, 10), Attr(0, 7)) << column;
}

// Cut to its room, a label ends with an ellipsis after the characters
// that fit whole: a wide one that would be cut in half is left off.
TEST_F(EpubScriptsTest, ALabelIsCutBetweenCharacters) {
  shape.extra_chapters = 30;                                               // three columns of 22 cells
  const std::string chapter_one = "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0";  // 第一章
  shape.labels[0] = chapter_one + chapter_one + chapter_one + chapter_one + " x";
  WriteEpub(path, shape);
  RunToTheEnd(path);
  // 21 cells before the ellipsis hold ten wide characters and a blank.
  EXPECT_EQ(ShownRow(10, 2, 27), "║ 第一章第一章第一章第…  │");
}

// What makes an archive an EPUB book: its mimetype member, its container,
// or its name; a BOOK.CFG makes it a book of the reader's own.
TEST_F(EpubBookTest, WhatMakesAnArchiveAnEpubBook) {
  const ZipMember container{"META-INF/container.xml", epub::testing::Container("content.opf")};
  struct Case {
    const char* what;
    const char* name;
    std::vector<ZipMember> members;
    bool epub;
  } cases[] = {
      {"its mimetype", "a.zip", {{"mimetype", "application/epub+zip", false}}, true},
      {"its mimetype and a line end", "b.zip", {{"mimetype", "application/epub+zip\n", false}}, true},
      {"its container", "c.zip", {container}, true},
      {"its name", "d.EPUB", {{"x.txt", "x"}}, true},
      {"another mimetype", "e.zip", {{"mimetype", "application/epub+zipper", false}}, false},
      {"a BOOK.CFG", "f.epub", {{"BOOK.CFG", "T\r\n"}, container}, false},
      {"neither", "g.zip", {{"x.txt", "x"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = dir.path() + "/" + c.name;
    WriteZip(archive, c.members);
    EXPECT_EQ(KindOfPath(archive), PathKind::Archive);
    const std::unique_ptr<ZipBook> zip = ZipBook::Open(archive, nullptr);
    ASSERT_TRUE(zip);
    EXPECT_EQ(IsEpubArchive(*zip), c.epub);
  }
  // Named .epub, the file is taken for an archive whatever it holds.
  const std::string text = dir.path() + "/plain.epub";
  std::ofstream(text) << "plain text\n";
  EXPECT_EQ(KindOfPath(text), PathKind::Archive);
}

// A book that cannot be opened says so in one line before the screen is
// taken, as a broken ZIP book does.
TEST_F(EpubBookTest, ABookThatCannotBeOpenedIsOneLine) {
  EpubShape shape;
  shape.package = false;
  WriteEpub(dir.path() + "/nopackage.epub", shape);
  WriteZip(dir.path() + "/empty.epub", {{"x.txt", "x"}});
  std::ofstream(dir.path() + "/broken.epub") << "not an archive";
  struct Case {
    const char* name;
    const char* starts;
  } cases[] = {
      {"nopackage.epub", "cannot read the book "},
      {"empty.epub", "cannot read the book "},
      {"broken.epub", "cannot read the archive "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::string book = dir.path() + "/" + c.name;
    EXPECT_FALSE(PrepareReading(book, &error));
    EXPECT_EQ(error.rfind(c.starts + book + ": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  std::string error;
  const std::optional<Reading> reading = PrepareReading(path.substr(0, 0) + dir.path() + "/nopackage.epub", &error);
  EXPECT_FALSE(reading);
}

// A chapter's lines written for the viewer: each line and CR LF, and the
// indent its continuation rows take kept beside them, line by line.
TEST(EpubChapter, LinesAreWrittenWithTheirContinuationIndents) {
  epub::ChapterText text;
  text.lines = {{"Heading", 0, true}, {"", 0, false}, {"  \xE2\x80\xA2 An item", 4, false}, {"    Quoted.", 4, false}};
  const WrittenChapter written = WriteChapter(text);
  EXPECT_EQ(written.bytes, "Heading\r\n\r\n  \xE2\x80\xA2 An item\r\n    Quoted.\r\n");
  EXPECT_EQ(written.continuation_indent, (std::vector<uint16_t>{0, 0, 4, 4}));
  EXPECT_EQ(WriteChapter({}).bytes, "");
}

}  // namespace
}  // namespace quire::testing
