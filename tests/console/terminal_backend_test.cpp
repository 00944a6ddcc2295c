// The terminal backend on a pseudo-terminal: the test holds the controlling
// side, types into it and reads what the backend sends.
#include "console/terminal_backend.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "support/pty.h"

namespace quire {
namespace {

using namespace std::chrono_literals;

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A pseudo-terminal whose terminal side the backend uses in this process:
// the test types on the controlling side and reads what the backend sends.
class Pty : public quire::testing::Pty {
 public:
  Pty(int columns = 80, int rows = 25) : quire::testing::Pty(columns, rows) {
    std::string why;
    EXPECT_TRUE(ok(&why)) << why;
    tcgetattr(terminal_fd(), &original_);
  }
  void Type(const std::string& bytes) {
    ASSERT_TRUE(Write(bytes, [] { return false; }));
  }
  // Everything the backend has sent, once it has been quiet for settle_ms.
  std::string Output(int settle_ms = 30) {
    std::string out;
    size_t before = 0;
    do {
      before = out.size();
    } while (Read(out, settle_ms) && out.size() > before);
    return out;
  }
  // Waits until what was typed can be read on the backend's side.
  void AwaitInput() {
    pollfd fd{terminal_fd(), POLLIN, 0};
    poll(&fd, 1, 1000);
  }
  termios Modes() const {
    termios t;
    tcgetattr(terminal_fd(), &t);
    return t;
  }
  const termios& original() const { return original_; }

 private:
  termios original_;
};

TerminalOptions Xterm(bool mouse = true) {
  TerminalOptions options;
  options.term = "xterm-256color";
  options.mouse = mouse;
  options.utf8 = true;
  return options;
}

std::unique_ptr<TerminalBackend> OpenOn(Pty& pty, const TerminalOptions& options = Xterm()) {
  std::string error;
  auto backend = TerminalBackend::OpenOn(pty.terminal_fd(), pty.terminal_fd(), options, &error);
  EXPECT_TRUE(backend) << error;
  return backend;
}

// Waits (up to a second) for a key to be waiting.
bool WaitForKey(TerminalBackend& backend) {
  for (int i = 0; i < 200; ++i) {
    if (backend.KeyWaiting()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

std::vector<int> TakeAll(TerminalBackend& backend) {
  std::vector<int> keys;
  WaitForKey(backend);
  while (backend.KeyWaiting()) keys.push_back(backend.TakeKey());
  return keys;
}

struct Cells {
  std::array<uint8_t, CellBytes> bytes;
  Cells() {
    for (int i = 0; i < CellBytes; i += 2) bytes[i] = ' ', bytes[i + 1] = 0x07;
  }
  ScreenImage image(int column = 1, int row = 26) const { return ScreenImage{bytes.data(), column, row}; }
};

TEST(TerminalBackend, OpenRefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string error;
  EXPECT_EQ(TerminalBackend::OpenOn(fds[0], fds[1], Xterm(), &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), std::string::npos);
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalBackend, TakesTheTerminalOverAndGivesItBackAsFound) {
  Pty pty;
  auto backend = OpenOn(pty);
  const termios raw = pty.Modes();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
  const std::string entered = pty.Output();
  EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos);             // alternate screen
  EXPECT_NE(entered.find("\x1b[?1003h\x1b[?1006h"), std::string::npos);  // all motion, SGR
  EXPECT_NE(entered.find("\x1b[?2004h"), std::string::npos);             // bracketed paste
  EXPECT_TRUE(backend->MouseDriverPresent());

  backend->Restore();
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original()));
  const std::string left = pty.Output();
  for (const char* off : {"\x1b[?1049l", "\x1b[?1003l", "\x1b[?1006l", "\x1b[?2004l", "\x1b[?25h"}) {
    EXPECT_NE(left.find(off), std::string::npos) << ::testing::PrintToString(off);
  }
  backend->Restore();
  backend.reset();
  EXPECT_EQ(pty.Output(), "");  // given back once only
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original()));
}

TEST(TerminalBackend, MouseOffLeavesReportingOffAndNoDriver) {
  Pty pty;
  auto backend = OpenOn(pty, Xterm(false));
  EXPECT_FALSE(backend->MouseDriverPresent());
  EXPECT_EQ(pty.Output().find("\x1b[?1003h"), std::string::npos);
}

TEST(TerminalBackend, KeysArriveAsCodes) {
  Pty pty;
  auto backend = OpenOn(pty);
  EXPECT_FALSE(backend->KeyWaiting());
  // Ctrl-C is an ordinary key in raw mode, not a signal.
  pty.Type("a\x1b[A\x03\r\x7f\xc3\xa9\x1b[[A");
  EXPECT_EQ(TakeAll(*backend), (std::vector<int>{'a', 0, 72, 3, 13, 8, 130, 0, 59}));
  EXPECT_EQ(BreakRequested, 0);
}

// A paste is one event. Accepted (a line editor edits), it survives the
// discard of keys typed ahead, is announced at the next wait as 0 and
// ScanPaste, and its text waits for TakePaste; else it is dropped whole
// and the key after it comes next, however long the paste.
TEST(TerminalBackend, APasteIsOneEventAndNeverHoldsUpAKey) {
  Pty pty;
  auto backend = OpenOn(pty);
  backend->AcceptPaste(true);
  pty.Type("\x1b[200~ab\r\nc\x1b[201~");
  pty.AwaitInput();
  std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(backend->KeyWaiting());  // the typed-ahead discard finds nothing
  EXPECT_EQ(backend->TakeKey(), 0);
  EXPECT_EQ(backend->TakeKey(), ScanPaste);
  std::string text;
  ASSERT_TRUE(backend->TakePaste(&text));
  EXPECT_EQ(text, "ab\rc");
  EXPECT_FALSE(backend->TakePaste(&text));
  // Through the mouse poll as well.
  pty.Type("\x1b[200~d\x1b[201~");
  pty.AwaitInput();
  MouseRegisters regs;
  regs.ax = 3;
  backend->MouseCall(regs);
  EXPECT_EQ(TakeAll(*backend), (std::vector<int>{0, ScanPaste}));
  ASSERT_TRUE(backend->TakePaste(&text));
  EXPECT_EQ(text, "d");

  backend->AcceptPaste(false);
  pty.Type("\x1b[200~" + std::string(10000, 'x') + "\x1b[201~\x1b");
  EXPECT_EQ(backend->TakeKey(), KeyEsc);
  EXPECT_FALSE(backend->KeyWaiting());
  EXPECT_FALSE(backend->TakePaste(&text));
}

// A paste whose end never comes ends by itself after a short quiet, and
// the keys after it are keys again.
TEST(TerminalBackend, AnUnendedPasteEndsAfterAQuietTime) {
  Pty pty;
  auto backend = OpenOn(pty);
  backend->AcceptPaste(true);
  pty.Type("\x1b[200~abc");
  EXPECT_EQ(backend->TakeKey(), 0);  // at the quiet's end
  EXPECT_EQ(backend->TakeKey(), ScanPaste);
  std::string text;
  ASSERT_TRUE(backend->TakePaste(&text));
  EXPECT_EQ(text, "abc");
  pty.Type("\x1b[A\x03");
  EXPECT_EQ(TakeAll(*backend), (std::vector<int>{0, 72, 3}));
}

TEST(TerminalBackend, LoneEscIsKey27AfterAShortWait) {
  Pty pty;
  auto backend = OpenOn(pty);
  pty.Type("\x1b");
  std::this_thread::sleep_for(5ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(backend->KeyWaiting());  // it may start a sequence
  EXPECT_EQ(backend->TakeKey(), 27);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 20ms);
  EXPECT_LT(waited, 500ms);
}

// GNU screen holds a lone Esc back while mouse reports are on: inside it,
// an Esc that comes with a letter is Esc, then the letter; elsewhere, or
// with the mouse off, the same bytes stay Alt and the letter.
TEST(TerminalBackend, InsideScreenWithTheMouseOnEscComesWithTheNextKey) {
  const struct {
    bool inside_screen, mouse;
    std::vector<int> keys;
  } cases[] = {
      {true, true, {27, 'p'}},
      {true, false, {0, 25}},
      {false, true, {0, 25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "inside screen " << c.inside_screen << ", mouse " << c.mouse);
    Pty pty;
    TerminalOptions options = Xterm(c.mouse);
    options.inside_screen = c.inside_screen;
    auto backend = OpenOn(pty, options);
    pty.Type("\x1bp");
    EXPECT_EQ(TakeAll(*backend), c.keys);
  }
}

// A terminal without colours is drawn as when the reader asks for none:
// the backend says so, for the program's colours, and a blinking cell is
// underlined instead.
TEST(TerminalBackend, ATerminalWithoutColoursIsDrawnAsWithNoColourAskedFor) {
  const struct {
    const char* term;
    bool no_color;
    bool mono;
  } cases[] = {
      {"vt100", false, true},
      {"xterm-mono", false, true},
      {"xterm-256color", true, true},
      {"xterm-256color", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    Pty pty;
    TerminalOptions options = Xterm();
    options.term = c.term;
    options.mono = c.no_color;
    auto backend = OpenOn(pty, options);
    EXPECT_EQ(backend->mono(), c.mono);
    pty.Output();
    Cells cells;
    cells.bytes[0] = 'A';
    cells.bytes[1] = 0x87;  // blinking grey on black
    backend->Present(cells.image());
    const std::string drawn = pty.Output();
    EXPECT_EQ(drawn.find("\x1b[4m") != std::string::npos, c.mono) << ::testing::PrintToString(drawn);
    EXPECT_EQ(drawn.find("\x1b[5m") != std::string::npos, !c.mono) << ::testing::PrintToString(drawn);
  }
}

TEST(TerminalBackend, SequenceSplitAcrossReadsIsOneKey) {
  Pty pty;
  auto backend = OpenOn(pty);
  pty.Type("\x1b[");
  std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(backend->KeyWaiting());
  pty.Type("1;5B");
  EXPECT_EQ(TakeAll(*backend), (std::vector<int>{0, 80}));
}

TEST(TerminalBackend, TakeKeyWaitsForAKey) {
  Pty pty;
  auto backend = OpenOn(pty);
  std::thread typist([&] {
    std::this_thread::sleep_for(50ms);
    pty.Type("z");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(backend->TakeKey(), 'z');
  EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
  typist.join();
}

TEST(TerminalBackend, SleepKeepsKeysWaiting) {
  Pty pty;
  auto backend = OpenOn(pty);
  const uint64_t start = backend->NowMs();
  pty.Type("k\x1b[B");
  backend->Sleep(40);
  EXPECT_GE(backend->NowMs() - start, 40u);
  EXPECT_TRUE(backend->KeyWaiting());
  EXPECT_EQ(TakeAll(*backend), (std::vector<int>{'k', 0, 80}));
}

TEST(TerminalBackend, InterruptSignalRequestsTheBreakAndWakesTakeKey) {
  Pty pty;
  auto backend = OpenOn(pty);
  BreakRequested = 0;
  std::thread breaker([] {
    std::this_thread::sleep_for(50ms);
    kill(getpid(), SIGINT);
  });
  backend->TakeKey();  // returns, with no key typed
  EXPECT_EQ(BreakRequested, 1);
  breaker.join();
  BreakRequested = 0;
}

TEST(TerminalBackend, SuspendGivesTheTerminalToAChildAndResumeTakesItBack) {
  Pty pty;
  auto backend = OpenOn(pty);
  Cells cells;
  backend->Present(cells.image());
  pty.Output();

  backend->Suspend();
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original()));
  const std::string suspended = pty.Output();
  EXPECT_NE(suspended.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(suspended.find("\x1b[?1003l"), std::string::npos);
  // A break while the child runs is the child's.
  kill(getpid(), SIGINT);
  EXPECT_EQ(BreakRequested, 0);
  backend->Present(cells.image());
  EXPECT_EQ(pty.Output(), "");  // nothing drawn over the child

  backend->Resume();
  EXPECT_FALSE(pty.Modes().c_lflag & ICANON);
  std::string resumed = pty.Output();
  EXPECT_NE(resumed.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(resumed.find("\x1b[?1003h"), std::string::npos);
  backend->Present(cells.image());
  resumed = pty.Output();
  EXPECT_NE(resumed.find("\x1b[H\x1b[2J"), std::string::npos);  // drawn afresh
  // Every row of the blank screen is drawn again: erased to its end at once.
  size_t rows = 0;
  for (size_t at = resumed.find("\x1b[K"); at != std::string::npos; at = resumed.find("\x1b[K", at + 1)) ++rows;
  EXPECT_EQ(rows, 25u);
}

TEST(TerminalBackend, PresentSendsOnlyWhatChanged) {
  Pty pty;
  auto backend = OpenOn(pty);
  Cells cells;
  backend->Present(cells.image());
  pty.Output();
  backend->Present(cells.image());
  EXPECT_EQ(pty.Output(), "");
  cells.bytes[(4 * 80 + 9) * 2] = 'X';
  backend->Present(cells.image());
  EXPECT_EQ(pty.Output(), "\x1b[5;10HX");
}

TEST(TerminalBackend, ResizeRedrawsCentredOrShowsTheNotice) {
  Pty pty;
  auto backend = OpenOn(pty);
  Cells cells;
  cells.bytes[0] = 'A';
  backend->Present(cells.image());
  pty.Output();

  pty.Resize(100, 30);
  raise(SIGWINCH);  // the test process does not own the pty, so no signal comes by itself
  backend->KeyWaiting();
  std::string redrawn = pty.Output();
  EXPECT_NE(redrawn.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(redrawn.find("\x1b[3;11H"), std::string::npos);  // the centred top-left

  pty.Resize(60, 20);
  raise(SIGWINCH);
  backend->Present(cells.image());
  EXPECT_NE(pty.Output().find(SizeNotice), std::string::npos);
  pty.Resize(80, 25);
  raise(SIGWINCH);
  backend->Present(cells.image());
  redrawn = pty.Output();
  EXPECT_EQ(redrawn.find(SizeNotice), std::string::npos);
  EXPECT_NE(redrawn.find("A"), std::string::npos);
}

// A view that fits its screen to the terminal hears of each resize as a
// key, and nothing is drawn for it until it presents its new frame; with
// reports off again, a resize redraws at once as before.
TEST(TerminalBackend, ReportedResizesArriveAsAKeyAfterTheKeysBeforeThem) {
  Pty pty;
  auto backend = OpenOn(pty);
  int columns = 0, rows = 0;
  backend->TerminalSize(&columns, &rows);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(rows, 25);
  Cells cells;
  backend->Present(cells.image());
  pty.Output();

  backend->ReportResizes(true);
  pty.Type("a");
  pty.AwaitInput();
  ASSERT_TRUE(WaitForKey(*backend));
  pty.Resize(120, 40);
  raise(SIGWINCH);
  // Two changes before the program reads: one announcement, of the last size.
  pty.Resize(100, 30);
  raise(SIGWINCH);
  EXPECT_TRUE(backend->KeyWaiting());
  EXPECT_EQ(pty.Output(), "");  // no redraw of the old frame
  backend->TerminalSize(&columns, &rows);
  EXPECT_EQ(columns, 100);
  EXPECT_EQ(rows, 30);
  // (Each read is asked for only once a key waits: a read would wait.)
  EXPECT_EQ(backend->TakeKey(), 'a');
  ASSERT_TRUE(backend->KeyWaiting());
  EXPECT_EQ(backend->TakeKey(), 0);
  ASSERT_TRUE(backend->KeyWaiting());
  EXPECT_EQ(backend->TakeKey(), ScanResize);
  EXPECT_FALSE(backend->KeyWaiting());

  // The fitted frame, 100 x 30, fills the terminal from its top-left.
  std::vector<uint8_t> fitted(100 * 30 * 2);
  for (size_t i = 0; i < fitted.size(); i += 2) fitted[i] = ' ', fitted[i + 1] = 0x07;
  fitted[0] = 'F';
  backend->Present(ScreenImage{fitted.data(), 1, 31, false, 100, 30});
  const std::string drawn = pty.Output();
  EXPECT_NE(drawn.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(drawn.find("F"), std::string::npos);
  EXPECT_EQ(drawn.find(SizeNotice), std::string::npos);

  // A size read before the program waits again sees a change not yet handled.
  pty.Resize(90, 28);
  raise(SIGWINCH);
  backend->TerminalSize(&columns, &rows);
  EXPECT_EQ(columns, 90);
  EXPECT_EQ(rows, 28);
  ASSERT_TRUE(backend->KeyWaiting());
  EXPECT_EQ(backend->TakeKey(), 0);
  ASSERT_TRUE(backend->KeyWaiting());
  EXPECT_EQ(backend->TakeKey(), ScanResize);

  backend->ReportResizes(false);
  pty.Resize(80, 25);
  raise(SIGWINCH);
  EXPECT_FALSE(backend->KeyWaiting());
  EXPECT_NE(pty.Output().find("\x1b[H\x1b[2J"), std::string::npos);  // redrawn at once
}

TEST(TerminalBackend, ShowsUnicodeWhereTheLocaleIsUtf8) {
  for (const bool utf8 : {true, false}) {
    Pty pty;
    TerminalOptions options = Xterm();
    options.utf8 = utf8;
    auto backend = OpenOn(pty, options);
    EXPECT_EQ(backend->ShowsUnicode(), utf8);
    Cells cells;
    uint32_t text[CellBytes / 2] = {};
    cells.bytes[0] = 0xE0;  // the nearest glyph: alpha
    text[0] = U'ж';         // zhe
    backend->Present(ScreenImage{cells.bytes.data(), 1, 26, false, 80, 25, text});
    const std::string drawn = pty.Output();
    EXPECT_EQ(drawn.find("ж") != std::string::npos, utf8) << ::testing::PrintToString(drawn);
  }
}

// One call of the mouse driver.
MouseRegisters Mouse(TerminalBackend& backend, uint16_t service, uint16_t cx = 0, uint16_t dx = 0) {
  MouseRegisters regs;
  regs.ax = service;
  regs.cx = cx;
  regs.dx = dx;
  backend.MouseCall(regs);
  return regs;
}

// Types a report and reads the driver once it has reached the terminal.
MouseRegisters Report(Pty& pty, TerminalBackend& backend, const std::string& report) {
  pty.Type(report);
  pty.AwaitInput();
  return Mouse(backend, 3);
}

TEST(TerminalBackend, MouseDriverMovesEightUnitsACellFromTheSetPosition) {
  Pty pty;
  auto backend = OpenOn(pty);
  MouseRegisters r = Mouse(*backend, 3);
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(r.cx, 320);  // the driver starts in the middle
  EXPECT_EQ(r.dx, 100);

  Mouse(*backend, 4, 320, 100);
  // No pointer cell was known when the position was set: the first report
  // is the anchor.
  r = Report(pty, *backend, "\x1b[<35;40;12M");
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 100);
  r = Report(pty, *backend, "\x1b[<35;42;13M");
  EXPECT_EQ(r.cx, 336);
  EXPECT_EQ(r.dx, 108);

  // Setting the position anchors it at the pointer's cell of that moment.
  Mouse(*backend, 4, 320, 100);
  r = Report(pty, *backend, "\x1b[<35;41;11M");
  EXPECT_EQ(r.cx, 312);
  EXPECT_EQ(r.dx, 84);

  // Far away the driver stops at the screen's edges, never wrapping round.
  r = Report(pty, *backend, "\x1b[<35;1;1M");
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 4);
  r = Report(pty, *backend, "\x1b[<35;200;60M");
  EXPECT_EQ(r.cx, 639);
  EXPECT_EQ(r.dx, 199);
}

TEST(TerminalBackend, MouseMovementBeforeSetPositionDoesNotCount) {
  Pty pty;
  auto backend = OpenOn(pty);
  Report(pty, *backend, "\x1b[<35;10;10M");
  pty.Type("\x1b[<35;30;20M");  // not read by anyone yet
  pty.AwaitInput();
  Mouse(*backend, 4, 320, 100);
  const MouseRegisters r = Mouse(*backend, 3);
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 100);
}

TEST(TerminalBackend, MouseButtons) {
  Pty pty;
  auto backend = OpenOn(pty);
  EXPECT_EQ(Report(pty, *backend, "\x1b[<0;5;5M").bx, 1);
  EXPECT_EQ(Report(pty, *backend, "\x1b[<32;6;5M").bx, 1);  // dragging
  EXPECT_EQ(Report(pty, *backend, "\x1b[<0;6;5m").bx, 0);
  EXPECT_EQ(Report(pty, *backend, "\x1b[<2;6;5M").bx, 2);
  EXPECT_EQ(Report(pty, *backend, "\x1b[<0;6;5M").bx, 3);
  EXPECT_EQ(Report(pty, *backend, "\x1b[<2;6;5m").bx, 1);
  EXPECT_EQ(Report(pty, *backend, "\x1b[<35;6;5M").bx, 0);  // moving with none held
  // The wheel is the cursor keys, and keys meanwhile reach the key queue.
  Report(pty, *backend, "\x1b[<64;6;5Mq\x1b[<65;6;5M");
  EXPECT_EQ(TakeAll(*backend), (std::vector<int>{0, 72, 'q', 0, 80}));
}

TEST(TerminalBackend, IdleMouseReadWaitsBrieflyInsteadOfSpinning) {
  Pty pty;
  auto backend = OpenOn(pty);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) Mouse(*backend, 3);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 80ms);
  EXPECT_LT(took, 1000ms);
  // With input there it does not wait (the quickest of a few tries, as a
  // busy machine may hold any one of them up).
  auto quickest = std::chrono::steady_clock::duration::max();
  for (int i = 0; i < 5; ++i) {
    pty.Type("\x1b[<35;5;" + std::to_string(5 + i) + "M");
    pty.AwaitInput();
    const auto start_read = std::chrono::steady_clock::now();
    Mouse(*backend, 3);
    quickest = std::min(quickest, std::chrono::steady_clock::now() - start_read);
  }
  EXPECT_LT(quickest, 8ms);
}

// Runs `body` in a child process holding the pty's terminal side and returns
// its wait status; a child still running after two seconds is killed.
int InChild(Pty& pty, const std::function<void(int ready_fd)>& body,
            const std::function<void(pid_t)>& parent = nullptr) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(pty.controller_fd());
    try {
      body(ready[1]);
    } catch (const ProgramEnd& end) {
      _exit(100 + end.exit_code);
    }
    _exit(0);
  }
  close(ready[1]);
  char byte;
  if (read(ready[0], &byte, 1) == 1 && parent) parent(pid);
  close(ready[0]);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ADD_FAILURE() << "the child did not end";
  return status;
}

void Ready(int fd) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
}

// A child that opens the backend, draws a screen, says it is ready and
// waits for a key.
std::function<void(int)> WaitingChild(Pty& pty) {
  return [&pty](int ready_fd) {
    std::string error;
    auto backend = TerminalBackend::OpenOn(pty.terminal_fd(), pty.terminal_fd(), Xterm(), &error);
    if (!backend) _exit(2);
    backend->Present(Cells().image());
    Ready(ready_fd);
    backend->TakeKey();
    _exit(3);
  };
}

void ExpectGivenBack(Pty& pty) {
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original()));
  const std::string out = pty.Output();
  EXPECT_NE(out.find("\x1b[?1003l"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
}

TEST(TerminalBackendExit, TerminateAndHangupSignalsRestoreAndEnd) {
  for (int sig : {SIGTERM, SIGHUP}) {
    Pty pty;
    const int status = InChild(pty, WaitingChild(pty), [&](pid_t pid) { kill(pid, sig); });
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    ExpectGivenBack(pty);
  }
}

// Every signal whose default action ends the program gives the terminal
// back with the very bytes SIGTERM writes, leaves its modes as found, and
// still ends the program by that signal.
TEST(TerminalBackendExit, EveryEndingSignalRestoresAsTerminateDoes) {
  auto bytes_at_end_by = [](int sig) {
    Pty pty;
    auto body = WaitingChild(pty);
    const int status = InChild(
        pty,
        [&](int ready_fd) {
          const rlimit no_core{0, 0};  // SIGQUIT and the like would dump one
          setrlimit(RLIMIT_CORE, &no_core);
          body(ready_fd);
        },
        [&](pid_t pid) {
          pty.Output();  // what came before the signal
          kill(pid, sig);
        });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig) << ": status " << status;
    EXPECT_TRUE(SameModes(pty.Modes(), pty.original())) << strsignal(sig);
    return pty.Output();
  };
  const std::string terminate = bytes_at_end_by(SIGTERM);
  for (const char* off : {"\x1b[?1049l", "\x1b[?1003l", "\x1b[?2004l", "\x1b[?25h"}) {
    EXPECT_NE(terminate.find(off), std::string::npos) << ::testing::PrintToString(off);
  }
  for (int sig : {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGPOLL, SIGPWR,
                  SIGSTKFLT, SIGQUIT, SIGRTMIN, SIGRTMIN + 7, SIGRTMAX}) {
    EXPECT_EQ(bytes_at_end_by(sig), terminate) << strsignal(sig);
  }
}

// An ending signal is noted and acted on at the next wait, wherever the
// program waits: what it holds unwinds (here a file a guard removes), then
// the process ends by that very signal, the terminal given back. The same
// signal again at once (a closed window's hang-up comes twice) changes
// nothing.
TEST(TerminalBackendExit, EndingSignalsUnwindFromAnyWaitThenEndByTheSignal) {
  struct Wait {
    const char* name;
    std::function<void(TerminalBackend&)> wait;
  };
  const std::vector<Wait> waits = {
      {"TakeKey", [](TerminalBackend& b) { b.TakeKey(); }},
      {"Sleep", [](TerminalBackend& b) { b.Sleep(10000); }},
      {"KeyWaiting",
       [](TerminalBackend& b) {
         while (!b.KeyWaiting()) std::this_thread::sleep_for(1ms);
       }},
      {"mouse read",
       [](TerminalBackend& b) {
         while (true) {
           MouseRegisters regs;
           regs.ax = 3;
           b.MouseCall(regs);
         }
       }},
  };
  for (const Wait& w : waits) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
      SCOPED_TRACE(std::string(w.name) + ", " + strsignal(sig));
      char guarded[] = "/tmp/quire-guarded-XXXXXX";
      const int fd = mkstemp(guarded);
      ASSERT_GE(fd, 0);
      close(fd);
      Pty pty;
      const int status = InChild(
          pty,
          [&](int ready_fd) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            std::string error;
            auto backend = TerminalBackend::OpenOn(pty.terminal_fd(), pty.terminal_fd(), Xterm(), &error);
            if (!backend) _exit(2);
            struct Guard {
              const char* path;
              ~Guard() { unlink(path); }
            } guard{guarded};
            backend->Present(Cells().image());
            Ready(ready_fd);
            w.wait(*backend);
            _exit(3);
          },
          [&](pid_t pid) {
            std::this_thread::sleep_for(30ms);
            kill(pid, sig);
            kill(pid, sig);
          });
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
      EXPECT_NE(access(guarded, F_OK), 0) << "the guard did not run";
      unlink(guarded);
      ExpectGivenBack(pty);
    }
  }
}

// A program that never comes to a wait still ends: a second ending signal
// seconds after the first ends it at once, as the signal would.
TEST(TerminalBackendExit, ASecondSignalEndsAProgramThatNeverWaits) {
  Pty pty;
  const int status = InChild(
      pty,
      [&](int ready_fd) {
        std::string error;
        auto backend = TerminalBackend::OpenOn(pty.terminal_fd(), pty.terminal_fd(), Xterm(), &error);
        if (!backend) _exit(2);
        backend->Present(Cells().image());
        Ready(ready_fd);
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
        }
        _exit(3);
      },
      [&](pid_t pid) {
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(1500ms);
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(100ms);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended by a second signal that came soon";
        std::this_thread::sleep_for(2000ms);
        kill(pid, SIGTERM);
      });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ExpectGivenBack(pty);
}

// A file size limit is no reason to end: SIGXFSZ leaves the reader and
// its terminal as they are, and the write that passes the limit fails
// with EFBIG for the writer to report.
TEST(TerminalBackendExit, FileSizeLimitFailsTheWriteInsteadOfEnding) {
  Pty pty;
  char path[] = "/tmp/quire-fsize-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  const int status = InChild(
      pty,
      [&](int ready_fd) {
        std::string error;
        auto backend = TerminalBackend::OpenOn(pty.terminal_fd(), pty.terminal_fd(), Xterm(), &error);
        if (!backend) _exit(2);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string block(8192, 'x');
        const ssize_t first = write(file, block.data(), block.size());  // stops at the limit
        const ssize_t second = write(file, block.data(), block.size());
        if (first != 4096 || second != -1 || errno != EFBIG) _exit(4);
        raise(SIGXFSZ);  // sent from outside, too, it changes nothing
        Ready(ready_fd);
        backend->TakeKey();
        _exit(3);
      },
      [&](pid_t) {
        EXPECT_FALSE(pty.Modes().c_lflag & ICANON);  // still the reader's
        pty.Type("x");
      });
  close(file);
  unlink(path);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(TerminalBackendExit, StoppedFromOutsideGivesTheTerminalBackUntilContinued) {
  Pty pty;
  const int status = InChild(pty, WaitingChild(pty), [&](pid_t pid) {
    pty.Output();
    kill(pid, SIGTSTP);
    int stopped = 0;
    for (int i = 0; i < 200 && waitpid(pid, &stopped, WNOHANG | WUNTRACED) != pid; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(WIFSTOPPED(stopped));
    ExpectGivenBack(pty);

    kill(pid, SIGCONT);
    const std::string again = pty.Output(100);
    EXPECT_NE(again.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(again.find("\x1b[H\x1b[2J"), std::string::npos);  // drawn afresh
    EXPECT_FALSE(pty.Modes().c_lflag & ICANON);
    pty.Type("x");
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);  // the key ended its wait
}

TEST(TerminalBackendExit, CrashesRestoreAndStillCrash) {
  Pty pty;
  int status = InChild(pty, [&](int ready_fd) {
    // A sanitizer's own handler would report the crash and exit instead.
    signal(SIGSEGV, SIG_DFL);
    std::string error;
    auto backend = TerminalBackend::OpenOn(pty.terminal_fd(), pty.terminal_fd(), Xterm(), &error);
    Ready(ready_fd);
    // A real fault: a write to a page that allows none.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  ExpectGivenBack(pty);

  Pty pty2;
  status = InChild(pty2, [&](int ready_fd) {
    std::string error;
    auto backend = TerminalBackend::OpenOn(pty2.terminal_fd(), pty2.terminal_fd(), Xterm(), &error);
    Ready(ready_fd);
    std::abort();
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  ExpectGivenBack(pty2);
}

TEST(TerminalBackendExit, BreakKeyWritesCaretCAndEndsWith255) {
  Pty pty;
  const int status = InChild(
      pty,
      [&](int ready_fd) {
        std::string error;
        auto backend = TerminalBackend::OpenOn(pty.terminal_fd(), pty.terminal_fd(), Xterm(), &error);
        ActiveBackend = backend.get();
        ConsoleReset();
        PutText("hello");
        Ready(ready_fd);
        try {
          quire::TakeKey();
        } catch (const ProgramEnd& end) {
          backend->Restore();
          _exit(end.exit_code);
        }
        _exit(3);
      },
      [](pid_t pid) {
        std::this_thread::sleep_for(50ms);
        kill(pid, SIGINT);
      });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 255);
  const std::string out = pty.Output();
  EXPECT_NE(out.find("hello"), std::string::npos);
  EXPECT_NE(out.find("^C"), std::string::npos);
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original()));
}

TEST(TerminalBackendExit, LostTerminalEndsInsteadOfLooping) {
  // Waiting for a key when the terminal goes away.
  {
    Pty pty;
    const int status = InChild(pty, WaitingChild(pty), [&](pid_t) { pty.CloseController(); });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 101);
  }
  // Drawing when the terminal has gone away.
  {
    Pty pty;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const int status = InChild(
        pty,
        [&](int ready_fd) {
          std::string error;
          auto backend = TerminalBackend::OpenOn(pty.terminal_fd(), pty.terminal_fd(), Xterm(), &error);
          signal(SIGHUP, SIG_IGN);
          Ready(ready_fd);
          char byte;
          [[maybe_unused]] ssize_t n = read(go[0], &byte, 1);
          Cells cells;
          for (int i = 0; i < 1000; ++i) {
            cells.bytes[0] = static_cast<uint8_t>('a' + i % 26);
            backend->Present(cells.image());
          }
          _exit(3);
        },
        [&](pid_t) {
          pty.CloseController();
          Ready(go[1]);
        });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 101);
    close(go[0]);
    close(go[1]);
  }
}

}  // namespace
}  // namespace quire
