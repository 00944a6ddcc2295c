// Whole-book search, with keys that come exactly when due: Esc typed while
// the search goes on stops it in the chapter last shown, at that chapter's
// end as its scan leaves it; the search wraps round the book once and never
// comes back to the chapter it began in.
#include "toolkit/preferences.h"
#include "toolkit/state.h"
#include "viewer/current_view.h"
#include "viewer/search.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

// The book's entries 1..4 (5 is QUIT); the second is a program.
const char* const EntryFiles[] = {"", "CH1.TXT", "GAME.EXE", "CH3.TXT", "CH4.TXT"};

std::optional<std::string> OpenEntry(int entry) {
  const std::string name = EntryFiles[entry];
  if (name == "GAME.EXE" || !ChapterFile.Open(name)) return std::nullopt;
  return name;
}

std::string WithHits(const std::string& word, int lines, std::vector<int> hits) {
  std::string s;
  for (int i = 1; i <= lines; ++i) {
    s += word + " " + std::to_string(i);
    if (std::find(hits.begin(), hits.end(), i) != hits.end()) s += " has a needle";
    s += "\r\n";
  }
  return s;
}

class BookSearchTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    Preferences.book_search = true;
    CurrentView().entry_count = 5;
    CurrentView().open_entry = OpenEntry;
  }
  // The book's chapters written, and the view in `entry`'s.
  void Book(const std::string& one, const std::string& three, const std::string& four, int entry) {
    dir.Write("CH1.TXT", one);
    dir.Write("CH3.TXT", three);
    dir.Write("CH4.TXT", four);
    dir.Write("GAME.EXE", "needle");
    CurrentView().entry = entry;
    CurrentView().bookmark_chapter = EntryFiles[entry];
    ASSERT_TRUE(ChapterFile.Open(EntryFiles[entry]));
  }
  void Search() {
    try {
      SearchCommand();
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "the search waited for a key the script does not hold";
    }
  }
};

TEST_F(BookSearchTest, EscTypedAsTheSearchGoesOnStopsItAtTheEndOfTheChapterShown) {
  const std::string three = WithHits("three", 1000, {700});
  Book(WithHits("one", 50, {}), three, WithHits("four", 10, {2}), 1);
  Type("needle\r");
  // At Three's hit: Enter goes on, and the Esc typed with it stops the
  // search before Four.
  Press({C(13)});
  AlsoNow({C(27)});
  Search();
  EXPECT_TRUE(backend.script_empty());
  EXPECT_EQ(CurrentView().entry, 3);
  model = ModelOf(three);
  EXPECT_EQ(WindowFault(), "");
  EXPECT_EQ(BottomLine, LastLine + 1) << "the viewer's page then shows the chapter's end";
  EXPECT_EQ(FileLineOfSlot(LastLine), 1000);
  ExpectStatusLine();
  EXPECT_EQ(CurrentKey, NoKey);
}

TEST_F(BookSearchTest, EscBeforeAnyHitElsewhereStaysInTheChapterTheSearchBeganIn) {
  const std::string one = WithHits("one", 500, {});
  Book(one, WithHits("three", 10, {}), WithHits("four", 10, {4}), 1);
  Type("needle\r");
  // Typed during the scan of One: the slides take it, and the search does
  // not go on.
  KeyAt(C(27), next_key_ms);
  Search();
  EXPECT_EQ(CurrentView().entry, 1);
  model = ModelOf(one);
  EXPECT_EQ(WindowFault(), "");
  EXPECT_EQ(BottomLine, LastLine + 1);
  ExpectStatusLine();
}

TEST_F(BookSearchTest, RoundTheBookOnceFromTheChapterItBeganIn) {
  const std::string one = WithHits("one", 30, {20});
  Book(one, WithHits("three", 30, {5}), WithHits("four", 30, {}), 3);
  Type("needle\r");
  // Three's own hit, then Four with none, the program passed over, One's
  // hit, and back at Three the search is over: its hit comes no more.
  Press({C(13), C(13)});
  Press({C('x')});
  Search();
  EXPECT_TRUE(backend.script_empty());
  EXPECT_EQ(CurrentView().entry, 1);
  model = ModelOf(one);
  EXPECT_EQ(WindowFault(), "");
  EXPECT_EQ(BottomLine, LastLine + 1);
  ExpectStatusLine();
}

// The chapter a search leaves the viewer in is the one whose bookmarks the
// view then shows and marks, by the name the book gives its file, wherever
// the search ended: at a hit, or back in the last chapter that had one.
TEST_F(BookSearchTest, TheChapterSearchedOnToIsTheOneItsBookmarksName) {
  struct Case {
    const char* name;
    std::vector<int> hits_one, hits_three, hits_four;
    int start;
    std::vector<K> keys;  // after the word is asked for
    int entry;
  };
  const std::vector<Case> cases = {
      {"at a hit in the next chapter", {}, {5}, {}, 1, {C('x')}, 3},
      {"round the book to the first", {20}, {5}, {}, 3, {C(13), C(13), C('x')}, 1},
      {"past the program to the last", {}, {}, {2}, 1, {C('x')}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend = HeadlessBackend();
    next_key_ms = 0;
    Book(WithHits("one", 30, c.hits_one), WithHits("three", 30, c.hits_three), WithHits("four", 30, c.hits_four),
         c.start);
    Type("needle\r");
    for (const K& k : c.keys) Press({k});
    Search();
    EXPECT_EQ(CurrentView().entry, c.entry);
    EXPECT_EQ(CurrentView().bookmark_chapter, EntryFiles[c.entry]);
  }
}

// Each chapter the search goes on to is read in the encoding the reader
// chose, as the viewer reads it: the hit line shows its accented letter.
TEST_F(BookSearchTest, TheChaptersGoneOnToAreReadInTheChosenEncoding) {
  Preferences.encoding = EncodingChoice::Utf8;
  Book(WithHits("one", 30, {}), "three\r\nthe caf\xc3\xa9 has a needle\r\n", WithHits("four", 30, {}), 1);
  Type("needle\r");
  Press({C('x')});
  Search();
  Preferences.encoding.reset();
  EXPECT_EQ(CurrentView().entry, 3);
  EXPECT_EQ(RowText(2, 1, 21), "the caf\x82 has a needle");
}

}  // namespace
}  // namespace quire::testing
