// Reading BOOK.CFG into the book model.
#include "shell/book_config.h"

#include <random>

#include "book_fixture.h"
#include "test_support.h"
#include "text/text_file.h"

namespace quire::testing {
namespace {

// Each test writes a BOOK.CFG through Load and then checks the globals the reader fills, such as
// Titles, MenuEntries and ChapterFiles. Several tests load more than once, so a value left over
// from the load before would fail them.
class BookConfigTest : public ConsoleTest {
 protected:
  void Load(const std::string& bytes) {
    dir.Write("BOOK.CFG", bytes);
    LoadBookConfig();
  }
  TempDir dir;
};

// The common width is that of the longest title, but at least 4: "a" with two empty titles gives "
// a  ". The surplus is halved, so "x" in a width of 6 has 2 spaces before it and 3 after.
TEST_F(BookConfigTest, TitlesArePaddedToOneWidth) {
  struct Case {
    std::string t1, t2, t3;
    std::string p1, p2, p3;
  } cases[] = {
      {"ab", "abcdef", "", "  ab  ", "abcdef", "      "},
      {"abc", "abcdef", "x", " abc  ", "abcdef", "  x   "},  // odd surplus behind
      {"", "", "", "    ", "    ", "    "},
      {"a", "", "", " a  ", "    ", "    "},
  };
  for (const Case& c : cases) {
    Load(c.t1 + "\r\n" + c.t2 + "\r\n" + c.t3 + "\r\n");
    EXPECT_EQ(Titles[1], c.p1);
    EXPECT_EQ(Titles[2], c.p2);
    EXPECT_EQ(Titles[3], c.p3);
  }
  // A title of 80 characters keeps its first 76; line 2 is still the second.
  Load(std::string(80, 'T') + "\r\nsecond\r\n\r\n");
  EXPECT_EQ(Titles[1], std::string(76, 'T'));
  // The width is 76 here, so "second" has 70 spaces of surplus, 35 of them in front; 35 + 6 gives
  // the 41 characters compared.
  EXPECT_EQ(Titles[2].view().substr(0, 41), std::string(35, ' ') + "second");
}

// Another case or a trailing space makes a different word, which leaves sound on and centring off,
// as an empty line does. The second case must also undo both settings of the first.
TEST_F(BookConfigTest, SoundAndCentringKeywordsAreExact) {
  struct Case {
    std::string sound, center;
    bool sound_on, centred;
  } cases[] = {
      {"no sound", "center", false, true},   {"No sound", "Center", true, false},
      {"no sound ", "center ", true, false}, {"", "", true, false},
      {"sound", "centre", true, false},
  };
  for (const Case& c : cases) {
    TestBook b;
    b.sound = c.sound;
    b.center = c.center;
    Load(BookCfg(b));
    EXPECT_EQ(SoundOn, c.sound_on) << c.sound;
    EXPECT_EQ(CenterEntries, c.centred) << c.center;
  }
}

TEST_F(BookConfigTest, EntriesAndTheirFiles) {
  // Ten non-empty lines spread among the 45, one of three blanks.
  std::string s = "T\r\n\r\n\r\n\r\n\r\n";
  int kept = 0;
  for (int i = 0; i < 45; ++i) {
    // Entries fall on i = 0, 4, up to 36; the blank one is the fourth, at i = 12. The empty lines
    // between take no menu number.
    if (i % 4 == 0 && kept < 10) {
      s += (kept == 3 ? "   " : "Entry " + std::to_string(kept + 1)) + "\r\n";
      ++kept;
    } else {
      s += "\r\n";
    }
  }
  // File names follow the 45 entry lines and pair with the kept entries by count, not by line.
  for (int i = 1; i <= 10; ++i) s += "FILE" + std::to_string(i) + (i == 2 ? ".LONGEXTENSION" : ".TXT") + "\r\n";
  s += "NOT_READ.TXT\r\n";
  Load(s);
  EXPECT_EQ(EntryCount, 11);
  EXPECT_EQ(MenuEntries[1], "Entry 1");
  EXPECT_EQ(MenuEntries[4], "   ");  // a line of blanks is an entry
  EXPECT_EQ(MenuEntries[11], "QUIT");
  EXPECT_EQ(ChapterFiles[1], "FILE1.TXT");
  EXPECT_EQ(ChapterFiles[2], "FILE2.LONGEX");  // cut to 12
  EXPECT_EQ(ChapterFiles[10], "FILE10.TXT");
  EXPECT_FALSE(ChapterFile.is_open());
}

TEST_F(BookConfigTest, ShortAndOddFiles) {
  Load("");
  EXPECT_EQ(EntryCount, 1);
  EXPECT_EQ(MenuEntries[1], "QUIT");
  EXPECT_EQ(Titles[1], "    ");

  // Without any CR: one title line of the first 76 characters, only QUIT.
  Load(std::string(300, 'x') + "\n" + std::string(10, 'y'));
  EXPECT_EQ(Titles[1], std::string(76, 'x'));
  EXPECT_EQ(Titles[2], std::string(76, ' '));
  EXPECT_EQ(EntryCount, 1);

  // The byte 26 ends the text.
  TestBook b;
  b.entries = {"One", "Two"};
  std::string bytes = BookCfg(b);
  bytes.insert(bytes.find("Two"), "\x1a");
  Load(bytes);
  EXPECT_EQ(EntryCount, 2);
  EXPECT_EQ(MenuEntries[1], "One");
  // The file names come after the 26 too, so the entry that was kept has none.
  EXPECT_EQ(ChapterFiles[1], "");
}

// QUIT needs a slot of its own among the 45, so the last entry gives way.
TEST_F(BookConfigTest, FortyFiveEntriesKeepTheFirstFortyFourAndQuit) {
  TestBook b;
  b.entries = Chapters(45);
  Load(BookCfg(b));
  EXPECT_EQ(EntryCount, 45);
  EXPECT_EQ(MenuEntries[44], "Chapter 44");
  EXPECT_EQ(MenuEntries[45], "QUIT");
  EXPECT_EQ(ChapterFiles[44], "CH44.TXT");
}

TEST_F(BookConfigTest, HostileFilesNeverOverrun) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string random(200000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  std::string nul_lines;
  // The length 3 is needed, since a plain literal would stop at the NUL. Sixty lines run past the
  // 5 header and 45 entry lines into the file names.
  for (int i = 0; i < 60; ++i) nul_lines += std::string("a\0b", 3) + "\r\n";
  std::string huge;
  while (huge.size() < 5'000'000) huge += std::string(1000, 'q') + "\r\n";
  Load(nul_lines);
  EXPECT_EQ(MenuEntries[1].view(), std::string_view("a\0b", 3));  // NUL bytes are kept as characters
  for (const std::string& bytes : {random, nul_lines, huge}) {
    Load(bytes);
    EXPECT_GE(EntryCount, 1);
    EXPECT_LE(EntryCount, 45);
    EXPECT_EQ(MenuEntries[EntryCount], "QUIT");
    for (int i = 1; i <= EntryCount; ++i) EXPECT_LE(MenuEntries[i].length(), 76u);
  }
}

}  // namespace
}  // namespace quire::testing
