// The author's check: a book with each fault gives that one finding, a
// sound book none, a ZIP archive the same as its directory, and the program
// prints the findings and says by its exit status whether there were any.
#include "check/book_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "../book/zip_fixture.h"
#include "../shell/book_fixture.h"
#include "check_run.h"
#include "test_support.h"

namespace quire::testing {
namespace {

// PATH for the check: a directory of its own, empty unless a case puts a
// program there, so what is installed on the machine does not count.
class BookCheckTest : public ::testing::Test {
 protected:
  // PATH belongs to the whole process, so the old value is copied before setenv replaces it; the
  // pointer from getenv may not stay valid after that. getenv gives null when PATH is unset, and a
  // std::string must not be built from null, hence the empty string.
  void SetUp() override {
    const char* old = std::getenv("PATH");
    old_path_ = old ? old : "";
    ::setenv("PATH", bin.path().c_str(), 1);
  }
  // GoogleTest runs this after a failed assertion too, so a PATH set inside a test body does not
  // reach the next test. If PATH was unset at the start, it comes back as an empty one.
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

  // A book of two chapters, each of two proper lines.
  static void SoundBook(const TempDir& dir, const std::vector<std::string>& files = {}) {
    // The names in `files` go into the configuration, but CH1.TXT and CH2.TXT are written whatever
    // it says. A case that lists GAME.EXE as its second file therefore has to create that program
    // itself, and CH2.TXT is left unlisted.
    TestBook b;
    b.entries = Chapters(2);
    b.files = files;
    dir.Write("BOOK.CFG", BookCfg(b));
    for (const char* name : {"CH1.TXT", "CH2.TXT"}) dir.Write(name, "One\r\nTwo\r\n");
  }

  // For paths that must open as a book, archive or shelf: a false return from CheckBook fails the
  // test with its error text, and whatever findings there are still go to the caller's comparison.
  // Paths that must be refused call CheckBook directly.
  std::vector<std::string> Check(const std::string& path) {
    std::vector<std::string> findings;
    std::string error;
    EXPECT_TRUE(CheckBook(path, &findings, &error)) << error;
    return findings;
  }

  TempDir bin;
  TempDir book;

 private:
  std::string old_path_;
};

TEST_F(BookCheckTest, EachFaultIsOneFindingWithItsEntry) {
  // MZ is the signature that opens a DOS executable. The rest is filler, since no test runs it.
  const std::string exe = "MZ a DOS program";
  struct Case {
    const char* fault;
    // The second argument is the directory that the loop below makes and puts on PATH for this one
    // case, not the fixture's `bin`.
    std::function<void(const TempDir& book, const TempDir& bin)> make;
    std::vector<std::string> findings;
  };
  // Every list of findings is compared whole, so a case also proves that its fault sets off no
  // second finding. Some lambdas hold `exe` by reference, which works because they are called
  // before the test returns.
  const std::vector<Case> cases = {
      {"none", [](const TempDir& d, const TempDir&) { SoundBook(d); }, {}},
      {"no BOOK.CFG",
       [](const TempDir& d, const TempDir&) { d.Write("CH1.TXT", "One\r\n"); },
       {"BOOK.CFG: missing; the book cannot be opened"}},
      {"missing chapter",
       [](const TempDir& d, const TempDir&) {
         SoundBook(d);
         ::unlink((d.path() + "/CH2.TXT").c_str());
       },
       {"entry 2 (CH2.TXT): chapter file missing"}},
      {"case only",
       [](const TempDir& d, const TempDir&) {
         // Only the case of the name changes, so on a file system that tells case apart CH1.TXT is
         // gone and the looser match has to find Ch1.txt.
         SoundBook(d);
         ::rename((d.path() + "/CH1.TXT").c_str(), (d.path() + "/Ch1.txt").c_str());
       },
       {"entry 1 (CH1.TXT): matches Ch1.txt only without regard to case"}},
      {"45 entries",
       [](const TempDir& d, const TempDir&) {
         TestBook b;
         b.entries = Chapters(45);
         d.Write("BOOK.CFG", BookCfg(b));
         // CH45.TXT is left out on purpose: the entry past the limit must give the one finding
         // about the menu, not a missing file as well. That finding names the entry by its text,
         // not its file.
         for (int i = 1; i <= 44; ++i) d.Write("CH" + std::to_string(i) + ".TXT", "Text\r\n");
       },
       {"entry 45 (Chapter 45): more than 44 entries; the menu has no room for this one"}},
      {"names cut or missing",
       [](const TempDir& d, const TempDir&) {
         TestBook b;
         b.entries = Chapters(3);
         b.files = {"CH1.TXT", "CHAPTERTWO.TXT"};
         std::string cfg = BookCfg(b);
         // Cuts the last 9 characters, CH3.TXT and its CR LF, so the configuration ends after the
         // second file name and entry 3 has none. This relies on the file names coming last in
         // what BookCfg writes.
         cfg.resize(cfg.size() - std::string("CH3.TXT\r\n").size());
         d.Write("BOOK.CFG", cfg);
         d.Write("CH1.TXT", "One\r\n");
         // CHAPTERTWO.TXT has 14 characters, and its first 12 are CHAPTERTWO.T. The file exists
         // under the cut name, so the length is reported but no missing chapter.
         d.Write("CHAPTERTWO.T", "Two\r\n");
       },
       {"entry 2 (CHAPTERTWO.TXT): file name longer than 12 characters, read as CHAPTERTWO.T",
        "entry 3 (Chapter 3): no file name for this entry"}},
      {"long lines",
       [](const TempDir& d, const TempDir&) {
         SoundBook(d);
         d.Write("CH2.TXT",
                 "One\r\n" + std::string(255, 'a') + "\r\n" + std::string(256, 'b') + "\r\n" + std::string(300, 'c'));
       },
       {"entry 2 (CH2.TXT): 2 lines longer than 255 characters, which the viewer cuts; the first is line 3"}},
      {"LF line ends",
       [](const TempDir& d, const TempDir&) {
         SoundBook(d);
         // Two of the three line ends are a bare LF; the CR LF after Three is not counted, so the
         // finding says 2.
         d.Write("CH1.TXT", "One\nTwo\nThree\r\n");
       },
       {"entry 1 (CH1.TXT): 2 lines ended by LF alone, which ends no line here: they show as one line"}},
      {"text after 26",
       [](const TempDir& d, const TempDir&) {
         SoundBook(d);
         d.Write("CH1.TXT", "One\r\n\x1a\x1a");  // 26s alone after the end are fine
         // The literal is split after \x1a because a hex escape takes in every hex digit that
         // follows, and the f of "forgotten" is one.
         d.Write("CH2.TXT",
                 "One\r\n\x1a"
                 "forgotten\r\n");
       },
       {"entry 2 (CH2.TXT): characters after a byte 26, which ends the text; they are never shown"}},
      {"program missing",
       [](const TempDir& d, const TempDir&) {
         SoundBook(d, {"CH1.TXT", "GAME.EXE"});
       },
       {"entry 2 (GAME.EXE): program missing: not in the book nor on PATH"}},
      {"DOS program without DOSBox",
       [&](const TempDir& d, const TempDir&) {
         SoundBook(d, {"CH1.TXT", "GAME.EXE"});
         // The program is there this time, so the finding is about running it: the PATH directory
         // of this case is empty and holds no dosbox.
         d.Write("GAME.EXE", exe);
       },
       {"entry 2 (GAME.EXE): cannot run here: not a program of this system, and DOSBox is not installed"}},
      {"DOS program with DOSBox, a script, a batch file and one on PATH",
       [&](const TempDir& d, const TempDir& b) {
         // One entry for each way a program can be accepted: a DOS program handed to DOSBox, a
         // script with its run bit set, a batch file, and TOOL.EXE, which is absent from the book
         // and found through PATH.
         TestBook t;
         t.entries = Chapters(4);
         t.files = {"GAME.EXE", "RUN.COM", "SETUP.BAT", "TOOL.EXE"};
         d.Write("BOOK.CFG", BookCfg(t));
         d.Write("GAME.EXE", exe);
         d.Write("RUN.COM", "#!/bin/sh\necho hi\n");
         ::chmod((d.path() + "/RUN.COM").c_str(), 0755);
         d.Write("SETUP.BAT", "echo hi\r\n");
         // A stub is enough, as the check has to find an executable of this name and nothing here
         // starts it.
         b.Write("dosbox", "#!/bin/sh\n");
         ::chmod((b.path() + "/dosbox").c_str(), 0755);
         b.Write("TOOL.EXE", exe);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Both directories are new for each case, so no file or program from an earlier case can hide
    // a fault or add one.
    TempDir dir, path;
    ::setenv("PATH", path.path().c_str(), 1);
    c.make(dir, path);
    EXPECT_EQ(Check(dir.path()), c.findings);
  }
}

TEST_F(BookCheckTest, AZipArchiveIsCheckedAsItsBookDirectoryWouldBe) {
  SoundBook(book);
  ::rename((book.path() + "/CH1.TXT").c_str(), (book.path() + "/Ch1.txt").c_str());
  book.Write("CH2.TXT", "One\nTwo\r\n");
  const std::vector<std::string> expected = {
      "entry 1 (CH1.TXT): matches Ch1.txt only without regard to case",
      "entry 2 (CH2.TXT): 1 line ended by LF alone, which ends no line here: they show as one line"};
  // The directory is checked first to confirm the expected list; the archives made from the same
  // tree below must then give exactly that list.
  EXPECT_EQ(Check(book.path()), expected);
  TempDir zips;
  // The book lies once at the archive's root and once in a single top folder. The findings are the
  // same for both, so the folder's name must not show up in them.
  for (const char* top : {"", "harbour/"}) {
    SCOPED_TRACE(top);
    const std::string zip = zips.path() + "/book.zip";
    WriteZip(zip, TreeMembers(book.path(), top, true));
    EXPECT_EQ(Check(zip), expected);
  }
  // A readable archive without BOOK.CFG gives a finding, not an error, just as a directory without
  // one does.
  WriteZip(zips.path() + "/empty.zip", {{"README", "no book here"}});
  EXPECT_EQ(Check(zips.path() + "/empty.zip"),
            std::vector<std::string>{"BOOK.CFG: missing; the book cannot be opened"});
}

// A shelf opens as a menu of its books, so each of them is checked; what is
// found is named by the book it is in, and a sound book adds nothing.
TEST_F(BookCheckTest, AShelfIsCheckedBookByBook) {
  // The order of the steps matters: sound.zip is packed while the book has no fault, then CH2.TXT
  // is spoilt, and faulty.zip and the link Open both show the spoilt state.
  SoundBook(book);
  TempDir shelf;
  WriteZip(shelf.path() + "/sound.zip", TreeMembers(book.path(), "", true));
  book.Write("CH2.TXT", "One\nTwo\r\n");
  WriteZip(shelf.path() + "/faulty.zip", TreeMembers(book.path(), "faulty/", true));
  ASSERT_EQ(::symlink(book.path().c_str(), (shelf.path() + "/Open").c_str()), 0);
  shelf.Write("notes.txt", "not a book\r\n");
  const std::string lf = "entry 2 (CH2.TXT): 1 line ended by LF alone, which ends no line here: they show as one line";
  // Open is named by its link, not by the directory it points at. The expected order puts
  // faulty.zip before Open, although a capital O comes before a small f by byte value. The shelf's
  // notes.txt adds nothing.
  EXPECT_EQ(Check(shelf.path()), (std::vector<std::string>{"faulty.zip: " + lf, "Open: " + lf}));
}

TEST_F(BookCheckTest, WhatIsNoBookIsAnErrorNotAFinding) {
  std::vector<std::string> findings;
  std::string error;
  EXPECT_FALSE(CheckBook(book.path() + "/nothing", &findings, &error));
  EXPECT_EQ(error, book.path() + "/nothing: No such file or directory");
  book.Write("notes.txt", "plain text");
  EXPECT_FALSE(CheckBook(book.path() + "/notes.txt", &findings, &error));
  // rfind with position 0 tests for a prefix; the reason that follows the last colon is left open.
  // `findings` served both calls, so the check below covers the two refusals together.
  EXPECT_EQ(error.rfind(book.path() + "/notes.txt: neither a book directory nor a ZIP archive: ", 0), 0u) << error;
  EXPECT_TRUE(findings.empty());
}

// The program itself: the findings on standard output and nothing else, no
// terminal needed, the exit status 1 with findings, 0 without, 2 for no book.
TEST_F(BookCheckTest, TheProgramPrintsTheFindingsAndSaysByItsStatus) {
  SoundBook(book);
  const auto run = RunCheck;
  std::string out;
  EXPECT_EQ(run(book.path(), &out), 0);
  EXPECT_EQ(out, "");
  ::unlink((book.path() + "/CH2.TXT").c_str());
  // Two faults at once, one in each chapter, show that the report follows the order of the
  // entries.
  book.Write("CH1.TXT", "One\n");
  EXPECT_EQ(run(book.path(), &out), 1);
  EXPECT_EQ(out,
            "entry 1 (CH1.TXT): 1 line ended by LF alone, which ends no line here: they show as one line\n"
            "entry 2 (CH2.TXT): chapter file missing\n");
  EXPECT_EQ(run(book.path() + "/nothing", &out), 2);
  EXPECT_EQ(out, "quire: " + book.path() + "/nothing: No such file or directory\n");
}

// No byte of a book reaches the terminal from the report as a control: a
// file name, an entry's text or a shelf's book holding an escape sequence
// that would retitle and clear the terminal, or a member's name holding
// the one-character CSI of UTF-8.
TEST_F(BookCheckTest, ABooksBytesArePrintedSafelyInEveryReportLine) {
  // ESC ] 0 ; up to BEL sets a terminal's title, and ESC [ 2 J clears its screen.
  const std::string pwn = "\x1b]0;PWN\x07\x1b[2J";
  // Caret notation shows a control byte as ^ and the character 0x40 above it: ESC, 0x1B, becomes
  // ^[ and BEL, 0x07, becomes ^G. The brackets that follow each ESC are ordinary characters and
  // stay, hence ^[] and ^[[.
  const std::string shown = "^[]0;PWN^G^[[2J";
  struct Case {
    const char* where;
    std::function<std::string(const TempDir& d)> make;  // the path to check
    std::string report;
  };
  const std::vector<Case> cases = {
      {"a file name",
       [&](const TempDir& d) {
         // The sequence is exactly 12 characters long, the most a file name may have, so it is
         // reported whole and with no finding about its length.
         SoundBook(d, {"CH1.TXT", pwn});
         return d.path();
       },
       "entry 2 (" + shown + "): chapter file missing\n"},
      {"an entry's text",
       [&](const TempDir& d) {
         TestBook b;
         b.entries = {"One", "Two" + pwn};
         std::string cfg = BookCfg(b);
         // Without its file name the second entry can be reported only by its text, which is where
         // the sequence sits.
         cfg.resize(cfg.size() - std::string("CH2.TXT\r\n").size());
         d.Write("BOOK.CFG", cfg);
         d.Write("CH1.TXT", "One\r\n");
         return d.path();
       },
       "entry 2 (Two" + shown + "): no file name for this entry\n"},
      {"a name matched without regard to case",
       [&](const TempDir& d) {
         // The finding prints two names, the configuration's and the one on disk, and both must
         // have their ESC replaced.
         SoundBook(d, {"CH1.TXT", "C\x1b[2J.TXT"});
         d.Write("c\x1b[2j.txt", "Two\r\n");
         return d.path();
       },
       "entry 2 (C^[[2J.TXT): matches c^[[2j.txt only without regard to case\n"},
      {"a book on a shelf",
       [&](const TempDir& d) {
         const TempDir inner;
         SoundBook(inner);
         ::unlink((inner.path() + "/CH2.TXT").c_str());
         // Moves the whole book into the shelf under the hostile name, which is possible because
         // it holds no slash. The path `inner` was made with no longer exists when the lambda
         // ends.
         std::filesystem::rename(inner.path(), d.path() + "/" + pwn);
         return d.path();
       },
       shown + ": entry 2 (CH2.TXT): chapter file missing\n"},
      {"a member of an archive",
       [&](const TempDir& d) {
         TestBook b;
         b.entries = {"One"};
         // A comes first and keeps its place as a file, so the member below A/ is left out and its
         // name gets printed. C2 9B is U+009B in UTF-8, shown as hex escapes instead of carets.
         // The literal is split so that the 2 of 2J is not read as part of \x9b.
         WriteZip(d.path() + "/book.zip", {{"BOOK.CFG", BookCfg(b)},
                                           {"CH1.TXT", "One\r\n"},
                                           {"A", "a"},
                                           {"A/\xc2\x9b"
                                            "2J",
                                            "b"}});
         return d.path() + "/book.zip";
       },
       "member A/\\xC2\\x9B2J: left out, as A is a file of the archive\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const TempDir d;
    const std::string path = c.make(d);
    std::string out;
    EXPECT_EQ(RunCheck(Quoted(path), &out), 1);
    EXPECT_EQ(out, c.report);
  }
}

// An archive is looked over in place: nothing of it is written anywhere,
// and what its members hold is judged as the program would judge their
// copies, run bits included. Members that clash with others are named.
TEST_F(BookCheckTest, AZipArchiveIsCheckedInPlaceWithNothingWritten) {
  const TempDir zips, tmp;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  // `bin` is on PATH since SetUp, so entry 5 is satisfied from there in both cases, although
  // neither archive holds TOOL.EXE.
  bin.Write("TOOL.EXE", "#!/bin/sh\n");
  ::chmod((bin.path() + "/TOOL.EXE").c_str(), 0755);
  TestBook b;
  b.entries = Chapters(6);
  b.files = {"RUN.COM", "PLAIN.COM", "GAME.EXE", "SETUP.BAT", "TOOL.EXE", "GONE.EXE"};
  const std::string cfg = BookCfg(b);
  struct Case {
    const char* what;
    std::vector<ZipMember> members;
    std::vector<std::string> findings;
  };
  // RUN.COM and PLAIN.COM hold the same script in the first case, and the recorded mode alone,
  // 0755 against 0644, decides which can run. In the second, PLAIN.COM/x comes first and makes
  // PLAIN.COM a folder, so the later file is left out and its entry has no program. Findings about
  // members follow those about entries.
  const std::vector<Case> cases = {
      {"programs",
       {{"BOOK.CFG", cfg},
        {"RUN.COM", "#!/bin/sh\n", true, 0755},
        {"PLAIN.COM", "#!/bin/sh\n", true, 0644},
        {"GAME.EXE", "MZ a DOS program", true, 0755},
        {"SETUP.BAT", "echo hi\r\n"}},
       {"entry 2 (PLAIN.COM): cannot run here: not a program of this system, and DOSBox is not installed",
        "entry 3 (GAME.EXE): cannot run here: not a program of this system, and DOSBox is not installed",
        "entry 6 (GONE.EXE): program missing: not in the book nor on PATH"}},
      {"in a top folder, with a clash",
       {{"top/BOOK.CFG", cfg},
        {"top/run.com", "#!/bin/sh\n", true, 0700},
        {"top/PLAIN.COM/x", ""},
        {"top/PLAIN.COM", "#!/bin/sh\n", true, 0755},
        {"top/game.exe",
         "\x7f"
         "ELF",
         true, 0755},
        {"top/SETUP.BAT", ""},
        {"top/GONE.EXE", "#!/bin/sh\n", true, 0755}},
       {"entry 1 (RUN.COM): matches run.com only without regard to case",
        "entry 2 (PLAIN.COM): program missing: not in the book nor on PATH",
        "entry 3 (GAME.EXE): matches game.exe only without regard to case",
        "member top/PLAIN.COM: left out, as a folder of the archive has its name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string zip = zips.path() + "/book.zip";
    WriteZip(zip, c.members);
    // Inotify reports only what happens after the watch is added, so it has to be in place before
    // the check starts.
    const CreationWatch watch(tmp.path());
    EXPECT_EQ(Check(zip), c.findings);
    EXPECT_FALSE(watch.SawCreation());
  }
  ::unsetenv("TMPDIR");
}

// A ZIP bomb: members said to inflate to 2 GiB, or 100 MiB from a few
// kilobytes. The check says its programs cannot run, and copies nothing.
TEST_F(BookCheckTest, AnArchiveTooLargeToCopyForItsProgramsIsOneLine) {
  TestBook b;
  b.entries = {"Run it", "Read it"};
  b.files = {"RUN.EXE", "CH2.TXT"};
  const TempDir tmp;
  const std::string zip = book.path() + "/bomb.zip";
  const struct {
    uint32_t declared;
    std::string line;
  } cases[] = {
      {2u << 30, "entry 1 (RUN.EXE): cannot run: the book's files would take 2049 MiB, more than the "},
      {100u << 20, "entry 1 (RUN.EXE): cannot run: the book's files would inflate from "},
  };
  // The two sizes meet different limits. 2 GiB is 2048 MiB, and the few bytes of the other members
  // round it up to 2049, too much in total. 100 MiB is refused for its ratio, as the mebibyte of
  // zeros behind it deflates to about a kilobyte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declared);
    WriteZip(zip, {{"BOOK.CFG", BookCfg(b)},
                   {"RUN.EXE", "#!/bin/sh\n", true, 0755},
                   {"CH2.TXT", "Two\r\n"},
                   {"DATA.BIN", std::string(1 << 20, 0)}});
    // Has to follow WriteZip, which records the true length; this changes the length in the
    // archive's records and leaves the packed data as it is.
    DeclareSize(zip, "DATA.BIN", c.declared);
    const CreationWatch watch(tmp.path());
    std::string out;
    EXPECT_EQ(RunCheck("'" + zip + "'", &out), 1);
    EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
    // Exactly one line: the chapter CH2.TXT is sound, and the refusal is reported once, at the
    // entry whose program needs the copy.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_FALSE(watch.SawCreation());
  }
}

}  // namespace
}  // namespace quire::testing
