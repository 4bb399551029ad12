/*
 * Converts between date texts, UTC time points and 100 ns ticks counted from year 1.
 * ParseDateTime() walks the text once with a Cursor, collects the fields, checks their ranges and
 * only then builds the time, giving none for anything it cannot read to the end. FormatDateTime()
 * writes a form the parser accepts for years inside its window. ToTicks() and FromTicks() shift by
 * the same epoch constant, so they undo each other to the tick.
 */
#include "game/core/date_time.h"

#include <cctype>
#include <cstdio>

namespace game {
namespace {

// A tiny cursor over the text; every reader leaves the position unchanged when it fails.
struct Cursor {
  std::string_view text;
  size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  // The zero character at the end lets callers compare without a separate end check.
  char Peek() const { return AtEnd() ? '\0' : text[pos]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos;
    return true;
  }
  // Reads between min and max digits.
  std::optional<int64_t> Digits(size_t min, size_t max, size_t* count = nullptr) {
    size_t start = pos;
    int64_t value = 0;
    while (pos < text.size() && pos - start < max && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos - start < min) {
      pos = start;
      return std::nullopt;
    }
    if (count) *count = pos - start;
    return value;
  }
};

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;

// 0001-01-01 to 1970-01-01 in 100 ns ticks.
constexpr int64_t UNIX_EPOCH_TICKS = 621355968000000000LL;

// The nanosecond clock only spans 1678 to 2261, and the game subtracts these times from "now"; inside
// this window every such difference fits as well. Servers that mean "never" write 9999.
constexpr int64_t FIRST_YEAR = 1900;
constexpr int64_t LAST_YEAR = 2199;

}  // namespace

std::optional<UtcTime> ParseDateTime(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  Cursor c{text};
  auto year = c.Digits(4, 4);
  // Checked before any time arithmetic, because a year such as 9999 would overflow a nanosecond
  // count.
  if (!year || *year < FIRST_YEAR || *year > LAST_YEAR) return std::nullopt;
  char sep = c.Peek();
  if (sep != '-' && sep != '/') return std::nullopt;
  // The second separator must equal the first: "2024/1/5" is read, "2024-01/05" is not.
  c.Take(sep);
  auto month = c.Digits(1, 2);
  if (!month || !c.Take(sep)) return std::nullopt;
  auto day = c.Digits(1, 2);
  if (!day) return std::nullopt;

  // A text with only a date keeps these zeros and means midnight.
  int64_t hour = 0, minute = 0, second = 0, fraction = 0;
  if (c.Peek() == 'T' || c.Peek() == ' ') {
    size_t mark = c.pos;
    c.Take(c.Peek());
    auto h = c.Digits(1, 2);
    if (h && c.Take(':')) {
      auto m = c.Digits(2, 2);
      if (!m) return std::nullopt;
      hour = *h;
      minute = *m;
      if (c.Take(':')) {
        auto s = c.Digits(2, 2);
        if (!s) return std::nullopt;
        second = *s;
        if (c.Take('.')) {
          size_t n = 0;
          auto f = c.Digits(1, 9, &n);
          if (!f) return std::nullopt;
          int64_t value = *f;
          // Scale the fraction to 100 ns ticks whatever its digit count.
          for (size_t i = n; i < 7; ++i) value *= 10;
          // Digits beyond the seventh are cut off, not rounded: "123456789" becomes 1234567 ticks,
          // while the loop above turns "5" into 5000000.
          for (size_t i = 7; i < n; ++i) value /= 10;
          fraction = value;
        }
      }
    } else {
      // Without an hour and a colon the mark is left unread, and the end check below then rejects
      // the text.
      c.pos = mark;
    }
  }

  // Zero also serves texts without a zone, which are therefore taken as UTC.
  int64_t offset_minutes = 0;
  if (c.Take('Z')) {
  } else if (c.Peek() == '+' || c.Peek() == '-') {
    int sign = c.Peek() == '-' ? -1 : 1;
    c.Take(c.Peek());
    auto oh = c.Digits(2, 2);
    if (!oh) return std::nullopt;
    // The colon and the minutes are optional: "+01:30", "+0130" and "+01" are all read.
    c.Take(':');
    auto om = c.Digits(2, 2);
    offset_minutes = sign * (*oh * 60 + (om ? *om : 0));
  }
  if (!c.AtEnd()) return std::nullopt;
  // Leap seconds (60) and hour 24 are refused.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

  std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(*year)),
                                  std::chrono::month(static_cast<unsigned>(*month)),
                                  std::chrono::day(static_cast<unsigned>(*day))};
  // Catches days the month lacks, such as 30 February, and 29 February outside leap years.
  if (!ymd.ok()) return std::nullopt;
  using namespace std::chrono;
  // The offset is subtracted to reach UTC: 12:00+02:00 becomes 10:00, and 12:00-05:30 becomes
  // 17:30.
  UtcTime t = time_point_cast<UtcTime::duration>(sys_days(ymd)) + hours(hour) + minutes(minute) +
              seconds(second) + duration_cast<UtcTime::duration>(Ticks(fraction)) - minutes(offset_minutes);
  return t;
}

std::string FormatDateTime(UtcTime time) {
  using namespace std::chrono;
  // floor, unlike a cast, rounds towards the past, so `rest` is not negative before 1970: one
  // second before the epoch gives 1969-12-31 and 23:59:59.
  auto day = floor<days>(time);
  year_month_day ymd{day};
  auto rest = time - day;
  auto h = duration_cast<hours>(rest);
  rest -= h;
  auto m = duration_cast<minutes>(rest);
  rest -= m;
  auto s = duration_cast<seconds>(rest);
  rest -= s;
  char buffer[48];
  // The fraction is padded to seven digits, so 0.05 s prints as 0500000; anything finer than a
  // tick is dropped.
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%07lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(h.count()), static_cast<int>(m.count()), static_cast<int>(s.count()),
                static_cast<long long>(duration_cast<Ticks>(rest).count()));
  return buffer;
}

int64_t ToTicks(UtcTime time) {
  using namespace std::chrono;
  // The cast comes before the shift because the epoch constant is counted in ticks. 1970-01-01
  // gives exactly UNIX_EPOCH_TICKS.
  return duration_cast<Ticks>(time.time_since_epoch()).count() + UNIX_EPOCH_TICKS;
}

// Makes no range check as the parser does, so the ticks must lie within the span the clock can
// hold.
UtcTime FromTicks(int64_t ticks) {
  using namespace std::chrono;
  return UtcTime(duration_cast<UtcTime::duration>(Ticks(ticks - UNIX_EPOCH_TICKS)));
}

}  // namespace game
