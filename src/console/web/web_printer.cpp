// The printer in a web page: each print job is gathered in a file of the
// page's memory and, when it ends, offered to the reader as a download.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/web/web_host.h"
#include "system/printer.h"

namespace quire {

PrinterDevice PrinterChannel;

namespace {

constexpr const char* JobPath = "/tmp/print-job.txt";

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

PrinterDevice::~PrinterDevice() {
  if (fd_ >= 0) ::close(fd_);
}

// The page is always the printer; a QUIRE_PRINTER setting means nothing here.
void PrinterDevice::Open(const char*) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  child_ = -1;  // no command takes the jobs here
  problem_.clear();
  command_ = "download";
}

void PrinterDevice::TurnOff(std::string reason) {
  Open(nullptr);
  command_.clear();
  problem_ = std::move(reason);
}

void PrinterDevice::Fail(std::string problem) {
  if (problem_.empty()) problem_ = std::move(problem);
}

// Writing into the page's memory never waits: there is nothing to cancel.
bool PrinterDevice::BeginJob(CancelCheck cancelled) {
  if (!available()) return false;
  if (fd_ >= 0) ::close(fd_);
  cancelled_ = std::move(cancelled);
  problem_.clear();
  fd_ = ::open(JobPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd_ < 0) {
    Fail(std::string("The print job cannot be kept: ") + std::strerror(errno));
    return false;
  }
  return true;
}

bool PrinterDevice::Write(std::string_view bytes) {
  if (!problem_.empty() || fd_ < 0) return false;
  if (!WriteAll(fd_, bytes)) {
    Fail(std::string("The print job cannot be kept: ") + std::strerror(errno));
    return false;
  }
  return true;
}

bool PrinterDevice::EndJob() {
  if (fd_ < 0) return problem_.empty();
  ::close(fd_);
  fd_ = -1;
  cancelled_ = nullptr;
  if (problem_.empty()) web::HostPrintJob(JobPath);
  return problem_.empty();
}

}  // namespace quire
