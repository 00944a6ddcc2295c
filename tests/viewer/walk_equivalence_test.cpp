// End and search pass over whole slides without reading their lines; the
// window, its counters, the read position and every screen must come out as
// when each slide reads its lines.
#include <algorithm>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "text/chapter_source.h"
#include "viewer/line_window.h"
#include "viewer/page_place.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

class WalkEquivalenceTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    current = this;
    ViewerPassHook = &RecordAndCheck;
    SoundOn = false;
  }
  void TearDown() override {
    current = nullptr;
    ViewerTest::TearDown();
  }
  static void RecordAndCheck() {
    RecordPass();
    const std::string fault = current->WindowFault();
    if (!fault.empty()) ADD_FAILURE() << "after pass " << passes.size() - 1 << ": " << fault;
  }

  // Runs the keys over the chapter with slides read or not; the passes.
  std::vector<PassSnapshot> Run(const std::string& bytes, bool unread, const std::vector<K>& keys,
                                const std::string& search = "") {
    WalkSlidesUnread = unread;
    passes.clear();
    backend = HeadlessBackend();
    next_key_ms = 0;
    Chapter(bytes);
    for (const K& k : keys) {
      if (k.code == 'S' && !k.extended && !search.empty()) {
        Press({k});
        // A text beyond ASCII comes as the terminal sends it, as a paste.
        if (std::all_of(search.begin(), search.end(), [](char c) { return c > 0; })) {
          Type(search + "\r");
        } else {
          script->Paste(search);
          Press({C(13)});
        }
      } else {
        Press({k});
      }
    }
    view.open_at_top_line = open_at;
    View();
    return passes;
  }

  void ExpectSame(const std::string& bytes, const std::vector<K>& keys, const std::string& search = "") {
    const std::vector<PassSnapshot> read = Run(bytes, false, keys, search);
    const std::vector<PassSnapshot> unread = Run(bytes, true, keys, search);
    ASSERT_EQ(read.size(), unread.size());
    for (size_t p = 0; p < read.size(); ++p) {
      SCOPED_TRACE("pass " + std::to_string(p));
      EXPECT_EQ(unread[p].bottom, read[p].bottom);
      EXPECT_EQ(unread[p].last, read[p].last);
      EXPECT_EQ(unread[p].buffer_end, read[p].buffer_end);
      EXPECT_EQ(unread[p].earlier, read[p].earlier);
      EXPECT_EQ(unread[p].later, read[p].later);
      EXPECT_EQ(unread[p].key, read[p].key);
      EXPECT_EQ(unread[p].rows, read[p].rows);
    }
  }

  int64_t open_at = 1;  // the page the view opens on, as resume and bookmarks ask
  static inline WalkEquivalenceTest* current = nullptr;
};

// Lines of many lengths (beyond 79 and 255 too), some holding `word`.
std::string MixedChapter(int lines, const std::vector<int>& word_lines, const std::string& ends = "\r\n") {
  std::string s;
  for (int i = 1; i <= lines; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.append(static_cast<size_t>((i * 37) % 300), static_cast<char>('a' + i % 26));
    for (int w : word_lines) {
      if (w == i) line.insert(line.size() > 60 ? 40 : line.size(), " NeEdLe ");
    }
    s += line + ends;
  }
  return s;
}

TEST_F(WalkEquivalenceTest, EndAndHomeOverManyLengths) {
  const std::vector<K> keys = {X(ScanEnd), X(ScanPgUp), X(ScanHome), X(ScanEnd), X(ScanUp), C(27)};
  for (int lines : {401, 699, 700, 701, 1000, 1234, 3000, 3001, 12345}) {
    SCOPED_TRACE(lines);
    ExpectSame(NumberedLines(lines), keys);
  }
  ExpectSame(MixedChapter(5000, {}), keys);
  ExpectSame(MixedChapter(5000, {}, "\r"), keys);            // CR alone
  ExpectSame(MixedChapter(4000, {}) + "last, no CR", keys);  // a last line without one
  std::string cut = MixedChapter(6000, {});
  cut.insert(cut.find("line 4321 "), "\x1a");  // the text ends at the 26
  ExpectSame(cut, keys);
}

TEST_F(WalkEquivalenceTest, SearchHitsAroundSlidesAndTheEnd) {
  // Hits in the first window, just before and after slide points, on
  // neighbouring lines, far on, and on the last line; then the end message.
  const std::vector<int> hits = {12, 376, 377, 700, 701, 2400, 9000, 9999};
  std::vector<K> keys = {C('S')};
  for (size_t i = 0; i < hits.size(); ++i) keys.push_back(C(13));  // next hit, and past the last
  keys.push_back(C('x'));
  keys.push_back(C(27));
  ExpectSame(MixedChapter(9999, hits), keys, "needle");
  // A text that is never there walks to the end message.
  ExpectSame(MixedChapter(9999, hits), {C('S'), C('x'), C(27)}, "absent");
  // A hit past the 79 characters a slot keeps is no hit.
  std::string wide = NumberedLines(2000);
  wide.insert(wide.find("Line 1500\r"), std::string(90, '-') + "needle");
  ExpectSame(wide, {C('S'), C('x'), C(27)}, "needle");
}

// Chapters of several megabytes: the walk passes most of them in bulk,
// scanned ahead a chunk at a time on several threads, and makes the slides
// near its stop one by one.
TEST_F(WalkEquivalenceTest, LongChaptersPassedInBulk) {
  const std::vector<K> end_keys = {X(ScanEnd), X(ScanPgUp), X(ScanPgUp), X(ScanHome), X(ScanEnd), C(27)};
  ExpectSame(MixedChapter(75000, {}), end_keys);
  ExpectSame(MixedChapter(75000, {}, "\r"), end_keys);
  std::string cut = MixedChapter(75000, {});
  cut.insert(cut.find("line 61234 "), "\x1a");  // the text ends in the middle of a chunk
  ExpectSame(cut, end_keys);

  const std::vector<int> hits = {50, 30000, 30001, 52000, 74999};
  std::vector<K> keys = {C('S')};
  for (size_t i = 0; i < hits.size(); ++i) keys.push_back(C(13));
  keys.push_back(C('x'));
  keys.push_back(C(27));
  ExpectSame(MixedChapter(75000, hits), keys, "needle");
  ExpectSame(MixedChapter(75000, hits), {C('S'), C('x'), C(27)}, "absent");
  // Far back from a hit: the slides back seek to line starts the bulk
  // passage noted.
  std::vector<K> back = {C('S'), C('x')};
  back.insert(back.end(), 320, X(ScanPgUp));
  back.push_back(C(27));
  ExpectSame(MixedChapter(75000, {40000}), back, "needle");
}

// Opening on a page read before walks there as End does, passing slides
// unread; the window and every screen after come out as when each slide
// reads its lines. The first key does nothing, so that the first pass is
// the page as opened; PgDn and PgUp then slide forward and back from it.
TEST_F(WalkEquivalenceTest, OpeningOnAPageReadBefore) {
  const std::string short_chapter = NumberedLines(10);
  const std::string full_window = NumberedLines(400);
  const std::string chapter = NumberedLines(1000);
  const std::string long_chapter = MixedChapter(75000, {});  // passed in bulk
  std::string cut = long_chapter;
  cut.insert(cut.find("line 61234 "), "\x1a");  // the text ends there
  struct Case {
    const std::string* bytes;
    int64_t top;
  };
  const std::vector<Case> cases = {
      {&short_chapter, 5},
      {&full_window, 100},
      {&full_window, 377},
      {&full_window, 390},
      {&chapter, 200},
      {&chapter, 352},
      {&chapter, 353},
      {&chapter, 354},
      {&chapter, 653},
      {&chapter, 977},
      {&chapter, 990},
      {&chapter, 5000},
      {&long_chapter, 30052},
      {&long_chapter, 30053},
      {&long_chapter, 30054},
      {&long_chapter, 74977},
      {&long_chapter, 74990},
      {&long_chapter, 100000},
      {&long_chapter, NoStopLine},
      {&cut, 61000},
      {&cut, 70000},
  };
  std::vector<K> keys = {C('x')};
  keys.insert(keys.end(), 14, X(ScanPgDn));
  keys.insert(keys.end(), 30, X(ScanPgUp));
  keys.push_back(C(27));
  for (const Case& c : cases) {
    open_at = c.top;
    SCOPED_TRACE("top " + std::to_string(c.top) + " of " + std::to_string(ModelOf(*c.bytes).count()));
    ExpectSame(*c.bytes, keys);
    const int64_t shown_top = std::clamp<int64_t>(c.top, 1, std::max(1, model.count() - (PageLines - 1)));
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes[0].rows[0], Padded(model.line(shown_top)));
  }
}

// A chapter read as Latin-1 (UTF-8 ones are read on the fitted page) is
// searched by its characters: the needle typed in UTF-8 in the other case
// finds them where none of its bytes match the chapter's.
TEST_F(WalkEquivalenceTest, DecodedChaptersSearchedByTheirCharacters) {
  Preferences.encoding = EncodingChoice::Latin1;
  decoded_as = TextEncoding::Latin1;
  std::string chapter = MixedChapter(75000, {50, 30000, 30001, 60000});
  for (size_t at = chapter.find("NeEdLe"); at != std::string::npos; at = chapter.find("NeEdLe", at)) {
    chapter.replace(at, 6,
                    "N\xC9\xC9"
                    "DL\xC9");
  }
  ASSERT_GT(chapter.size(), 5u << 20) << "long enough to be passed in bulk";
  // Three hits passed, the search left at the fourth.
  const std::string needle =
      "n\xC3\xA9\xC3\xA9"
      "dl\xC3\xA9";
  ExpectSame(chapter, {C('S'), C(13), C(13), C(13), C('x'), C(27)}, needle);
  EXPECT_EQ(passes[passes.size() - 2].rows[10].substr(0, 11), "line 60000 ");
  ExpectSame(chapter, {C('S'), C('x'), C(27)}, "absent");
  ExpectSame(chapter, {X(ScanEnd), X(ScanPgUp), X(ScanHome), C(27)});
}

}  // namespace
}  // namespace quire::testing
