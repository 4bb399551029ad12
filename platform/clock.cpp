/*
 * Holds the process-wide clock pointer, which starts at the built-in system clock and is never
 * null. SetClock reports the built-in clock as nullptr, and passing that back reinstalls it.
 */
#include "platform/clock.h"

namespace platform {

namespace {
SystemClock g_system_clock;
Clock* g_clock = &g_system_clock;
}  // namespace

Clock& TheClock() {
  return *g_clock;
}

Clock* SetClock(Clock* clock) {
  Clock* previous = g_clock;
  g_clock = clock ? clock : &g_system_clock;
  return previous == &g_system_clock ? nullptr : previous;
}

int64_t UnixSeconds(UtcTime time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace platform
