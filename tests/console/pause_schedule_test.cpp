// The web backend's pauses on a browser's late timers: a timer that fires
// no sooner than `floor` ms and `extra` ms late besides.
#include "console/web/pause_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace quire {
namespace {

struct LateTimer {
  uint64_t floor = 0;
  uint64_t extra = 0;
  uint64_t clock = 0;

  // Plays the pauses; returns how long they took in all.
  uint64_t Play(PauseSchedule& schedule, const std::vector<int>& pauses) {
    const uint64_t start = clock;
    for (int ms : pauses) {
      const uint64_t asked = schedule.SleepFor(ms);
      if (asked == 0) continue;
      const uint64_t lasted = std::max(asked, floor) + extra;
      clock += lasted;
      schedule.Slept(asked, lasted);
    }
    return clock - start;
  }
};

TEST(PauseScheduleTest, ShortPausesKeepTheirTotalOnLateTimers) {
  // The opening sweep's holds: 9 of 5 ms, 11 of 3, 30 of 2, 10 of 3.
  std::vector<int> sweep;
  for (auto [count, ms] : {std::pair{9, 5}, {11, 3}, {30, 2}, {10, 3}}) sweep.insert(sweep.end(), count, ms);
  struct Case {
    uint64_t floor, extra;
  };
  for (const Case c : {Case{0, 0}, Case{4, 0}, Case{4, 1}, Case{0, 3}}) {
    PauseSchedule schedule(100);
    LateTimer timer{c.floor, c.extra};
    const uint64_t took = timer.Play(schedule, sweep);
    EXPECT_GE(took, 168u) << "floor " << c.floor << " extra " << c.extra;
    EXPECT_LE(took, 168u + c.floor + c.extra) << "floor " << c.floor << " extra " << c.extra;
  }
}

TEST(PauseScheduleTest, AStallIsMadeUpForUpToTheLimit) {
  PauseSchedule schedule(100);
  // A 10 ms pause that lasted 70 ms: the next 60 ms of pauses are skipped.
  schedule.Slept(schedule.SleepFor(10), 70);
  EXPECT_EQ(schedule.SleepFor(50), 0u);
  EXPECT_EQ(schedule.SleepFor(20), 10u);
  // One that lasted 500 ms is made up for by 100 ms only.
  schedule.Slept(schedule.SleepFor(10), 500);
  EXPECT_EQ(schedule.SleepFor(100), 0u);
  EXPECT_EQ(schedule.SleepFor(30), 30u);
}

TEST(PauseScheduleTest, WaitingForTheReaderOrComputingIsNotMadeUpFor) {
  PauseSchedule schedule(100);
  schedule.Slept(schedule.SleepFor(10), 40);
  schedule.Restart();                     // the program waited for a key
  EXPECT_EQ(schedule.SleepFor(10), 10u);  // a key's click keeps its length
  schedule.Slept(10, 10);
  // Time between pauses is never reported as sleep, so the next pause is whole.
  EXPECT_EQ(schedule.SleepFor(80), 80u);
  EXPECT_EQ(schedule.SleepFor(0), 0u);
}

}  // namespace
}  // namespace quire
