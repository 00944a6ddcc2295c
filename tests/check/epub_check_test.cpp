// `quire --check BOOK.epub`: the title lines and the contents entries with
// their depth and chapter, then each problem (an entry that opens nothing
// or names a place its chapter lacks, a chapter that cannot be read or is
// malformed, encrypted text), every line printed safely; the status as for
// a book's findings.
#include <filesystem>
#include <string>

#include "../shell/epub_book_fixture.h"
#include "check_run.h"
#include "test_support.h"

namespace quire::testing {
namespace {

const std::string Listing =
    "title: Caf\xC3\xA9 Stories\n"
    "creator: Ann Writer\n"
    "creator: Bo Second\n"
    "publisher: Small Press\n"
    "date: 2020-01-02\n"
    "contents from the navigation document: 5 entries\n"
    "entry 1, depth 0: Chapter One -> OEBPS/c1.xhtml\n"
    "entry 2, depth 1: Later On, a section whose label is far too long to fit in the menu box at all -> "
    "OEBPS/c1.xhtml#later\n"
    "entry 3, depth 0: Chapter Two -> OEBPS/c2.xhtml\n"
    "entry 4, depth 0: Chapter Three -> OEBPS/c3.xhtml\n"
    "entry 5, depth 0: Not in the spine -> no chapter\n"
    "problem: entry 5 (Not in the spine): names no chapter of the spine, and opens nothing\n";

TEST(EpubCheck, TheListingAndEachProblem) {
  TempDir dir;
  EpubShape spoilt;
  spoilt.damaged_third = true;
  spoilt.missing_second = true;
  spoilt.later_id = "elsewhere";
  EpubShape encrypted;
  encrypted.encrypted_text = true;
  EpubShape escaped;
  escaped.title =
      "The \xC2\x9B"
      "2J Tale";  // a C1 control that XML allows
  escaped.creators = {};
  escaped.publisher = "";
  struct Case {
    const char* name;
    EpubShape shape;
    std::string out;
  } cases[] = {
      {"plain.epub", {}, Listing},
      {"spoilt.epub", spoilt,
       Listing + "problem: entry 2 (Later On, a section whose label is far too long to fit in the menu box at all): "
                 "chapter 1 (OEBPS/c1.xhtml) has no place #later, and opens at its start\n"
                 "problem: chapter 2 (OEBPS/c2.xhtml): cannot be read: OEBPS/c2.xhtml: no such file in the book\n"
                 "problem: chapter 3 (OEBPS/c3.xhtml): malformed; the reader shows what could be read, and says so\n"},
      {"encrypted.epub", encrypted,
       Listing + "problem: the text is encrypted (OEBPS/c2.xhtml): the book cannot be read here\n"},
      {"escaped.epub", escaped,
       "title: The \\xC2\\x9B2J Tale\n"
       "date: 2020-01-02\n" +
           Listing.substr(Listing.find("contents from"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/" + c.name;
    WriteEpub(path, c.shape);
    std::string out;
    EXPECT_EQ(RunCheck(Quoted(path), &out), 1);
    EXPECT_EQ(out, c.out);
  }
}

// A book without its problems is listed with status 0; one whose package
// is missing cannot be looked at: one line, status 2.
TEST(EpubCheck, StatusZeroWithoutProblemsAndTwoWithoutAPackage) {
  TempDir dir;
  const std::string sound = dir.path() + "/sound.epub";
  std::vector<ZipMember> members = EpubMembers({});
  for (ZipMember& m : members) {
    if (m.name == "OEBPS/nav.xhtml")
      m.bytes = epub::testing::Chapter("Contents", R"(<nav epub:type="toc"><ol>
<li><a href="c1.xhtml">One</a></li><li><a href="c2.xhtml">Two</a></li><li><a href="c1.xhtml#later">Later</a></li><li><a href="c3.xhtml">Three</a></li></ol></nav>)");
  }
  WriteZip(sound, members);
  std::string out;
  EXPECT_EQ(RunCheck(Quoted(sound), &out), 0) << out;
  EXPECT_EQ(out.substr(out.find("contents from")),
            "contents from the navigation document: 4 entries\n"
            "entry 1, depth 0: One -> OEBPS/c1.xhtml\n"
            "entry 2, depth 0: Two -> OEBPS/c2.xhtml\n"
            "entry 3, depth 0: Later -> OEBPS/c1.xhtml#later\n"
            "entry 4, depth 0: Three -> OEBPS/c3.xhtml\n");

  EpubShape none;
  none.package = false;
  const std::string broken = dir.path() + "/broken.epub";
  WriteEpub(broken, none);
  EXPECT_EQ(RunCheck(Quoted(broken), &out), 2);
  EXPECT_EQ(out.rfind("quire: ", 0), 0u) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

// On a shelf, an EPUB book's problems are found under its name.
TEST(EpubCheck, AnEpubBookOnAShelf) {
  TempDir dir;
  const std::string shelf = dir.path() + "/shelf";
  std::filesystem::create_directory(shelf);
  WriteEpub(shelf + "/stories.epub");
  std::string out;
  EXPECT_EQ(RunCheck(Quoted(shelf), &out), 1);
  EXPECT_EQ(out, "stories.epub: entry 5 (Not in the spine): names no chapter of the spine, and opens nothing\n");
}

}  // namespace
}  // namespace quire::testing
