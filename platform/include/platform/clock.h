#pragma once
// The clock and sleeping behind a small interface, so tests can replace them.

#include <chrono>
#include <mutex>

namespace platform {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  // Monotonic time.
  virtual TimePoint Now() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// The clock in use: the steady clock and real sleeping until one is installed.
Clock& CurrentClock();
// Installs `clock` (not owned; null restores the system clock); answers the previous one.
Clock* SetClock(Clock* clock);

// A clock for tests: time moves only when advanced or slept.
class ManualClock : public Clock {
 public:
  TimePoint Now() override;
  void Sleep(std::chrono::milliseconds duration) override;
  void Advance(std::chrono::milliseconds duration);
  std::chrono::milliseconds Slept() const;

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  std::chrono::milliseconds slept_{0};
};

class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace platform
