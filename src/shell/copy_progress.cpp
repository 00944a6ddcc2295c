#include "shell/copy_progress.h"

#include <string>

#include "console/backend.h"
#include "console/screen.h"
#include "toolkit/boxes.h"
#include "toolkit/screen_stack.h"

namespace quire {

namespace {

constexpr uint64_t QuietMs = 1000;

}  // namespace

CopyProgressBox::CopyProgressBox() : start_ms_(ActiveBackend->NowMs()) {}

CopyMeter CopyProgressBox::Meter() {
  return [this](uint64_t copied, uint64_t total) { Update(copied, total); };
}

void CopyProgressBox::Update(uint64_t copied, uint64_t total) {
  if (ActiveBackend->NowMs() - start_ms_ <= QuietMs) return;
  const int percent = total == 0 ? 100 : static_cast<int>(copied * 100 / total);
  if (shown_ && percent == percent_) return;
  Close();
  percent_ = percent;
  MessageLines[1].Assign("Copying the book's files to run its program.");
  MessageLines[2].Assign(std::to_string(percent) + "% copied. Please wait.");
  ShowMessage(0, 0);
  shown_ = true;
  PresentScreen();
}

void CopyProgressBox::Close() {
  if (!shown_) return;
  PopScreen();
  shown_ = false;
}

}  // namespace quire
