// The printer channel: where LPT1's bytes go on this system. A setting that
// starts with '|' is a command line that receives each print job on its
// standard input; any other setting is a file or device, opened for
// appending once at start-up. Bytes pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quire {

class PrinterDevice {
 public:
  ~PrinterDevice();

  // Opens the channel from a QUIRE_PRINTER value; null means the default:
  // "|lp -o raw" when lp is on PATH, else no printer.
  void Open(const char* setting);
  bool available() const { return !command_.empty() || fd_ >= 0; }

  // One print job. Each step returns false once something failed; problem()
  // then says what, in a few words a reader can act on.
  bool BeginJob();
  bool Write(std::string_view bytes);
  bool EndJob();
  const std::string& problem() const { return problem_; }

 private:
  std::string command_;  // for a '|' setting
  int fd_ = -1;          // the open file or device, or the job's pipe
  int child_ = -1;       // the job's command, while it runs
  std::string problem_;
};

// The program's one printer channel, opened at start-up.
extern PrinterDevice PrinterChannel;

}  // namespace quire
