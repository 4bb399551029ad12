#include "game/ui/value_format.h"

#include <cstdio>

namespace game {

std::string FormatThousands(int64_t value) {
  // Unsigned arithmetic so that the lowest int64 has a magnitude too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (value < 0) out.push_back('-');
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

int64_t CountStep(int64_t remaining) {
  if (remaining > 1000) return 321;
  if (remaining > 300) return 123;
  if (remaining > 100) return 31;
  if (remaining > 30) return 7;
  if (remaining > 10) return 3;
  return 1;
}

namespace {

// Remaining time split the way a countdown shows it; ticks are 100 ns, the resolution of the
// server's time stamps.
struct Parts {
  bool negative = false;
  int64_t days = 0, hours = 0, minutes = 0, seconds = 0, fraction_ticks = 0;
  int64_t total_hours = 0, total_minutes = 0;
};

Parts Split(std::chrono::nanoseconds remaining) {
  Parts p;
  int64_t ticks = remaining.count() / 100;
  if (ticks < 0) p.negative = true, ticks = -ticks;
  constexpr int64_t SECOND = 10'000'000;
  p.fraction_ticks = ticks % SECOND;
  int64_t total_seconds = ticks / SECOND;
  p.seconds = total_seconds % 60;
  p.total_minutes = total_seconds / 60;
  p.minutes = p.total_minutes % 60;
  p.total_hours = p.total_minutes / 60;
  p.hours = p.total_hours % 24;
  p.days = p.total_hours / 24;
  return p;
}

}  // namespace

std::string FormatStandardRemaining(std::chrono::nanoseconds remaining) {
  Parts p = Split(remaining);
  char buffer[64];
  int n = 0;
  if (p.days > 0)
    n = std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld:%02lld:%02lld", p.negative ? "-" : "",
                      static_cast<long long>(p.days), static_cast<long long>(p.hours),
                      static_cast<long long>(p.minutes), static_cast<long long>(p.seconds));
  else
    n = std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld", p.negative ? "-" : "",
                      static_cast<long long>(p.hours), static_cast<long long>(p.minutes),
                      static_cast<long long>(p.seconds));
  std::string text(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  if (p.fraction_ticks > 0) {
    std::snprintf(buffer, sizeof buffer, ".%07lld", static_cast<long long>(p.fraction_ticks));
    text += buffer;
  }
  return text.substr(0, 8);
}

std::string FormatNormalRemaining(std::chrono::nanoseconds remaining) {
  Parts p = Split(remaining);
  bool over_a_day = remaining > std::chrono::hours(24);
  bool over_an_hour = remaining > std::chrono::minutes(60);
  // Below a day the hour and minute figures are the whole totals, so exactly 24 h reads "24h 0m" and
  // exactly 60 min "60m 0s" rather than wrapping to zero.
  if (over_a_day) return std::to_string(p.days) + "d " + std::to_string(p.hours) + "h";
  if (over_an_hour) return std::to_string(p.total_hours) + "h " + std::to_string(p.minutes) + "m";
  return std::to_string(p.total_minutes) + "m " + std::to_string(p.seconds) + "s";
}

}  // namespace game
