// A chapter of 2,200,003,002 lines in 2.2 GB: a text line, 2.2 billion
// bare CRs, 3,000 numbered lines and a last line without a CR. Line
// numbers pass 2^31 on the way: End must land on the last page, and every
// PgUp from there must go back 23 lines and show the file's lines; a
// search must find a line near the end. Not part of the default test run
// (it writes 2.2 GB); `cmake --build build --target check-huge` runs it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

constexpr int64_t BareCrs = 2'200'000'000;
constexpr int64_t Numbered = 3000;
constexpr int64_t TotalLines = 1 + BareCrs + Numbered + 1;

// What file line n holds.
std::string LineText(int64_t n) {
  if (n == 1) return "First line";
  if (n <= 1 + BareCrs) return "";
  if (n <= 1 + BareCrs + Numbered) return "Numbered line " + std::to_string(n - 1 - BareCrs);
  return "The last line";
}

void WriteHugeChapter(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  auto put = [fd](const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  put("First line\r\n");
  const std::string crs(size_t{1} << 22, '\r');
  for (int64_t left = BareCrs; left > 0; left -= static_cast<int64_t>(crs.size())) {
    put(left >= static_cast<int64_t>(crs.size()) ? crs : crs.substr(0, static_cast<size_t>(left)));
  }
  std::string tail;
  for (int64_t i = 1; i <= Numbered; ++i) tail += "Numbered line " + std::to_string(i) + "\r\n";
  put(tail + "The last line");
  ASSERT_EQ(::close(fd), 0);
}

class HugeChapterTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    SoundOn = false;
    WriteHugeChapter(dir.path() + "/HUGE.TXT");
    ASSERT_TRUE(ChapterFile.Open("HUGE.TXT"));
  }
  void TearDown() override {
    ViewerTest::TearDown();
    ::unlink((dir.path() + "/HUGE.TXT").c_str());
  }
  // The file line on row 24 of a pass, and the rows against the file.
  static int64_t BottomFileLine(const PassSnapshot& s) { return s.buffer_end - WindowSlots + s.bottom; }
  static void ExpectRowsOfTheFile(const PassSnapshot& s) {
    const int64_t bottom = BottomFileLine(s);
    for (int row = 1; row <= PageLines; ++row) {
      ASSERT_EQ(s.rows[static_cast<size_t>(row - 1)], Padded(LineText(bottom - PageLines + row)))
          << "row " << row << " with file line " << bottom << " at the bottom";
    }
  }
};

TEST_F(HugeChapterTest, EndThenPgUpPastTwoToTheThirtyOne) {
  constexpr int PgUps = 200;  // 4,600 lines back: through the numbered lines into the CRs
  Press({X(ScanEnd)});
  for (int i = 0; i < PgUps; ++i) Press({X(ScanPgUp)});
  Press({C(27)});
  View();
  ASSERT_EQ(passes.size(), static_cast<size_t>(1 + PgUps + 1));  // End, the PgUps, Esc
  const PassSnapshot& end = Pass(0);
  EXPECT_EQ(BottomFileLine(end), TotalLines);
  EXPECT_EQ(end.later, 0);
  ExpectRowsOfTheFile(end);
  EXPECT_LT(BottomFileLine(Pass(PgUps)), TotalLines - Numbered) << "back into the bare CRs";
  for (size_t p = 1; p <= PgUps; ++p) {
    SCOPED_TRACE("PgUp " + std::to_string(p));
    // A page back is 23 lines, fewer where the page meets the window's top
    // slot and the window slides back; never none.
    const int64_t back = BottomFileLine(Pass(p - 1)) - BottomFileLine(Pass(p));
    EXPECT_GE(back, 1);
    EXPECT_LE(back, PageLines - 1);
    EXPECT_GT(Pass(p).buffer_end, int64_t{1} << 31);
    ExpectRowsOfTheFile(Pass(p));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(HugeChapterTest, SearchFindsALineNearTheEnd) {
  Press({C('S')});
  Type("numbered line 1500\r");
  Press({C('x'), C(27)});
  View();
  // The hit screen showed ten lines above the hit and thirteen below; the
  // key that ended the search leaves the page on the last of them.
  const PassSnapshot& after = Pass(0);
  EXPECT_EQ(BottomFileLine(after), 1 + BareCrs + 1500 + 13);
  ExpectRowsOfTheFile(after);
}

}  // namespace
}  // namespace quire::testing
