// How far the copy of a ZIP book's files for one of its programs has come,
// shown once the copy has taken more than a second, so that a long one is
// never a silent wait.
#pragma once

#include <cstdint>

#include "book/book.h"

namespace quire {

class CopyProgressBox {
 public:
  CopyProgressBox();
  ~CopyProgressBox() { Close(); }
  CopyProgressBox(const CopyProgressBox&) = delete;
  CopyProgressBox& operator=(const CopyProgressBox&) = delete;

  // A meter for the copy that draws this box.
  CopyMeter Meter();
  // `copied` of `total` bytes are copied: the box shows the share once the
  // copy has taken more than a second.
  void Update(uint64_t copied, uint64_t total);
  // Takes the box away, when it is shown.
  void Close();

 private:
  uint64_t start_ms_;
  bool shown_ = false;
  int percent_ = -1;
};

}  // namespace quire
