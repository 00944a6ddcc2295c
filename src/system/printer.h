// The printer channel: where LPT1's bytes go on this system. A setting that
// starts with '|' is a command line that receives each print job on its
// standard input; any other setting is a file or device, opened for
// appending once at start-up. Bytes pass through unchanged.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quire {

class PrinterDevice {
 public:
  PrinterDevice() = default;
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;
  ~PrinterDevice();

  // Opens the channel from a QUIRE_PRINTER value; null means the default:
  // "|lp -o raw" when lp is on PATH, else no printer. Never waits: a
  // printer that cannot take bytes now (a FIFO nobody reads) counts as not
  // ready, and problem() says so when a job is begun.
  void Open(const char* setting);
  bool available() const { return !command_.empty() || fd_ >= 0; }
  // No printer at all, whatever the setting: every job is refused, and
  // problem() gives `reason`.
  void TurnOff(std::string reason);
  // The directory a '|' setting's command runs in: where the reader
  // started the program, not the book's directory it changed into. Empty:
  // the current one.
  void RunCommandsIn(std::string directory) { command_directory_ = std::move(directory); }

  // Asked whenever a job waits for the printer or its command; true
  // cancels the job: its command's process group is ended.
  using CancelCheck = std::function<bool()>;

  // One print job. Each step returns false once something failed or the
  // job was cancelled; problem() then says what, in a few words a reader
  // can act on.
  bool BeginJob(CancelCheck cancelled = nullptr);
  bool Write(std::string_view bytes);
  bool EndJob();
  const std::string& problem() const { return problem_; }

 private:
  bool WaitOrCancel(int fd, short events);
  void EndCommand();
  void Fail(std::string problem);

  std::string command_;  // for a '|' setting
  std::string command_directory_;
  int fd_ = -1;     // the open file or device, or the job's pipe
  int child_ = -1;  // the job's command, leading its own process group
  CancelCheck cancelled_;
  std::string problem_;
};

// The program's one printer channel, opened at start-up.
extern PrinterDevice PrinterChannel;

}  // namespace quire
