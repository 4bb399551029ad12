#pragma once
// The one UTC clock the whole client reads "now" from. Tests install a ManualClock so that
// time stamps, countdowns and date comparisons are deterministic.

#include <chrono>
#include <cstdint>

namespace platform {

using UtcTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual UtcTime NowUtc() const = 0;
};

// The operating system's wall clock.
class SystemClock final : public Clock {
 public:
  UtcTime NowUtc() const override { return std::chrono::system_clock::now(); }
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(UtcTime start = UtcTime{}) : _now(start) {}
  UtcTime NowUtc() const override { return _now; }
  void Set(UtcTime now) { _now = now; }
  void Advance(std::chrono::system_clock::duration by) { _now += by; }

 private:
  UtcTime _now;
};

// The installed clock (a SystemClock unless replaced). The caller of SetClock keeps ownership
// and must restore the previous clock (ScopedClock does) before the replacement dies.
Clock& TheClock();
Clock* SetClock(Clock* clock);  // nullptr restores the system clock; returns the previous one

class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : _previous(SetClock(&clock)) {}
  ~ScopedClock() { SetClock(_previous); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* _previous;
};

// Whole seconds since the Unix epoch, for file names and logs.
int64_t UnixSeconds(UtcTime time);

}  // namespace platform
