// Opening a chapter on a page read before: the window, its counters and the
// screen come out as walking there with the Down key leaves them.
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "viewer/current_view.h"
#include "viewer/page_place.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

class PagePlaceTest : public ViewerTest {
 protected:
  // The last pass of a view of `bytes` that opens on `top` and, before
  // Esc, presses Down `downs` times.
  PassSnapshot Open(const std::string& bytes, int64_t top, int downs) {
    passes.clear();
    backend = HeadlessBackend();
    SoundOn = false;
    next_key_ms = 0;
    Chapter(bytes);
    for (int i = 0; i < downs; ++i) Press({X(ScanDown)});
    Press({C(KeyEsc)});
    view.open_at_top_line = top;
    View();
    EXPECT_EQ(WindowFault(), "");
    EXPECT_EQ(CurrentView().open_at_top_line, 1);
    return passes.empty() ? PassSnapshot{} : passes.back();
  }
};

TEST_F(PagePlaceTest, OpeningOnAPageEqualsWalkingThereWithDown) {
  const std::string long_chapter = NumberedLines(1000);
  const std::string short_chapter = NumberedLines(10);
  struct Case {
    const std::string* bytes;
    int64_t top;
    int64_t shown_top;  // the page's top line that results
  };
  const std::vector<Case> cases = {
      {&long_chapter, 1, 1},     {&long_chapter, 2, 2},     {&long_chapter, 352, 352}, {&long_chapter, 353, 353},
      {&long_chapter, 700, 700}, {&long_chapter, 977, 977}, {&long_chapter, 990, 977}, {&short_chapter, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("top " + std::to_string(c.top) + " of " + std::to_string(ModelOf(*c.bytes).count()));
    const PassSnapshot opened = Open(*c.bytes, c.top, 0);
    EXPECT_EQ(PageTopLine(), c.shown_top);
    const PassSnapshot walked = Open(*c.bytes, 1, static_cast<int>(c.top - 1));
    EXPECT_EQ(opened.bottom, walked.bottom);
    EXPECT_EQ(opened.last, walked.last);
    EXPECT_EQ(opened.buffer_end, walked.buffer_end);
    EXPECT_EQ(opened.earlier, walked.earlier);
    EXPECT_EQ(opened.later, walked.later);
    EXPECT_EQ(opened.rows, walked.rows);
    EXPECT_EQ(opened.rows[0], Padded(model.line(c.shown_top)));
  }
}

}  // namespace
}  // namespace quire::testing
