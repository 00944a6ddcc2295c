// What stands between a program entry and its run: secure mode, which runs
// none, and the question a book in an archive asks before its programs run.
#include "shell/program_permission.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "book/book.h"
#include "book/zip_book.h"
#include "book/zip_fixture.h"
#include "book_fixture.h"
#include "shell/startup.h"
#include "state/reading_state.h"
#include "system/printer.h"
#include "test_support.h"
#include "toolkit/preferences.h"

namespace quire::testing {
namespace {

// A box's row as the centred failure box draws it: frame, blank, the text
// padded to the widest line, blank, frame.
std::string BoxRow(const std::string& text, size_t width) {
  std::string row = "\xba " + text;
  row.resize(width + 2, ' ');
  return row + " \xba";
}

const std::string OffLine1 = "PROGRAMS ARE OFF IN SECURE MODE: RUN.EXE";
const std::string OffLine2 = "This reader was started with --secure or QUIRE_SECURE.";
const std::string AskLine1 = "RUN PROGRAMS FROM THIS ZIP ARCHIVE?";
const std::string AskLine4 = "Press [Y] to run it, any other key to return to menu.";

class ProgramPermissionTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    old_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    std::filesystem::create_directories(dir.path() + "/tmp");
    ::setenv("TMPDIR", (dir.path() + "/tmp").c_str(), 1);
    // The program counts its runs into a file of the test's own.
    TestBook b;
    b.sound = "no sound";
    b.entries = {"Run it"};
    b.files = {"RUN.EXE"};
    config_ = BookCfg(b);
    script_ = "#!/bin/sh\necho run >> " + dir.path() + "/ran\n";
  }
  void TearDown() override {
    if (old_tmpdir_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    }
    ConsoleTest::TearDown();
  }

  // The book in the test's directory, or in an archive read as the book.
  void MakeBook(bool archived) {
    backend = HeadlessBackend();
    backend.record_frames(true);
    if (!archived) {
      dir.Write("book/BOOK.CFG", config_);
      dir.Write("book/RUN.EXE", script_);
      ::chmod((dir.path() + "/book/RUN.EXE").c_str(), 0755);
      std::filesystem::current_path(dir.path() + "/book");
      return;
    }
    const std::string zip = dir.path() + "/book.zip";
    WriteZip(zip, {{"BOOK.CFG", config_}, {"RUN.EXE", script_, true, 0755}});
    std::string error;
    archive_ = ZipBook::Open(zip, &error);
    ASSERT_TRUE(archive_) << error;
    ActiveBook = archive_.get();
    BookKey = BookKeyOf(zip);
  }
  void Run() {
    try {
      RunBook();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
    }
  }
  int Runs() {
    std::ifstream in(dir.path() + "/ran");
    int runs = 0;
    for (std::string line; std::getline(in, line);) ++runs;
    return runs;
  }
  bool NoCopyLeftOrMade() { return std::filesystem::is_empty(dir.path() + "/tmp"); }

  TempDir dir;
  std::string old_tmpdir_, config_, script_;
  std::unique_ptr<ZipBook> archive_;
};

TEST_F(ProgramPermissionTest, SecureModeRunsNoProgramAndTheFailureBoxSaysSo) {
  for (const bool archived : {false, true}) {
    SCOPED_TRACE(archived ? "a book in an archive" : "a book directory");
    std::filesystem::remove(dir.path() + "/ran");
    MakeBook(archived);
    Preferences.secure = true;
    backend.Type(13);   // the program entry
    backend.Type('x');  // closes the box
    backend.Type(27);
    Run();
    EXPECT_EQ(Runs(), 0);
    EXPECT_TRUE(NoCopyLeftOrMade());  // an archive is not even copied
    // No question first: the box is up at the first key after Enter, centred
    // on a cleared screen as the failure box is.
    const auto& frames = backend.frames_at_keys();
    ASSERT_EQ(frames.size(), 3u);
    const size_t width = OffLine2.size();
    const int left = static_cast<int>(81 - (width + 4)) / 2;
    const int right = left + static_cast<int>(width) + 3;
    EXPECT_EQ(FrameRow(frames[1], 11, left, right), BoxRow(OffLine1, width));
    EXPECT_EQ(FrameRow(frames[1], 12, left, right), BoxRow(OffLine2, width));
    EXPECT_EQ(FrameRow(frames[1], 13, left, right), BoxRow("Press any key to return to menu.", width));
    EXPECT_EQ(FrameRow(frames[1], 10, left, left), "\xc9");
    EXPECT_EQ(FrameRow(frames[1], 1), std::string(80, ' '));
    // Then the menu, as it was before the entry was chosen.
    EXPECT_TRUE(frames[2] == frames[0]);
  }
}

TEST_F(ProgramPermissionTest, ABookDirectoryRunsItsProgramsWithoutAQuestion) {
  MakeBook(false);
  backend.Type(13);
  backend.Type(13);
  backend.Type(27);
  Run();
  EXPECT_EQ(Runs(), 2);
  for (const auto& frame : backend.frames_at_keys()) {
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(FrameRow(frame, row).find("RUN PROGRAMS"), std::string::npos);
  }
}

// The reader is asked at the archive's first program; Y (in either case)
// runs it and every later one without asking again; any other answer runs
// nothing, and the next program entry asks again.
TEST_F(ProgramPermissionTest, AnArchiveAsksBeforeItsProgramsRunAndOnlyYRunsThem) {
  struct Case {
    const char* what;
    KeyCode answer;
    bool extended;
    bool runs;
  } cases[] = {
      {"y", 'y', false, true},
      {"Y", 'Y', false, true},
      {"n", 'n', false, false},
      {"Esc", 27, false, false},
      {"Enter", 13, false, false},
      {"F1", 59, true, false},
      {"the right button", 175, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.path() + "/ran");
    ForgetAllowedBooks();
    MakeBook(true);
    backend.Type(13);
    if (c.extended) {
      backend.TypeExtended(c.answer);
    } else {
      backend.Type(c.answer);
    }
    backend.Type(13);  // the entry again: allowed, it runs; declined, it asks again
    if (!c.runs) backend.Type('n');
    backend.Type(27);
    Run();
    EXPECT_EQ(Runs(), c.runs ? 2 : 0);
    EXPECT_TRUE(NoCopyLeftOrMade());
    const auto& frames = backend.frames_at_keys();
    // An extended key is two codes, each taken.
    const size_t k = c.extended ? 1 : 0;
    ASSERT_EQ(frames.size(), (c.runs ? 4u : 5u) + k);
    const size_t width = AskLine4.size();
    const int left = static_cast<int>(81 - (width + 4)) / 2;
    const int right = left + static_cast<int>(width) + 3;
    EXPECT_EQ(FrameRow(frames[1], 9, left, right), "\xc9" + std::string(width + 2, '\xcd') + "\xbb");
    EXPECT_EQ(FrameRow(frames[1], 10, left, right), BoxRow(AskLine1, width));
    EXPECT_EQ(FrameRow(frames[1], 11, left, right), BoxRow("RUN.EXE is a program inside the book's archive.", width));
    EXPECT_EQ(FrameRow(frames[1], 12, left, right), BoxRow("Run programs only from books you trust.", width));
    EXPECT_EQ(FrameRow(frames[1], 13, left, right), BoxRow(AskLine4, width));
    // After the answer the menu is back; asked again only when declined.
    EXPECT_TRUE(frames[2 + k] == frames[0]);
    EXPECT_EQ(FrameRow(frames[3 + k], 10, left, right) == BoxRow(AskLine1, width), !c.runs);
  }
}

TEST_F(ProgramPermissionTest, TheAnswerBelongsToItsBook) {
  MakeBook(true);
  backend.Type(13);
  backend.Type('y');
  backend.Type(27);
  Run();
  EXPECT_EQ(Runs(), 1);
  // Another archive in the same run is asked about afresh.
  const std::string other = dir.path() + "/other.zip";
  WriteZip(other, {{"BOOK.CFG", config_}, {"RUN.EXE", script_, true, 0755}});
  std::string error;
  std::unique_ptr<ZipBook> second = ZipBook::Open(other, &error);
  ASSERT_TRUE(second) << error;
  backend = HeadlessBackend();
  backend.record_frames(true);
  ActiveBook = second.get();
  BookKey = BookKeyOf(other);
  backend.Type(13);
  backend.Type('n');
  backend.Type(27);
  Run();
  EXPECT_EQ(Runs(), 1);
  ASSERT_EQ(backend.frames_at_keys().size(), 3u);
  EXPECT_NE(FrameRow(backend.frames_at_keys()[1], 10).find(AskLine1), std::string::npos);
}

// In secure mode no printer is opened, whatever the setting names, and a
// print job is refused with the reason.
TEST_F(ProgramPermissionTest, SecureModeHasNoPrinter) {
  const std::string file = dir.path() + "/printed.prn";
  const std::string settings[] = {file, "|cat > " + file};
  for (const std::string& setting : settings) {
    SCOPED_TRACE(setting);
    PrinterSetting = setting;
    Preferences.secure = true;
    StartUp();
    EXPECT_FALSE(PrinterChannel.BeginJob());
    EXPECT_EQ(PrinterChannel.problem(), "Printing is off in secure mode.");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Out of secure mode the same setting prints.
    Preferences.secure = false;
    StartUp();
    ASSERT_TRUE(PrinterChannel.BeginJob()) << PrinterChannel.problem();
    EXPECT_TRUE(PrinterChannel.Write("x"));
    EXPECT_TRUE(PrinterChannel.EndJob()) << PrinterChannel.problem();
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
  }
  PrinterSetting.reset();
}

}  // namespace
}  // namespace quire::testing
