// Printing through a real print spooler: a private scheduler with a raw
// queue whose device writes into a file, the reader left at its default
// printer setting, and the bytes that arrive compared with the chapter's.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../shell/book_fixture.h"
#include "shell/startup.h"
#include "system/printer.h"
#include "test_support.h"

namespace quire::testing {
namespace {

namespace fs = std::filesystem;

bool Installed(const char* program) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    if (::access((std::string(dir) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A scheduler of its own, listening on a socket in a private directory, with
// one raw queue "quireraw" made the default destination.
class PrivateSpooler {
 public:
  PrivateSpooler() {
    char templ[] = "/tmp/quire-cups-XXXXXX";
    root_ = ::mkdtemp(templ);
    // The scheduler runs the device as its own user, which must reach it.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    for (const char* d : {"spool", "tmp", "cache", "state", "bin/backend", "out"}) fs::create_directories(root_ / d);
    fs::permissions(root_ / "out", fs::perms::all);
    for (const auto& entry : fs::directory_iterator("/usr/lib/cups")) {
      if (entry.path().filename() != "backend")
        fs::create_symlink(entry.path(), root_ / "bin" / entry.path().filename());
    }
    // The device: appends each job's bytes to the file its URI names.
    WriteFile(root_ / "bin/backend/capture",
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
              "out=\"${DEVICE_URI#capture:}\"\n"
              "if [ $# -ge 6 ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n");
    fs::permissions(root_ / "bin/backend/capture", fs::perms::owner_all | fs::perms::group_read |
                                                       fs::perms::group_exec | fs::perms::others_read |
                                                       fs::perms::others_exec);
    const std::string r = root_.string();
    WriteFile(root_ / "cupsd.conf",
              "Listen " + r +
                  "/cups.sock\nLogLevel warn\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    WriteFile(root_ / "cups-files.conf", "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " + r +
                                             "/tmp\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nErrorLog " + r +
                                             "/error_log\nAccessLog " + r + "/access_log\nPageLog " + r +
                                             "/page_log\nServerBin " + r + "/bin\nDataDir /usr/share/cups\n");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("cupsd", "cupsd", "-f", "-c", (r + "/cupsd.conf").c_str(), "-s", (r + "/cups-files.conf").c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 200 && !fs::exists(root_ / "cups.sock"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::setenv("CUPS_SERVER", (r + "/cups.sock").c_str(), 1);
    ok_ = fs::exists(root_ / "cups.sock") &&
          std::system(("lpadmin -p quireraw -E -v capture:" + r + "/out/job.prn >/dev/null 2>&1").c_str()) == 0 &&
          std::system("lpadmin -d quireraw >/dev/null 2>&1") == 0;
  }
  ~PrivateSpooler() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unsetenv("CUPS_SERVER");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  bool ok() const { return ok_; }
  fs::path output() const { return root_ / "out/job.prn"; }
  std::string log() const { return ReadFile(root_ / "error_log"); }

 private:
  fs::path root_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

class SpoolerPrintTest : public ConsoleTest {};

TEST_F(SpoolerPrintTest, AConfirmedPrintArrivesAsTheChapterLinesWithCrLf) {
  ASSERT_TRUE(Installed("cupsd") && Installed("lp") && Installed("lpadmin"))
      << "the print spooler (Debian's cups-daemon and cups-client) is not installed: run tools/install-deps.sh";
  PrivateSpooler spooler;
  ASSERT_TRUE(spooler.ok()) << spooler.log();

  TempDir dir;
  TestBook b;
  b.entries = {"To print"};
  b.files = {"PRINT.TXT"};
  b.sound = "no sound";
  dir.Write("BOOK.CFG", BookCfg(b));
  // Lines cut on the screen but printed whole up to 255 characters, a bare
  // LF inside a line, a CR-only line end, bytes above 127, and text after a
  // 26 that is never printed.
  const std::string long_line(300, 'L');
  const std::string wide(100, 'w');
  dir.Write("PRINT.TXT", "First line\r\n" + wide + "\r\n" + long_line +
                             "\r\nbare\nLF\rCR only\r\n\x82\xe9 high\r\n\x1anot printed\r\n");
  const std::string expected =
      "First line\r\n" + wide + "\r\n" + std::string(255, 'L') + "\r\nbare\nLF\r\nCR only\r\n\x82\xe9 high\r\n";

  // The default printer setting: the spooler's lp, one job per print.
  ::unsetenv("QUIRE_PRINTER");
  backend.Type(13);   // open the chapter
  backend.Type('p');  // print
  backend.Type('y');  // yes
  backend.Type(27);   // leave the chapter
  backend.Type(27);   // and the program
  try {
    RunBook();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  std::string printed;
  for (int i = 0; i < 250 && printed.size() < expected.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    printed = ReadFile(spooler.output());
  }
  EXPECT_EQ(printed, expected) << spooler.log();
}

}  // namespace
}  // namespace quire::testing
