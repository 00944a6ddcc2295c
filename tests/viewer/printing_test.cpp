// Printing: the confirmation box, the bytes that reach the printer, the
// window's reading left where it was, and a printer that fails.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "console/keyboard.h"
#include "system/printer.h"
#include "toolkit/state.h"
#include "viewer/page.h"
#include "viewer/printing.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

void BeginJobFails(PrinterDevice& printer, const std::string& problem) {
  EXPECT_FALSE(printer.BeginJob());
  EXPECT_EQ(printer.problem(), problem);
}

class PrintTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    out_path = dir.path() + "/out.prn";
    PrinterChannel.Open(out_path.c_str());
  }
  std::string Printed() const {
    std::ifstream in(out_path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string out_path;
};

TEST_F(PrintTest, YesPrintsEachLinesFirst255CharactersAndALineEnd) {
  const std::string l300(300, 'a');
  const std::string l100(100, 'b');
  Chapter("first\r\n" + l300 + "\r\n" + l100 +
          "\r\n\r\nlf\nin line\r\nlast\x1a"
          "after\r\n");
  for (const uint8_t yes : {uint8_t{'y'}, uint8_t{'Y'}}) {
    std::filesystem::remove(out_path);
    PrinterChannel.Open(out_path.c_str());
    Press({C(yes)});
    PrintChapter();
    EXPECT_EQ(Printed(), "first\r\n" + std::string(255, 'a') + "\r\n" + l100 + "\r\n\r\nlf\nin line\r\nlast\r\n");
    EXPECT_EQ(CurrentKey, 'Y');
  }
}

std::string Repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// A decoded chapter prints its characters in UTF-8: each line's first 255
// characters (a character with the marks on it, a wide one, each one of
// them), a byte that is no UTF-8 as U+FFFD, each line ended by CR LF.
TEST_F(PrintTest, DecodedChapterPrintsItsCharactersInUtf8) {
  const std::string cyrillic = "\xD0\x92 \xD1\x87\xD1\x83\xD0\xB6\xD0\xBE\xD0\xB9";  // В чужой
  const std::string e_acute = "e\xCC\x81";
  const std::string ri = "\xE6\x97\xA5";
  struct Case {
    const char* what;
    TextEncoding encoding;
    std::string chapter;
    std::string printed;
  } cases[] = {
      {"UTF-8 in several scripts", TextEncoding::Utf8,
       "caf\xC3\xA9 \xC5\x91 \xE2\x80\xA6\r\n" + cyrillic + "\r\n\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1\tx\r\n",
       "caf\xC3\xA9 \xC5\x91 \xE2\x80\xA6\r\n" + cyrillic + "\r\n\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1\tx\r\n"},
      {"255 characters, not bytes", TextEncoding::Utf8, Repeated("\xC3\xA9", 300) + "\r\n",
       Repeated("\xC3\xA9", 255) + "\r\n"},
      {"wide characters count one each", TextEncoding::Utf8, Repeated(ri, 300) + "\r\nend",
       Repeated(ri, 255) + "\r\nend\r\n"},
      {"marks stay on their letter", TextEncoding::Utf8, Repeated(e_acute, 256) + "\r\n",
       Repeated(e_acute, 255) + "\r\n"},
      // A character cut short is each of its bytes.
      {"bytes that are no UTF-8", TextEncoding::Utf8,
       "a\xFF"
       "b\xE2\x80\r\n",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD\r\n"},
      {"Latin-1", TextEncoding::Latin1,
       "Stra\xDF"
       "e, \xE9t\xE9\r\n",
       "Stra\xC3\x9F"
       "e, \xC3\xA9t\xC3\xA9\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(out_path);
    PrinterChannel.Open(out_path.c_str());
    Chapter(c.chapter);
    ChapterFile.SetEncoding(c.encoding);
    Press({C('y')});
    PrintChapter();
    EXPECT_EQ(Printed(), c.printed);
  }
}

// The fitted page shows every character of a line, and so prints all of
// them: a paragraph of one line goes to paper whole.
TEST_F(PrintTest, TheFittedPagePrintsWholeLines) {
  const std::string paragraph = Repeated("\xD0\x96\xD0\xB8 ", 200);  // 600 characters
  for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Cp437}) {
    std::filesystem::remove(out_path);
    PrinterChannel.Open(out_path.c_str());
    Chapter(paragraph + "\r\nend\r\n");
    ChapterFile.SetEncoding(encoding);
    Press({C('y')});
    PrintChapter(true);
    EXPECT_EQ(Printed(), paragraph + "\r\nend\r\n");
  }
}

// A book's code page 437 chapter prints byte for byte, whatever the bytes
// would mean in UTF-8.
TEST_F(PrintTest, ACodePage437ChapterPrintsItsBytes) {
  const std::string chapter = "\xC9\xCD\xBB caf\x82\r\n\xC3\xA9\xFF\r\n";
  Chapter(chapter);
  Press({C('y')});
  PrintChapter();
  EXPECT_EQ(Printed(), chapter);
}

TEST_F(PrintTest, AnyOtherAnswerPrintsNothing) {
  Chapter(NumberedLines(10));
  backend.set_mouse_present(true);
  for (const uint8_t no : {uint8_t{'n'}, uint8_t{'N'}, uint8_t{27}, uint8_t{13}, uint8_t{'x'}}) {
    Press({C(no)});
    PrintChapter();
    EXPECT_EQ(CurrentKey, UpperAscii(no));
  }
  backend.Click(1);
  PrintChapter();
  EXPECT_EQ(CurrentKey, NavAccept);
  backend.Click(2);
  PrintChapter();
  EXPECT_EQ(CurrentKey, NavCancel);
  backend.MoveMouse(40, 0);
  PrintChapter();
  EXPECT_EQ(CurrentKey, NavRight);
  EXPECT_EQ(Printed(), "");
}

TEST_F(PrintTest, EmptyChapterPrintsNothing) {
  Chapter("");
  Press({C('y')});
  PrintChapter();
  EXPECT_EQ(Printed(), "");
}

// The box stands over the page while it waits; afterwards the text rows are
// as before and the key help is on the status row.
TEST_F(PrintTest, ConfirmationBoxAndTheScreenAfterIt) {
  CapturingBackend capturing;
  UseBackend(capturing);
  Chapter(NumberedLines(100));
  LoadFromStart();
  BottomLine = 24;
  DrawPage();
  const std::vector<std::string> before = ScreenText();
  capturing.capture_at = next_key_ms + 1000;
  Press({C('n')});
  PrintChapter();
  ASSERT_FALSE(capturing.cells.empty());
  const std::vector<uint8_t> after(CellMemory, CellMemory + CellBytes);
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  // Frame columns 13..66, rows 9..14; the lines from column 15.
  EXPECT_EQ(RowText(9, 13, 66), "\xC9" + std::string(52, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(10, 13, 66), "\xBA " + Padded("You have selected the Print option ([P]).", 50) + " \xBA");
  EXPECT_EQ(RowText(11, 15, 64), Padded("Do you want a paper copy?", 50));
  EXPECT_EQ(RowText(12, 15, 64), "If printer is ready, on line and has enough paper,");
  EXPECT_EQ(RowText(13, 15, 64), Padded("press [Y]. Press [N] to abort.", 50));
  EXPECT_EQ(RowText(14, 13, 66), "\xC8" + std::string(52, '\xCD') + "\xBC");
  EXPECT_EQ(AttrAt(15, 10), Attr(BoxInk, BoxPaper));
  EXPECT_EQ(AttrAt(13, 9), Attr(FrameInk, BoxPaper));
  std::copy(after.begin(), after.end(), CellMemory);
  const std::vector<std::string> now = ScreenText();
  for (int row = 0; row < 24; ++row) EXPECT_EQ(now[row], before[row]) << "row " << row + 1;
  ExpectStatusLine();
  EXPECT_EQ(ActiveRegion().bottom, 24);
  EXPECT_EQ(TextAttribute, Attr(TextInk, TextPaper));
}

// Printing reads through a position of its own: afterwards the window pages
// on to the end of a long chapter as before.
TEST_F(PrintTest, WindowStillPagesToTheEndAfterPrinting) {
  SoundOn = false;
  Chapter(NumberedLines(1000));
  Press({C('p'), C('y'), X(ScanEnd), C(27)});
  View();
  ASSERT_EQ(passes.size(), 3u);
  ExpectPage(Pass(1), 977, 24);
  EXPECT_EQ(Printed(), NumberedLines(1000));
  EXPECT_EQ(Pass(0).key, NoKey) << "the viewer drops the answer after the command";
}

// A printer that cannot be opened or fails a write: the reader is told in a
// box, the command ends and the viewer goes on as before.
TEST_F(PrintTest, FailingPrinterIsReportedAndTheViewerGoesOn) {
  struct Case {
    const char* setting;
    const char* problem_start;
  };
  for (const Case c : {Case{"/nonexistent-dir/lpt1", "The printer /nonexistent-dir/lpt1 cannot be"},
                       Case{"/dev/full", "Writing to the printer failed:"}}) {
    SCOPED_TRACE(c.setting);
    CapturingBackend capturing;
    UseBackend(capturing);
    PrinterChannel.Open(c.setting);
    SoundOn = false;
    Chapter(NumberedLines(500));
    passes.clear();
    Press({C('p'), C('y')});
    capturing.capture_at = next_key_ms + 1000;
    Press({C('z'), X(ScanPgDn), C(27)});
    View();
    ASSERT_FALSE(capturing.cells.empty());
    const std::vector<uint8_t> after(CellMemory, CellMemory + CellBytes);
    std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
    std::string box;
    for (int row = 1; row <= 25; ++row) box += RowText(row) + "\n";
    EXPECT_NE(box.find("The chapter could not be printed."), std::string::npos) << box;
    EXPECT_NE(box.find(c.problem_start), std::string::npos) << box;
    EXPECT_NE(box.find("Press any key to continue."), std::string::npos) << box;
    std::copy(after.begin(), after.end(), CellMemory);
    ASSERT_EQ(passes.size(), 3u);
    ExpectPage(Pass(0), 1, 24);
    ExpectPage(Pass(1), 24, 24);
    EXPECT_EQ(FileLineOfSlot(Pass(1).bottom), 47);
  }
  UseBackend(backend);
  PrinterChannel.Open(out_path.c_str());
}

// The screen the reader answered, as text.
std::string CapturedScreen(const CapturingBackend& capturing) {
  const std::vector<uint8_t> after(CellMemory, CellMemory + CellBytes);
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += RowText(row) + "\n";
  std::copy(after.begin(), after.end(), CellMemory);
  return screen;
}

// Opening the printer never waits, whatever the setting names: a FIFO that
// nobody reads is a printer that is not ready, and a print then says so.
TEST_F(PrintTest, OpeningAPrinterNeverWaits) {
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string setting;
    std::string problem;
  } cases[] = {
      {fifo, "The printer " + fifo + " is not ready."},
      {dir.path(), "The printer " + dir.path() + " cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    auto opened = std::async(std::launch::async, [&] { PrinterChannel.Open(c.setting.c_str()); });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waits";
      ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // lets it go on
    }
    opened.wait();
    EXPECT_FALSE(PrinterChannel.available());
    CapturingBackend capturing;
    UseBackend(capturing);
    Chapter(NumberedLines(30));
    Press({C('y')});
    capturing.capture_at = next_key_ms + 1000;
    Press({C('z')});
    PrintChapter();
    ASSERT_FALSE(capturing.cells.empty());
    const std::string screen = CapturedScreen(capturing);
    EXPECT_NE(screen.find("The chapter could not be printed."), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.problem), std::string::npos) << screen;
    UseBackend(backend);
  }
  // A FIFO that somebody reads is still no printer: writes to it could wait
  // for ever.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  PrinterChannel.Open(fifo.c_str());
  EXPECT_FALSE(PrinterChannel.available());
  BeginJobFails(PrinterChannel, "The printer " + fifo + " is neither a file nor a device.");
  ::close(reader);
  PrinterChannel.Open(out_path.c_str());
}

// A backend whose keys wait until something outside has happened: the
// reader presses Esc only once the print job has got that far.
class KeysAfterBackend : public CapturingBackend {
 public:
  std::function<bool()> ready;
  bool KeyWaiting() override { return (!ready || ready()) && CapturingBackend::KeyWaiting(); }
};

uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// The processes of a group that still run: ended ones may wait as zombies
// until whoever inherited them reaps them.
int LiveMembersOfGroup(pid_t group) {
  int live = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // pid (name) state ppid pgrp ...; the name may hold blanks and brackets.
    std::istringstream rest(stat.substr(stat.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0, pgrp = 0;
    if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z') ++live;
  }
  return live;
}

// A print command that never ends freezes nothing: Esc while the job waits
// ends the command's whole process group, the box says that printing was
// cancelled, and the viewer goes on as before.
TEST_F(PrintTest, EscCancelsAPrintCommandThatNeverEnds) {
  const std::string pid_file = dir.path() + "/job.pid";
  const std::string copy = dir.path() + "/copy";
  const std::string long_chapter = NumberedLines(30000);  // more than a pipe holds
  const std::string short_chapter = NumberedLines(500);
  struct Case {
    const char* what;
    std::string command;
    const std::string& chapter;
    std::function<bool()> job_waits;
  } cases[] = {
      {"never reads its input", "|echo $$ > " + pid_file + "; exec sleep 20", long_chapter,
       [&] { return FileSize(pid_file) > 0; }},
      {"reads it all and never ends", "|echo $$ > " + pid_file + "; cat > " + copy + "; sleep 20", short_chapter,
       [&] { return FileSize(pid_file) > 0 && FileSize(copy) == short_chapter.size(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(pid_file);
    std::filesystem::remove(copy);
    PrinterChannel.Open(c.command.c_str());
    KeysAfterBackend keys_after;
    keys_after.ready = c.job_waits;
    UseBackend(keys_after);
    SoundOn = false;
    Chapter(c.chapter);
    passes.clear();
    Press({C('p'), C('y')});
    AlsoNow({C(27)});  // Esc, as soon as the job waits
    keys_after.capture_at = next_key_ms + 1000;
    Press({C('z'), X(ScanPgDn), C(27)});
    View();
    ASSERT_FALSE(keys_after.cells.empty());
    const std::string screen = CapturedScreen(keys_after);
    EXPECT_NE(screen.find("The chapter could not be printed."), std::string::npos) << screen;
    EXPECT_NE(screen.find("Printing was cancelled."), std::string::npos) << screen;
    ASSERT_EQ(passes.size(), 3u);
    ExpectPage(Pass(0), 1, 24);
    ExpectPage(Pass(1), 24, 24);
    // The command and all it started are gone.
    std::ifstream pid_in(pid_file);
    pid_t job = 0;
    ASSERT_TRUE(pid_in >> job);
    int left = -1;
    for (int i = 0; i < 200 && left != 0; ++i) {
      left = LiveMembersOfGroup(job);
      if (left != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(left, 0) << "process group " << job;
  }
  UseBackend(backend);
  PrinterChannel.Open(out_path.c_str());
}

// A command that goes without reading its input fails the print with a
// broken pipe; the reader does not end by SIGPIPE, nor does it come to
// ignore SIGPIPE.
TEST_F(PrintTest, ACommandThatGoesWithoutReadingFailsThePrintNotTheReader) {
  ASSERT_EQ(::signal(SIGPIPE, SIG_DFL), SIG_DFL);  // what would end the reader
  CapturingBackend capturing;
  UseBackend(capturing);
  PrinterChannel.Open("|exit 0");
  Chapter(NumberedLines(30000));  // more than the pipe holds
  Press({C('y')});
  capturing.capture_at = next_key_ms + 1000;
  Press({C('z')});
  PrintChapter();
  ASSERT_FALSE(capturing.cells.empty());
  const std::string screen = CapturedScreen(capturing);
  EXPECT_NE(screen.find("Writing to the printer failed: Broken pipe"), std::string::npos) << screen;
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_EQ(::signal(SIGPIPE, SIG_DFL), SIG_DFL);
  UseBackend(backend);
  PrinterChannel.Open(out_path.c_str());
}

// The chapter file gone from the disk: printing says so and ends.
TEST_F(PrintTest, ChapterRemovedBeforePrinting) {
  CapturingBackend capturing;
  UseBackend(capturing);
  Chapter(NumberedLines(50));
  LoadFromStart();
  std::filesystem::remove(ChapterFile.path());
  Press({C('y')});
  capturing.capture_at = next_key_ms + 1000;
  Press({C('z')});
  PrintChapter();
  ASSERT_FALSE(capturing.cells.empty());
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  std::string box;
  for (int row = 1; row <= 25; ++row) box += RowText(row) + "\n";
  EXPECT_NE(box.find("The chapter file cannot be read any more."), std::string::npos) << box;
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(CurrentKey, 'Y');
}

}  // namespace
}  // namespace quire::testing
