/*
 * Routes time and sleeps through one swappable process-wide clock, the steady system clock unless
 * another is installed, such as a manual one that moves only when told.
 */
#include "platform/clock.h"

#include <atomic>
#include <thread>

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

SystemClock systemClock;
std::atomic<Clock*> current{nullptr};

}  // namespace

Clock& CurrentClock() {
  Clock* clock = current.load();
  return clock ? *clock : systemClock;
}

// Answers null when the system clock was in use; passing that back restores it.
Clock* SetClock(Clock* clock) { return current.exchange(clock); }

Clock::TimePoint ManualClock::Now() {
  const std::lock_guard lock(mutex_);
  return now_;
}

// Returns at once without blocking: a 500 ms sleep just moves both totals by 500.
void ManualClock::Sleep(std::chrono::milliseconds duration) {
  const std::lock_guard lock(mutex_);
  now_ += duration;
  slept_ += duration;
}

// Leaves slept_ alone, so Slept() counts only requested sleeps.
void ManualClock::Advance(std::chrono::milliseconds duration) {
  const std::lock_guard lock(mutex_);
  now_ += duration;
}

std::chrono::milliseconds ManualClock::Slept() const {
  const std::lock_guard lock(mutex_);
  return slept_;
}

}  // namespace platform
