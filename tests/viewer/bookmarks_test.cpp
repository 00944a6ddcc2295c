// Bookmarks in the viewer: M marks the page under a name typed in the line
// input box, B lists the chapter's marks and Enter goes to one; with
// bookmarks off both keys do what they always did.
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "state/reading_state.h"
#include "toolkit/preferences.h"
#include "viewer/bookmarks.h"
#include "viewer/page_place.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

class BookmarksTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    store = std::make_unique<StateStore>(dir.path() + "/state");
    ReadingState = store.get();
    BookKey = "/books/one";
    view.bookmark_chapter = "CHAP.TXT";
    Preferences.bookmarks = true;
    SoundOn = false;
    backend.record_frames(true);
  }
  std::vector<Bookmark> Marks() { return store->Load(nullptr).bookmarks; }
  // The first screen a key was read on that shows `text`.
  const HeadlessBackend::Frame& FrameWith(const std::string& text) {
    static const HeadlessBackend::Frame none{};
    for (const auto& frame : backend.frames_at_keys()) {
      for (int row = 1; row <= 25; ++row) {
        if (FrameRow(frame, row).find(text) != std::string::npos) return frame;
      }
    }
    ADD_FAILURE() << "no screen showed " << text;
    return none;
  }

  std::unique_ptr<StateStore> store;
};

// The menu of marks holds 20: a 21st page is not marked (it could be
// neither reached nor deleted), while a page marked already is named anew.
TEST_F(BookmarksTest, AFullListOfMarksRefusesANewPageAndSaysHowToMakeRoom) {
  ASSERT_TRUE(store->Update(
      [](StateRecords& records) {
        for (int i = 0; i < 20; ++i) records.bookmarks.push_back({"/books/one", "CHAP.TXT", 1 + 23 * i, ""});
      },
      nullptr));
  Chapter(NumberedLines(1000));
  Press({C('m'), C(KeyEnter)});
  for (int i = 0; i < 20; ++i) Press({X(ScanPgDn)});
  Press({C('m'), C(KeyEnter), C(KeyEsc)});
  // The first M names page 1's mark anew (with no name); the second is
  // refused with a box that Enter takes away.
  View();
  EXPECT_EQ(Marks().size(), 20u);
  const auto& full = FrameWith("The list of this chapter's bookmarks is full.");
  EXPECT_NE(FrameRow(full, 1).find("Line 461"), std::string::npos);
}

TEST_F(BookmarksTest, MarkNamesThePageAndTheMenuGoesBackToIt) {
  Chapter(NumberedLines(1000));
  // Pages on to line 47 at the top, marks it as "storm"; Home; B, Enter.
  Press({X(ScanPgDn), X(ScanPgDn), C('m')});
  Type("storm\r");
  Press({X(ScanHome), C('b'), C(KeyEnter), C(KeyEsc)});
  View();
  const std::vector<Bookmark> marks = Marks();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].book, "/books/one");
  EXPECT_EQ(marks[0].chapter, "CHAP.TXT");
  EXPECT_EQ(marks[0].top_line, 47);
  EXPECT_EQ(marks[0].name, "storm");
  // The name box, the toolkit's own line input box under the page.
  const auto& asking = FrameWith("Name this bookmark");
  EXPECT_EQ(FrameRow(asking, 10, 17, 62), "\xc9" + std::string(44, '\xcd') + "\xbb");
  EXPECT_EQ(FrameRow(asking, 11, 17, 62), "\xba    Name this bookmark (or press Enter):    \xba");
  EXPECT_EQ(FrameRow(asking, 1), Padded("Line 47"));
  // The menu of marks over the first page, the bar on the mark.
  const auto& menu = FrameWith("Line 47: storm");
  EXPECT_EQ(FrameRow(menu, 1), Padded("Line 1"));
  EXPECT_EQ(FrameRow(menu, 11, 31, 48), "\xc9" + std::string(16, '\xcd') + "\xbb");
  EXPECT_EQ(FrameRow(menu, 12, 31, 48), "\xba Line 47: storm \xba");
  EXPECT_EQ(FrameAttr(menu, 33, 12), Attr(BarInk, BarPaper));
  // Enter went there: the page starts with line 47, the window as a walk
  // leaves it.
  const PassSnapshot& after = passes.back();
  EXPECT_EQ(after.rows[0], Padded("Line 47"));
  EXPECT_EQ(after.rows[24].substr(0, 20), "   Press [P] for pri");
  EXPECT_EQ(WindowFault(), "");
}

TEST_F(BookmarksTest, EscCancelsAMarkAndAnEmptyMenuSaysSo) {
  Chapter(NumberedLines(100));
  Press({C('M'), C('x'), C(KeyEsc), C('B'), C('z'), C(KeyEsc)});
  View();
  EXPECT_TRUE(Marks().empty());
  FrameWith("No bookmarks in this chapter.");
  EXPECT_EQ(passes.back().rows[0], Padded("Line 1"));
}

TEST_F(BookmarksTest, DDeletesTheMarkUnderTheBarAndOtherChaptersKeepTheirs) {
  Chapter(NumberedLines(200));
  store->Update(
      [](StateRecords& r) {
        r.bookmarks.push_back({"/books/one", "CHAP.TXT", 90, "b"});
        r.bookmarks.push_back({"/books/one", "CHAP.TXT", 30, "a"});
        r.bookmarks.push_back({"/books/one", "OTHER.TXT", 5, "elsewhere"});
        r.bookmarks.push_back({"/books/two", "CHAP.TXT", 7, "another book"});
      },
      nullptr);
  // The menu lists 30 then 90; down to 90, delete it; Esc; Esc.
  Press({C('b'), X(ScanDown), C('d'), C(KeyEsc), C(KeyEsc)});
  View();
  std::vector<std::string> left;
  for (const Bookmark& m : Marks()) left.push_back(m.book + " " + m.chapter + " " + std::to_string(m.top_line));
  EXPECT_EQ(left,
            (std::vector<std::string>{"/books/one CHAP.TXT 30", "/books/one OTHER.TXT 5", "/books/two CHAP.TXT 7"}));
}

TEST_F(BookmarksTest, OffTheKeysDoWhatTheyAlwaysDid) {
  Chapter(NumberedLines(100));
  Preferences.bookmarks = false;
  Press({C('m'), C('b'), C(KeyEsc)});
  View();
  EXPECT_TRUE(Marks().empty());
  ASSERT_EQ(passes.size(), 3u);
  for (const PassSnapshot& pass : passes) {
    EXPECT_EQ(pass.rows[0], Padded("Line 1"));
    EXPECT_EQ(pass.bottom, 24);
  }
}

}  // namespace
}  // namespace quire::testing
