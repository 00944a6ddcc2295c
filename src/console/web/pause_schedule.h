// How long the web backend's pauses really sleep. Browser timers fire late
// (by 4 ms at least once nested, far more while the page is busy): what one
// pause overslept is taken off the pauses after it, so a sound cue's many
// short steps keep their total length. Time spent computing between pauses
// is not taken off, nor is time spent waiting for the reader.
// Internal to console/: no other folder includes it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quire {

class PauseSchedule {
 public:
  // At most catch_up_ms of oversleeping is made up for.
  explicit PauseSchedule(uint64_t catch_up_ms) : catch_up_ms_(catch_up_ms) {}

  // How long to sleep for a pause of ms milliseconds; 0 for none.
  uint64_t SleepFor(int ms) {
    const uint64_t owed = std::min(overslept_ms_, catch_up_ms_);
    const uint64_t wanted = static_cast<uint64_t>(std::max(ms, 0));
    overslept_ms_ = wanted > owed ? 0 : owed - wanted;
    return wanted > owed ? wanted - owed : 0;
  }
  // A sleep asked for `asked` milliseconds lasted `lasted`.
  void Slept(uint64_t asked, uint64_t lasted) { overslept_ms_ = lasted > asked ? lasted - asked : 0; }
  // The program waited for the reader: the next pause is timed afresh.
  void Restart() { overslept_ms_ = 0; }

 private:
  uint64_t catch_up_ms_;
  uint64_t overslept_ms_ = 0;  // by the last sleep, not made up for yet
};

}  // namespace quire
