// The server's notion of "now" (UTC seconds since 1970). Injected so tests can move time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace server {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t Now() const = 0;
};

class SystemClock : public Clock {
 public:
  int64_t Now() const override;
};

// A clock that stands still until told to move; shared by tests and the server under test.
class ManualClock : public Clock {
 public:
  explicit ManualClock(int64_t now) : _now(now) {}
  int64_t Now() const override { return _now.load(); }
  void Set(int64_t now) { _now = now; }
  void Advance(int64_t seconds) { _now += seconds; }

 private:
  std::atomic<int64_t> _now;
};

// "YYYY-MM-DD hh:mm:ss" in UTC, the form the client appends "Z" to.
std::string FormatUtc(int64_t seconds);
// Days since 1970 in UTC (the gift and quest day).
inline int64_t UtcDay(int64_t seconds) {
  return seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
}

}  // namespace server
