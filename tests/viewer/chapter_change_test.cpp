// A chapter file that shrinks, grows, is replaced or disappears while it is
// shown: every command still ends and the page shows lines that are there.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "console/keyboard.h"
#include "system/printer.h"
#include "toolkit/state.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

// Rewrites the chapter in place (same file, new contents).
void Rewrite(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a change to the file when the viewer reads the key due at `at_ms`,
// that is between two commands.
class ChangingBackend : public HeadlessBackend {
 public:
  uint64_t at_ms = 0;
  std::function<void()> change;
  KeyCode TakeKey() override {
    const KeyCode key = HeadlessBackend::TakeKey();
    if (change && NowMs() == at_ms) {
      change();
      change = nullptr;
    }
    return key;
  }
};

class ChangeTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    UseBackend(changing);
    SoundOn = false;
  }
  // The next key scripted is read with the file already changed.
  void ChangeBeforeNextKey(std::function<void()> change) {
    changing.at_ms = next_key_ms + 1000;
    changing.change = std::move(change);
  }
  // Every row of the page holds a line that the chapter now has, in order.
  void ExpectPageFrom(const PassSnapshot& s, const ChapterModel& now, int first, int count) {
    for (int row = 1; row <= 24; ++row) {
      const std::string want = row <= count ? Padded(now.line(first + row - 1)) : Padded("");
      EXPECT_EQ(s.rows[row - 1], want) << "row " << row;
    }
  }
  ChangingBackend changing;
};

const std::vector<K> SixteenPages(16, X(ScanPgDn));  // Middle: slot 92 = line 392

// Cut below the window while it stands in the middle: the slide back finds
// the lines gone and shows the end of what is left.
TEST_F(ChangeTest, ShrinksUnderTheWindow) {
  Chapter(NumberedLines(1000));
  for (const K& k : SixteenPages) Press({k});
  const std::string shorter = NumberedLines(200, "New ");
  ChangeBeforeNextKey([&] { Rewrite(ChapterFile.path(), shorter); });
  Press({X(ScanPgUp), X(ScanPgUp), X(ScanPgUp), X(ScanHome), X(ScanEnd), C('s')});
  Type("needle\r");
  Press({C('x'), C(27)});
  View();
  const ChapterModel now = ModelOf(shorter);
  ASSERT_EQ(passes.size(), 16u + 7u);
  // PgUp, PgUp: the slots still hold what was read; the third slides back.
  const PassSnapshot& back = Pass(18);
  EXPECT_EQ(back.later, 0);
  EXPECT_EQ(back.earlier, 0);
  EXPECT_EQ(back.last, 200);
  EXPECT_EQ(back.bottom, 200);
  ExpectPageFrom(back, now, 177, 24);
  ExpectPageFrom(Pass(19), now, 1, 24);    // Home
  ExpectPageFrom(Pass(20), now, 177, 24);  // End
  EXPECT_EQ(Pass(21).bottom, 200) << "the search ended at the chapter's end";
}

// Cut below the read position while the window holds the chapter's head:
// the forward slide finds the end at once, and shows what is left.
TEST_F(ChangeTest, ShrinksBeforeAForwardSlide) {
  Chapter(NumberedLines(1000));
  const std::string shorter = NumberedLines(350, "New ");
  ChangeBeforeNextKey([&] { Rewrite(ChapterFile.path(), shorter); });
  Press({X(ScanEnd), X(ScanUp), C(27)});
  View();
  const ChapterModel now = ModelOf(shorter);
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(Pass(0).last, 350);
  EXPECT_EQ(Pass(0).bottom, 350);
  ExpectPageFrom(Pass(0), now, 327, 24);
  ExpectPageFrom(Pass(1), now, 326, 24);
}

// Lines added behind the window are read as it slides on; lines added to a
// chapter held whole show from the next load (Home).
TEST_F(ChangeTest, GrowsWhileShown) {
  Chapter(NumberedLines(500));
  ChangeBeforeNextKey([&] { Append(ChapterFile.path(), NumberedLines(500, "Line ", 501)); });
  Press({X(ScanEnd)});
  model = ModelOf(NumberedLines(1000));
  Press({C(27)});
  View();
  ExpectPage(Pass(0), 977, 24);

  Chapter(NumberedLines(100));
  passes.clear();
  ChangeBeforeNextKey([&] { Append(ChapterFile.path(), NumberedLines(900, "Line ", 101)); });
  Press({X(ScanEnd), X(ScanHome), X(ScanEnd), C(27)});
  View();
  model = ModelOf(NumberedLines(1000));
  ExpectPage(Pass(0), 77, 24);
  ExpectPage(Pass(2), 977, 24);
}

// Replaced by another file under the same name: a slide back reads the new
// file, since it is not the one the offsets were taken from.
TEST_F(ChangeTest, ReplacedByAnotherFile) {
  Chapter(NumberedLines(1000));
  for (const K& k : SixteenPages) Press({k});
  const std::string other = NumberedLines(1000, "Other ");
  ChangeBeforeNextKey([&] {
    dir.Write("next.txt", other);
    std::filesystem::rename(dir.path() + "/next.txt", ChapterFile.path());
  });
  Press({X(ScanPgUp), X(ScanPgUp), X(ScanPgUp), X(ScanEnd), C(27)});
  View();
  const ChapterModel now = ModelOf(other);
  const PassSnapshot& back = Pass(18);
  EXPECT_EQ(back.bottom, 324);
  ExpectPageFrom(back, now, 301, 24);
  ExpectPageFrom(Pass(19), now, 977, 24);
}

// Removed from the disk: the open file is still read to its end, and every
// command ends; printing tells the reader it cannot read the chapter.
TEST_F(ChangeTest, RemovedWhileShown) {
  PrinterChannel.Open((dir.path() + "/out.prn").c_str());
  Chapter(NumberedLines(1000));
  for (const K& k : SixteenPages) Press({k});
  ChangeBeforeNextKey([&] { std::filesystem::remove(ChapterFile.path()); });
  Press({X(ScanPgUp), X(ScanPgUp), X(ScanPgUp), X(ScanEnd), X(ScanHome), C('s')});
  Type("line 999\r");
  Press({C('x'), C('p'), C('y'), C('z'), C(27)});
  View();
  ASSERT_EQ(passes.size(), 16u + 8u);
  ExpectPage(Pass(18), 301, 24);
  ExpectPage(Pass(19), 977, 24);
  ExpectPage(Pass(20), 1, 24);
  ExpectPage(Pass(21), 977, 24);
  EXPECT_EQ(Pass(21).last, 100);
  EXPECT_TRUE(changing.script_empty()) << "the failure box took its key";
}

// Grows faster than the walks read it: End and search still end, at what
// the chapter held when they began.
class GrowingBackend : public HeadlessBackend {
 public:
  std::string path;
  int next_line = 0;
  bool KeyWaiting() override {
    if (!path.empty()) {
      Append(path, NumberedLines(400, "Line ", next_line));
      next_line += 400;
    }
    return HeadlessBackend::KeyWaiting();
  }
};

TEST_F(ViewerTest, GrowingFasterThanTheWalkReads) {
  GrowingBackend growing;
  UseBackend(growing);
  SoundOn = false;
  Chapter(NumberedLines(1000));
  Press({X(ScanEnd), X(ScanEnd), C('s')});
  Type("nowhere\r");
  Press({C('x'), C(27)});
  growing.path = ChapterFile.path();
  growing.next_line = 1001;
  View();
  ASSERT_EQ(passes.size(), 4u);
  for (size_t p = 0; p < 3; ++p) {
    // Whatever was reached, rows 1..24 hold consecutive numbered lines.
    const std::string& top = Pass(p).rows[0];
    const int first = std::stoi(top.substr(5));
    for (int row = 0; row < 24; ++row) {
      EXPECT_EQ(Pass(p).rows[row], Padded("Line " + std::to_string(first + row))) << "pass " << p;
    }
    EXPECT_LE(Pass(p).bottom, 375) << "the pass's slide check kept BottomLine in bounds";
  }
  // How far each End gets depends on when the walk sees the growth; a
  // second one never goes back.
  EXPECT_GE(std::stoi(Pass(1).rows[0].substr(5)), std::stoi(Pass(0).rows[0].substr(5)))
      << "a second End goes on from where the first stopped";
}

}  // namespace
}  // namespace quire::testing
