// The line window: its four states and slides over chapters of every length
// that matters, the reading rule for slots, the early first page, the
// draining of keys, and slides back that seek through the index.
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "console/keyboard.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"
#include "viewer/walks.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

struct WindowState {
  uint8_t earlier;
  uint8_t later;
  int last;
  int64_t buffer_end;
};

void ExpectState(const WindowState& want, const std::string& where) {
  EXPECT_EQ(HasEarlierText, want.earlier) << where;
  EXPECT_EQ(HasLaterText, want.later) << where;
  EXPECT_EQ(LastLine, want.last) << where;
  EXPECT_EQ(BufferEndLine, want.buffer_end) << where;
}

constexpr WindowState Whole(int n) { return {0, 0, n, n}; }
constexpr WindowState Head() { return {0, 1, NoMoreMark, 400}; }
constexpr WindowState Middle(int64_t end) { return {1, 1, NoMoreMark, end}; }
constexpr WindowState Tail(int last, int64_t end) { return {1, 0, last, end}; }

struct LengthCase {
  int lines;
  // After LoadFromStart, then after each PageForward until nothing changes.
  std::vector<WindowState> forward;
  int width = 0;  // lines padded to this many characters; 0 for short lines
};

std::string LinesOf(const LengthCase& c) {
  if (c.width == 0) return NumberedLines(c.lines);
  std::string s;
  for (int i = 1; i <= c.lines; ++i) {
    std::string line = "Line " + std::to_string(i) + " ";
    line.resize(static_cast<size_t>(c.width), static_cast<char>('a' + i % 26));
    s += line + "\r\n";
  }
  return s;
}

class WindowLengths : public ViewerTest, public ::testing::WithParamInterface<LengthCase> {};

// Loads the chapter, slides forward to its end and back to its start,
// holding the window against the file at every step.
TEST_P(WindowLengths, StatesAndSlidesThroughTheChapter) {
  const LengthCase& c = GetParam();
  SoundOn = false;
  Chapter(LinesOf(c));
  LoadFromStart();
  EXPECT_EQ(BottomLine, std::min(c.lines, 400)) << "after the load BottomLine counts the lines";
  ExpectState(c.forward[0], "after LoadFromStart");
  EXPECT_EQ(WindowFault(), "");

  for (size_t i = 1; i < c.forward.size(); ++i) {
    BottomLine = 376;
    PageForward();
    const std::string where = "after PageForward " + std::to_string(i);
    ExpectState(c.forward[i], where);
    EXPECT_EQ(BottomLine, 76) << where << ": BottomLine names the same file line";
    EXPECT_EQ(WindowFault(), "") << where;
  }
  // At the end a further slide changes nothing at all.
  const WindowState end = c.forward.back();
  BottomLine = 50;
  PageForward();
  ExpectState(end, "slide past the end");
  EXPECT_EQ(BottomLine, 50);

  // Back to the start, 300 lines a step, BottomLine on the same file line.
  int slides_back = 0;
  while (HasEarlierText) {
    BottomLine = 10;
    const int64_t line_before = FileLineOfSlot(10);
    PageBack();
    ++slides_back;
    EXPECT_EQ(BottomLine, 310);
    EXPECT_EQ(FileLineOfSlot(BottomLine), line_before);
    EXPECT_EQ(HasLaterText, 1);
    EXPECT_EQ(LastLine, NoMoreMark);
    EXPECT_EQ(WindowFault(), "") << "after PageBack " << slides_back;
  }
  EXPECT_EQ(slides_back, static_cast<int>(c.forward.size()) - 1);
  if (c.lines >= 400) ExpectState(Head(), "back at the start");
}

INSTANTIATE_TEST_SUITE_P(Lengths, WindowLengths,
                         ::testing::Values(LengthCase{0, {Whole(0)}}, LengthCase{23, {Whole(23)}},
                                           LengthCase{24, {Whole(24)}}, LengthCase{399, {Whole(399)}},
                                           LengthCase{400, {Head(), Tail(100, 700)}},
                                           LengthCase{401, {Head(), Tail(101, 700)}},
                                           // The first slide reads lines 401..700 and stays Middle although
                                           // the file ends there; the second finds the end at once.
                                           LengthCase{700, {Head(), Middle(700), Tail(100, 1000)}},
                                           LengthCase{1000, {Head(), Middle(700), Middle(1000), Tail(100, 1300)}},
                                           LengthCase{1234, {Head(), Middle(700), Middle(1000), Tail(334, 1300)}},
                                           // Lines longer than the 255 characters read and the 79 kept.
                                           LengthCase{1000, {Head(), Middle(700), Middle(1000), Tail(100, 1300)}, 300}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                           return "Lines" + std::to_string(info.param.lines) +
                                  (info.param.width ? "Wide" + std::to_string(info.param.width) : "");
                         });

// File line numbers past 32,767 still place every slot: the window's end
// line is not a 16-bit count.
TEST_F(ViewerTest, ChapterLongerThanSixteenBitLineNumbers) {
  SoundOn = false;
  Chapter(NumberedLines(40000));
  LoadFromStart();
  int slides = 0;
  while (HasLaterText) {
    BottomLine = 376;
    PageForward();
    ++slides;
  }
  EXPECT_EQ(slides, 133);
  EXPECT_EQ(BufferEndLine, 40300);
  EXPECT_EQ(LastLine, 100);
  EXPECT_EQ(WindowFault(), "");
  for (int i = 0; i < 3; ++i) {
    BottomLine = 20;
    PageBack();
    EXPECT_EQ(WindowFault(), "");
  }
  EXPECT_EQ(LineBuffer[1].view(), "Line 39001");
}

// Bytes held in memory, as a member of an archive is: its own size, not
// that of the file at the chapter's path.
class BytesSource : public ChapterSource {
 public:
  explicit BytesSource(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t ReadAt(uint64_t offset, char* into, size_t size) override {
    if (offset >= bytes_.size()) return 0;
    return bytes_.copy(into, size, static_cast<size_t>(offset));
  }
  uint64_t SizeNow() const override { return bytes_.size(); }

 private:
  std::string bytes_;
};

// A chapter in an archive far smaller than its text (a deflated member)
// reads to its own end: slides past the archive's size are no sign of a
// file cut short, and End walks the whole of it.
TEST_F(ViewerTest, AChapterLargerThanTheFileAtItsPathReadsToItsEnd) {
  SoundOn = false;
  const std::string bytes = NumberedLines(20000);
  dir.Write("BOOK.ZIP", std::string(1000, 'z'));
  model = ModelOf(bytes);
  ChapterFile.Open(std::make_unique<BytesSource>(bytes), dir.path() + "/BOOK.ZIP");
  LoadFromStart();
  for (int slides = 0; slides < 5; ++slides) {
    BottomLine = 376;
    PageForward();
    EXPECT_EQ(WindowFault(), "") << "slide " << slides;
  }
  EXPECT_EQ(LineBuffer[1].view(), "Line 1501");
  BottomLine = PageLines;
  EndWalk();
  EXPECT_EQ(WindowFault(), "");
  EXPECT_EQ(BufferEndLine - WindowSlots + BottomLine, 20000);
  BottomLine = 20;
  PageBack();
  EXPECT_EQ(WindowFault(), "");
}

TEST_F(ViewerTest, ForwardSlideKeepsSlotsAndLowersBottomLine) {
  Chapter(NumberedLines(1000));
  LoadFromStart();
  BottomLine = 398;
  PageForward();
  EXPECT_EQ(BottomLine, 98);
  EXPECT_EQ(LineBuffer[1].view(), "Line 301");
  EXPECT_EQ(LineBuffer[100].view(), "Line 400");
  EXPECT_EQ(LineBuffer[101].view(), "Line 401");
  EXPECT_EQ(LineBuffer[400].view(), "Line 700");
}

struct ReadingCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> slots;
};

class SlotReading : public ViewerTest, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(SlotReading, SlotsFollowTheLineRule) {
  const ReadingCase& c = GetParam();
  Chapter(c.bytes);
  LoadFromStart();
  ASSERT_EQ(LastLine, static_cast<int>(c.slots.size()));
  EXPECT_EQ(HasLaterText, 0);
  for (size_t i = 0; i < c.slots.size(); ++i) {
    EXPECT_EQ(LineBuffer[i + 1].view(), c.slots[i]) << "slot " << i + 1;
  }
  EXPECT_TRUE(ChapterFile.AtEnd()) << "the read position is at the end of the chapter";
}

const std::string S79(79, 'a');

INSTANTIATE_TEST_SUITE_P(
    Rules, SlotReading,
    ::testing::Values(ReadingCase{"Cut79",
                                  S79 + "\r\n" + S79 + "b\r\n" + std::string(300, 'c') + "\r\nnext\r\n",
                                  {S79, S79, std::string(79, 'c'), "next"}},
                      ReadingCase{"Exactly255And256",
                                  std::string(255, 'd') + "\r\n" + std::string(256, 'e') + "\r\nafter",
                                  {std::string(79, 'd'), std::string(79, 'e'), "after"}},
                      ReadingCase{"LfOnlyIsOneLine",
                                  "one\ntwo\nthree\n" + std::string(400, 'x') + "\n",
                                  {std::string("one\ntwo\nthree\n") + std::string(65, 'x')}},
                      ReadingCase{"CtrlZEndsTheChapter",
                                  "a\r\nb\r\nc\x1a"
                                  "d\r\ne\r\n",
                                  {"a", "b", "c"}},
                      ReadingCase{"CtrlZAfterLineEnd",
                                  "a\r\nb\r\n\x1a"
                                  "c\r\n",
                                  {"a", "b"}},
                      ReadingCase{"FirstByteCtrlZ",
                                  "\x1a"
                                  "a\r\n",
                                  {}},
                      ReadingCase{"EmptyLinesAndBareCr", "a\r\n\r\n\r\rb\r\nc", {"a", "", "", "", "b", "c"}},
                      ReadingCase{"LfOnlyAfterCrBelongsToTheEnd", "a\r\n\nb\r\r\nc\n\r\n", {"a", "\nb", "", "c\n"}}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return info.param.name; });

TEST_F(ViewerTest, ChapterOfExactly400LinesLooksLikeItGoesOn) {
  Chapter(NumberedLines(400));
  LoadFromStart();
  ExpectState(Head(), "400 lines");
  BottomLine = 376;
  PageForward();
  ExpectState(Tail(100, 700), "first slide finds the end");
  EXPECT_EQ(LineBuffer[1].view(), "Line 301");
  EXPECT_EQ(LineBuffer[100].view(), "Line 400");
}

// The early page is drawn, with the opening sweep, right after the 24th line.
TEST_F(ViewerTest, FirstPageShowsOnceTwentyFourLinesAreIn) {
  struct Case {
    int lines;
    bool drawn;
  };
  for (const Case c : {Case{23, false}, Case{24, true}, Case{1000, true}}) {
    SCOPED_TRACE(c.lines);
    ConsoleReset();
    ToolkitInit();
    speaker.tones.clear();
    ShowWhileLoading = 1;
    Chapter(NumberedLines(c.lines));
    LoadFromStart();
    EXPECT_EQ(ShowWhileLoading, c.drawn ? 0 : 1);
    const bool swept = !speaker.tones.empty() && speaker.tones.front().hz == 100 && speaker.tones.size() == 60 &&
                       speaker.tones.back().hz == 6000;
    EXPECT_EQ(swept, c.drawn);
    if (c.drawn) {
      ExpectScreenPage(1, 24);
    } else {
      EXPECT_EQ(RowText(1), Padded(""));
    }
    ExpectStatusLine();
    EXPECT_EQ(ActiveRegion().bottom, 24);
  }
}

TEST_F(ViewerTest, EmptyChapterLoadsNothing) {
  Chapter("");
  BottomLine = 99;
  LoadFromStart();
  ExpectState(Whole(0), "empty");
  EXPECT_EQ(BottomLine, 0);
  EXPECT_EQ(ShowWhileLoading, 1);
  EXPECT_TRUE(speaker.tones.empty());
}

// Keys typed while a slide reads are all taken; CurrentKey keeps the last.
TEST_F(ViewerTest, SlidesDrainWaitingKeysLoadLeavesThem) {
  Chapter(NumberedLines(2000));
  backend.Key('a');
  backend.Key(27);
  LoadFromStart();
  EXPECT_TRUE(KeyWaiting()) << "LoadFromStart leaves waiting keys alone";

  CurrentKey = NoKey;
  BottomLine = 376;
  PageForward();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(CurrentKey, 27);

  backend.Key('x');
  backend.Extended(ScanPgDn);
  BottomLine = 20;
  PageBack();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(CurrentKey, ScanPgDn);

  CurrentKey = 'z';
  BottomLine = 376;
  PageForward();
  EXPECT_EQ(CurrentKey, 'z') << "with no key waiting CurrentKey stays";
}

// Rewrites the file in place with the same size, and puts its modification
// time back, so the index's view of the file does not change.
void RewriteKeepingStamp(const std::string& path, const std::string& bytes, bool keep_time) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (keep_time) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  } else {
    timespec later[2] = {st.st_atim, st.st_mtim};
    later[1].tv_sec += 5;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  }
}

// A slide back seeks to a window start it has seen, rather than rescanning
// the file; once the file's size or time differ it rescans. Joining lines 1
// and 2 (same size, a CR made an 'x') tells the two apart: a rescan counts
// one line fewer, a seek lands on the old line 301.
TEST_F(ViewerTest, SlideBackSeeksByIndexUnlessTheFileChanged) {
  for (const bool keep_time : {true, false}) {
    SCOPED_TRACE(keep_time ? "unchanged stamp" : "changed time");
    std::string bytes = NumberedLines(1000);
    Chapter(bytes);
    LoadFromStart();
    BottomLine = 376;
    PageForward();
    BottomLine = 376;
    PageForward();
    ASSERT_EQ(BufferEndLine, 1000);
    bytes[6] = 'x';  // "Line 1\r\n" becomes "Line 1x\n" + "Line 2"
    RewriteKeepingStamp(ChapterFile.path(), bytes, keep_time);
    BottomLine = 20;
    PageBack();
    EXPECT_EQ(BufferEndLine, 700);
    EXPECT_EQ(BottomLine, 320);
    EXPECT_EQ(LineBuffer[1].view(), keep_time ? "Line 301" : "Line 302");
    EXPECT_EQ(LineBuffer[400].view(), keep_time ? "Line 700" : "Line 701");
    ChapterFile.Close();
  }
}

// Slides back after a rescan use the offsets the rescan noted.
TEST_F(ViewerTest, RescanRebuildsTheIndex) {
  std::string bytes = NumberedLines(1600);
  Chapter(bytes);
  LoadFromStart();
  for (int i = 0; i < 4; ++i) {
    BottomLine = 376;
    PageForward();
  }
  ASSERT_EQ(BufferEndLine, 1600);
  RewriteKeepingStamp(ChapterFile.path(), bytes, false);  // same bytes, new time
  BottomLine = 20;
  PageBack();  // rescans, noting lines 301, 601, 901
  EXPECT_EQ(LineBuffer[1].view(), "Line 901");
  bytes[6] = 'x';
  RewriteKeepingStamp(ChapterFile.path(), bytes, true);
  BottomLine = 20;
  PageBack();
  EXPECT_EQ(LineBuffer[1].view(), "Line 601") << "the rescan's offsets are used";
}

// A chapter of more window starts than the index keeps: after End, every
// slide back lands between kept starts and counts lines on from the one
// before; each window is the file's, wherever it stands.
TEST_F(ViewerTest, SlidesBackFromASparseIndexHoldTheFile) {
  std::string bytes = "First line\r";
  bytes.append(3'000'000, '\r');  // 10,000 window starts, more than the index keeps
  bytes += NumberedLines(2000);
  Chapter(bytes);
  LoadFromStart();
  BottomLine = PageLines;
  EndWalk();
  ASSERT_EQ(HasLaterText, 0);
  ASSERT_EQ(WindowFault(), "");
  for (int slide = 1; slide <= 12; ++slide) {
    BottomLine = 20;
    PageBack();
    ASSERT_EQ(WindowFault(), "") << "slide back " << slide;
  }
  // Far back, and forward again over the same stretch.
  for (int slide = 1; slide <= 3; ++slide) {
    BottomLine = 376;
    PageForward();
    ASSERT_EQ(WindowFault(), "") << "slide forward " << slide;
  }
}

}  // namespace
}  // namespace quire::testing
