// `quire --check FILE.txt`: what a text file opens as, for its author: the
// title lines and each chapter with its line and depth, printed safely,
// and status 0, a listing being no fault.
#include <string>

#include "../shell/text_book_fixture.h"
#include "check_run.h"
#include "test_support.h"

namespace quire::testing {
namespace {

// Each case's text is written to a temporary file and run through the built program, so the
// expected line numbers depend on the exact layout Tale produces.
TEST(TextListing, ATextFileListsItsTitleLinesAndChapters) {
  TempDir dir;
  TaleShape nested;
  // Chapter numbers restart in each book while part numbers run on, so BOOK II opens with CHAPTER
  // I, Part 3, at depth 1.
  nested.books = 2;
  nested.chapters = 2;
  TaleShape spoilt;
  // The hex escape ends at T only because T is no hex digit; a title going on with a letter from A
  // to F would be swallowed into it.
  spoilt.title = "The \x1b]0;owned\x07Tale";
  spoilt.chapters = 3;
  // CR LF must count as one line end: the chapters stay 67 lines apart, at 24, 91 and 158.
  spoilt.line_end = "\r\n";
  struct Case {
    const char* name;
    std::string text;
    // The whole output, standard error included, so one stray line fails the case.
    std::string listing;
  } cases[] = {
      {"nested.txt", Tale(nested),
       "title: The Tale\n"
       "author: A. Writer\n"
       "line 10, depth 0: (before the first chapter) A TALE OF SOME LENGTH\n"
       "line 27, depth 0: BOOK I\n"
       "line 32, depth 1: CHAPTER I. The Title of Part 1\n"
       "line 99, depth 1: CHAPTER II. The Title of Part 2\n"
       "line 166, depth 0: BOOK II\n"
       "line 171, depth 1: CHAPTER I. The Title of Part 3\n"
       "line 238, depth 1: CHAPTER II. The Title of Part 4\n"
       "a distributor's header or footer: shown as \"About this file\"\n"},
      {"spoilt.txt", Tale(spoilt),
       "title: The ^[]0;owned^GTale\n"
       "author: A. Writer\n"
       "line 10, depth 0: (before the first chapter) A TALE OF SOME LENGTH\n"
       "line 24, depth 0: CHAPTER I. The Title of Part 1\n"
       "line 91, depth 0: CHAPTER II. The Title of Part 2\n"
       "line 158, depth 0: CHAPTER III. The Title of Part 3\n"
       "a distributor's header or footer: shown as \"About this file\"\n"},
      {"two.txt", "CHAPTER I\n\nOne.\n\n\n\nCHAPTER II\n\nTwo.\n",
       "2 chapter headings found, fewer than 3: the text opens straight in the viewer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(c.name, c.text);
    std::string out;
    EXPECT_EQ(RunCheck(Quoted(dir.path() + "/" + c.name), &out), 0) << out;
    EXPECT_EQ(out, c.listing);
  }
}

}  // namespace
}  // namespace quire::testing
