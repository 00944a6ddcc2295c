// End and search pass over whole slides without reading their lines; the
// window, its counters, the read position and every screen must come out as
// when each slide reads its lines.
#include <algorithm>
#include <string>
#include <vector>

#include "book/line_feed_text.h"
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
    if (as_text_file) {
      TextFileChapter(bytes);
    } else {
      Chapter(bytes);
    }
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

  // The chapter as a text file opened alone: read through its line-end
  // conversion, its encoding found from its bytes. The model holds the
  // lines as that conversion shows them.
  void TextFileChapter(const std::string& bytes) {
    dir.Write("story.txt", bytes);
    const std::string path = dir.path() + "/story.txt";
    std::unique_ptr<ChapterSource> converted = LineFeedText(FileRangeSource::Open(path));
    std::string lines(bytes.size(), '\0');
    ASSERT_EQ(converted->ReadAt(0, lines.data(), lines.size()), bytes.size());
    model = ModelOf(lines, decoded_as);
    ChapterFile.Open(std::move(converted), path);
    view.encoding = EncodingChoice::Auto;
  }

  int64_t open_at = 1;  // the page the view opens on, as resume and bookmarks ask
  bool as_text_file = false;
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

// A UTF-8 chapter, searched by its characters without regard to case: the
// needle is written with capital N with acute, E with ogonek and L with
// stroke, so that the small letters find it where none of their bytes
// match. Lines are filled with characters of two and three bytes and marks
// that show as nothing.
// With `cyrillic`, the fillers are Cyrillic letters of two bytes, ASCII and
// a mark: no character of them can start the needle, so that the scan ahead
// decodes only the chunks where a needle stands.
std::string Utf8Chapter(int lines, const std::vector<int>& needle_lines, const std::string& ends = "\r\n",
                        bool cyrillic = false) {
  const char* const latin[] = {"\xC5\x91", "\xC3\xA9", "a", "\xE2\x80\xA6", "e\xCC\x81"};
  const char* const cyrillic_letters[] = {"\xD0\xB4", "\xD1\x8F", "a", "\xD0\x96", "e\xCC\x81"};
  const char* const* fillers = cyrillic ? cyrillic_letters : latin;
  std::string s;
  for (int i = 1; i <= lines; ++i) {
    std::string line = (cyrillic ? "\xD0\xBB " : "line ") + std::to_string(i) + " ";
    for (int w : needle_lines) {
      if (w == i)
        line +=
            "\xC5\x83\xC4\x98\xC4\x98"
            "D\xC5\x81\xC4\x98 ";
    }
    for (int k = (i * 37) % 200; k > 0; --k) line += fillers[(i + k) % std::size(latin)];
    // A needle past the 79 characters shown is no hit.
    if (i % 1000 == 999)
      line +=
          "\xC5\x83\xC4\x98\xC4\x98"
          "D\xC5\x81\xC4\x98";
    s += line + ends;
  }
  return s;
}

// ńęędłę, the needle's small letters.
const std::string SmallNeedle =
    "\xC5\x84\xC4\x99\xC4\x99"
    "d\xC5\x82\xC4\x99";

TEST_F(WalkEquivalenceTest, DecodedChaptersSearchedByTheirCharacters) {
  Preferences.encoding = EncodingChoice::Utf8;
  decoded_as = TextEncoding::Utf8;
  const std::string chapter = Utf8Chapter(30000, {12, 376, 701, 20000, 29999});
  ASSERT_GT(chapter.size(), 5u << 20) << "long enough to be passed in bulk";
  // Three hits passed, the search left at the fourth.
  ExpectSame(chapter, {C('S'), C(13), C(13), C(13), C('x'), C(27)}, SmallNeedle);
  EXPECT_EQ(passes[passes.size() - 2].rows[10].substr(0, 11), "line 20000 ");
  ExpectSame(chapter, {C('S'), C('x'), C(27)}, "absent");
  ExpectSame(chapter, {X(ScanEnd), X(ScanPgUp), X(ScanHome), C(27)});
}

// A text file opened alone, its lines ended by LF, by CR LF or by both,
// in ASCII or UTF-8: End and search pass it in bulk as they do a chapter,
// and come out as slide after slide would. The file starts with 0 to 2
// bytes more, so that the chunks the scan ahead cuts fall elsewhere in its
// characters of two and three bytes; the needle is found where its first
// letter is a character of two bytes (N with acute) as well as where it is
// plain ASCII.
TEST_F(WalkEquivalenceTest, TextFilesPassedInBulkAsChaptersAre) {
  as_text_file = true;
  std::string mixed_ends = MixedChapter(40000, {30000}, "\n") + MixedChapter(35000, {50}, "\r\n");
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding decoded;
    std::string needle = "needle";
  } cases[] = {
      {"LF", MixedChapter(75000, {50, 30000, 30001, 74999}, "\n"), TextEncoding::Cp437},
      {"CR LF", MixedChapter(75000, {50, 30000, 30001, 74999}, "\r\n"), TextEncoding::Cp437},
      {"LF and CR LF", mixed_ends, TextEncoding::Cp437},
      {"UTF-8, LF", Utf8Chapter(30000, {12, 701, 20000, 29999}, "\n"), TextEncoding::Utf8, SmallNeedle},
      {"UTF-8, CR LF", Utf8Chapter(30000, {12, 701, 20000, 29999}, "\r\n"), TextEncoding::Utf8, SmallNeedle},
      {"Cyrillic UTF-8, LF", Utf8Chapter(30000, {12, 701, 20000, 29999}, "\n", true), TextEncoding::Utf8, SmallNeedle},
  };
  const std::vector<K> end_keys = {X(ScanEnd), X(ScanPgUp), X(ScanPgUp), X(ScanHome), X(ScanEnd), C(27)};
  for (Case& c : cases) {
    for (const char* lead : {"", "a", "\xC3\xA9"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(std::string(lead).size()) + " bytes first");
      // A character of two bytes makes any of them a UTF-8 text.
      decoded_as = *lead != 'a' && *lead != '\0' ? TextEncoding::Utf8 : c.decoded;
      const std::string bytes = lead + c.bytes;
      ASSERT_GT(bytes.size(), 5u << 20) << "long enough to be passed in bulk";
      ExpectSame(bytes, end_keys);
      ExpectSame(bytes, {C('S'), C(13), C(13), C(13), C('x'), C(27)}, c.needle);
      ExpectSame(bytes, {C('S'), C('x'), C(27)}, "absent");
    }
  }
}

}  // namespace
}  // namespace quire::testing
