// A sound file that cannot be written, seen from outside: the reader goes
// on, and once the terminal is given back it names the file and the
// system's reason on standard error and ends with status 1.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "test_support.h"
#include "vterm_harness.h"

namespace quire::testing {
namespace {

TEST(SoundFileEndToEnd, AFailedWriteIsReportedAfterTheTerminalIsGivenBack) {
  std::string why;
  ASSERT_TRUE(VtermSession::Available(&why)) << why;
  TempDir dir;
  std::string cfg = "Sound Test\r\n\r\n\r\n\r\n\r\nOne\r\n";  // sound on
  for (int i = 0; i < 44; ++i) cfg += "\r\n";
  cfg += "ONE.TXT\r\n";
  dir.Write("BOOK.CFG", cfg);
  dir.Write("ONE.TXT", "one\r\n");
  const std::string limited = dir.path() + "/cues.wav";
  const std::string fifo = dir.path() + "/cues.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::string sound_file;
    std::string message;
  } cases[] = {
      // Fails as the file's header is written, before the menu shows.
      {"a full device", {QUIRE_BINARY, dir.path()}, "/dev/full", "quire: /dev/full: No space left on device"},
      // Refused at once rather than waited on for ever.
      {"a FIFO that nobody reads", {QUIRE_BINARY, dir.path()}, fifo, "quire: " + fifo + ": No such device or address"},
      // Fails part way through the opening sweep; the reader goes on.
      {"a file size limit",
       {"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\" \"$1\"", QUIRE_BINARY, dir.path()},
       limited,
       "quire: " + limited + ": File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtermSession s(80, 25, c.argv,
                   {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=wav:" + c.sound_file,
                    "QUIRE_MOUSE=off", "COLORTERM="});
    if (c.sound_file == limited) {
      ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
      s.WaitUntil([] { return false; }, 150);
      s.Type("\x1b");
    }
    const int status = s.WaitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(s.alternate_screen());
    const std::string& out = s.output();
    const size_t message = out.find(c.message);
    ASSERT_NE(message, std::string::npos)
        << ::testing::PrintToString(out.substr(out.size() > 300 ? out.size() - 300 : 0));
    EXPECT_LT(out.rfind("\x1b[?2004l"), message) << "the message comes after the terminal is given back";
    EXPECT_EQ(out.find("\x1b[", message), std::string::npos) << "nothing is drawn after it";
  }
}

}  // namespace
}  // namespace quire::testing
