// The author's check: a book with each fault gives that one finding, a
// sound book none, a ZIP archive the same as its directory, and the program
// prints the findings and says by its exit status whether there were any.
#include "check/book_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "../book/zip_fixture.h"
#include "../shell/book_fixture.h"
#include "test_support.h"

namespace quire::testing {
namespace {

// PATH for the check: a directory of its own, empty unless a case puts a
// program there, so what is installed on the machine does not count.
class BookCheckTest : public ::testing::Test {
 protected:
  // PATH belongs to the whole process, so the old value is kept here and put back by TearDown;
  // otherwise later tests would run with this fixture's directory.
  void SetUp() override {
    const char* old = std::getenv("PATH");
    // getenv gives null for an unset variable, and a std::string must not be built from null, so
    // that case is kept as an empty string.
    old_path_ = old ? old : "";
    ::setenv("PATH", bin.path().c_str(), 1);
  }
  // This also undoes the PATH that the fault table sets anew for each of its cases.
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

  // A book of two chapters, each of two proper lines.
  static void SoundBook(const TempDir& dir, const std::vector<std::string>& files = {}) {
    TestBook b;
    b.entries = Chapters(2);
    // Without names, BookCfg falls back on CH1.TXT and CH2.TXT. A case that names other files
    // still gets both chapters written, and whatever else it names it must create itself.
    b.files = files;
    dir.Write("BOOK.CFG", BookCfg(b));
    for (const char* name : {"CH1.TXT", "CH2.TXT"}) dir.Write(name, "One\r\nTwo\r\n");
  }

  // A true result from CheckBook says only that the book could be examined, not that it is sound;
  // faults come back through the list. A book that cannot be examined fails the expectation here
  // and shows its error text.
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
  // DOS executables begin with the letters MZ. The lambdas that use this string capture it by
  // reference, so it has to outlive the table.
  const std::string exe = "MZ a DOS program";
  // The first directory given to make becomes the book and the second is the PATH for that case.
  // The findings are compared as a whole list, so an extra one or a different order fails too.
  struct Case {
    const char* fault;
    std::function<void(const TempDir& book, const TempDir& bin)> make;
    std::vector<std::string> findings;
  };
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
         SoundBook(d);
         ::rename((d.path() + "/CH1.TXT").c_str(), (d.path() + "/Ch1.txt").c_str());
       },
       {"entry 1 (CH1.TXT): matches Ch1.txt only without regard to case"}},
      {"45 entries",
       [](const TempDir& d, const TempDir&) {
         TestBook b;
         b.entries = Chapters(45);
         d.Write("BOOK.CFG", BookCfg(b));
         // Entry 45 gets no file either, yet only the finding about the limit is expected: an
         // entry beyond the 44th is not also reported as missing.
         for (int i = 1; i <= 44; ++i) d.Write("CH" + std::to_string(i) + ".TXT", "Text\r\n");
       },
       {"entry 45 (Chapter 45): more than 44 entries; the menu has no room for this one"}},
      {"names cut or missing",
       [](const TempDir& d, const TempDir&) {
         TestBook b;
         b.entries = Chapters(3);
         b.files = {"CH1.TXT", "CHAPTERTWO.TXT"};
         std::string cfg = BookCfg(b);
         // The third name falls back on CH3.TXT and is the last line of the configuration, so
         // dropping its 9 bytes, line end included, leaves entry 3 with a title and no name.
         cfg.resize(cfg.size() - std::string("CH3.TXT\r\n").size());
         d.Write("BOOK.CFG", cfg);
         d.Write("CH1.TXT", "One\r\n");
         // The name is 14 characters long and its first 12 are CHAPTERTWO.T. The file exists under
         // that cut name, so the entry is not reported as missing as well.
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
         // Only the LFs after One and Two stand alone; the one after Three follows a CR and is not
         // counted.
         d.Write("CH1.TXT", "One\nTwo\nThree\r\n");
       },
       {"entry 1 (CH1.TXT): 2 lines ended by LF alone, which ends no line here: they show as one line"}},
      {"text after 26",
       [](const TempDir& d, const TempDir&) {
         SoundBook(d);
         d.Write("CH1.TXT", "One\r\n\x1a\x1a");  // 26s alone after the end are fine
         // The literal is split because a hex escape takes in every hex digit that follows, and
         // the f of "forgotten" is one.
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
         // The file is there, but the PATH directory of this case stays empty, so no dosbox can be
         // found to run it.
         d.Write("GAME.EXE", exe);
       },
       {"entry 2 (GAME.EXE): cannot run here: not a program of this system, and DOSBox is not installed"}},
      {"DOS program with DOSBox, a script, a batch file and one on PATH",
       [&](const TempDir& d, const TempDir& b) {
         TestBook t;
         t.entries = Chapters(4);
         // Each entry is runnable for its own reason: GAME.EXE through DOSBox, RUN.COM as an
         // executable script in spite of its extension, SETUP.BAT as a batch file, and TOOL.EXE
         // because it is on PATH though not in the book.
         t.files = {"GAME.EXE", "RUN.COM", "SETUP.BAT", "TOOL.EXE"};
         d.Write("BOOK.CFG", BookCfg(t));
         d.Write("GAME.EXE", exe);
         d.Write("RUN.COM", "#!/bin/sh\necho hi\n");
         ::chmod((d.path() + "/RUN.COM").c_str(), 0755);
         d.Write("SETUP.BAT", "echo hi\r\n");
         // A script that does nothing is enough to count as an installed DOSBox, once it is made
         // executable.
         b.Write("dosbox", "#!/bin/sh\n");
         ::chmod((b.path() + "/dosbox").c_str(), 0755);
         b.Write("TOOL.EXE", exe);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Fresh directories keep what one case wrote, such as the dosbox script, from changing the
    // findings of the next.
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
  // The directory is checked first, so a mismatch below points at the reading of archives and not
  // at the expected text.
  EXPECT_EQ(Check(book.path()), expected);
  TempDir zips;
  // The members lie at the top of the archive in the first round and inside one directory in the
  // second; the findings must not mention that directory.
  for (const char* top : {"", "harbour/"}) {
    SCOPED_TRACE(top);
    const std::string zip = zips.path() + "/book.zip";
    WriteZip(zip, TreeMembers(book.path(), top, true));
    EXPECT_EQ(Check(zip), expected);
  }
  // An archive without a BOOK.CFG is still examined and gives a finding, where a plain text file
  // is an error.
  WriteZip(zips.path() + "/empty.zip", {{"README", "no book here"}});
  EXPECT_EQ(Check(zips.path() + "/empty.zip"),
            std::vector<std::string>{"BOOK.CFG: missing; the book cannot be opened"});
}

// A shelf opens as a menu of its books, so each of them is checked; what is
// found is named by the book it is in, and a sound book adds nothing.
TEST_F(BookCheckTest, AShelfIsCheckedBookByBook) {
  SoundBook(book);
  TempDir shelf;
  // The sound archive has to be written before the next line spoils CH2.TXT, since both archives
  // are made from the same directory.
  WriteZip(shelf.path() + "/sound.zip", TreeMembers(book.path(), "", true));
  book.Write("CH2.TXT", "One\nTwo\r\n");
  WriteZip(shelf.path() + "/faulty.zip", TreeMembers(book.path(), "faulty/", true));
  // The link leads to the directory that now holds the spoiled chapter, so it reports the same
  // fault as faulty.zip, under the link's own name.
  ASSERT_EQ(::symlink(book.path().c_str(), (shelf.path() + "/Open").c_str()), 0);
  shelf.Write("notes.txt", "not a book\r\n");
  const std::string lf = "entry 2 (CH2.TXT): 1 line ended by LF alone, which ends no line here: they show as one line";
  // faulty.zip is expected before Open although 'O' has the lower byte value. The text file on the
  // shelf adds nothing.
  EXPECT_EQ(Check(shelf.path()), (std::vector<std::string>{"faulty.zip: " + lf, "Open: " + lf}));
}

TEST_F(BookCheckTest, WhatIsNoBookIsAnErrorNotAFinding) {
  std::vector<std::string> findings;
  std::string error;
  EXPECT_FALSE(CheckBook(book.path() + "/nothing", &findings, &error));
  EXPECT_EQ(error, book.path() + "/nothing: No such file or directory");
  book.Write("notes.txt", "plain text");
  EXPECT_FALSE(CheckBook(book.path() + "/notes.txt", &findings, &error));
  // Finding the prefix at position 0 is a test for how the message starts; the reason after the
  // last colon is left open.
  EXPECT_EQ(error.rfind(book.path() + "/notes.txt: neither a book directory nor a ZIP archive: ", 0), 0u) << error;
  // Both failed calls were given this same list, so neither may have added to it.
  EXPECT_TRUE(findings.empty());
}

// The program itself: the findings on standard output and nothing else, no
// terminal needed, the exit status 1 with findings, 0 without, 2 for no book.
TEST_F(BookCheckTest, TheProgramPrintsTheFindingsAndSaysByItsStatus) {
  SoundBook(book);
  auto run = [](const std::string& args, std::string* out) {
    // Standard error is joined to standard output, so an empty result proves that both were
    // silent, and the error message of the last case is caught too.
    const std::string command = std::string(QUIRE_BINARY) + " --check " + args + " </dev/null 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    out->clear();
    // The output is read to its end before pclose, so that the program can't be stopped by a full
    // or closed pipe.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out->append(buffer, n);
    const int status = ::pclose(pipe);
    // A program ended by a signal gives -1, which can't be mistaken for one of its own statuses 0,
    // 1 and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  EXPECT_EQ(run(book.path(), &out), 0);
  EXPECT_EQ(out, "");
  ::unlink((book.path() + "/CH2.TXT").c_str());
  book.Write("CH1.TXT", "One\n");
  EXPECT_EQ(run(book.path(), &out), 1);
  EXPECT_EQ(out,
            "entry 1 (CH1.TXT): 1 line ended by LF alone, which ends no line here: they show as one line\n"
            "entry 2 (CH2.TXT): chapter file missing\n");
  EXPECT_EQ(run(book.path() + "/nothing", &out), 2);
  EXPECT_EQ(out, "quire: " + book.path() + "/nothing: No such file or directory\n");
}

}  // namespace
}  // namespace quire::testing
