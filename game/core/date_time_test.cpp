/*
 * Checks that server date texts parse to the right instant, that malformed or out-of-range ones
 * give none, and that formatting and tick conversion lose nothing. Expected instants come from
 * calendar arithmetic in a helper, independent of the parser.
 */
#include "game/core/date_time.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using namespace std::chrono;

// Does not refuse an impossible day: February 30 would roll over into March.
UtcTime At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return time_point_cast<UtcTime::duration>(sys_days(year(y) / month(mo) / day(d))) + hours(h) + minutes(mi) +
         seconds(s);
}

TEST(DateTimeTest, ReadsTheFormsServersWrite) {
  struct Case {
    const char* text;
    UtcTime expected;
  };
  // An offset is subtracted to reach UTC: 22:00 at +02:00 is 20:00. The last two rows sit at the
  // edges of the accepted years.
  const Case cases[] = {
      {"2026-12-22 20:00:00Z", At(2026, 12, 22, 20)},
      {"2026-12-22T20:00:00Z", At(2026, 12, 22, 20)},
      {"2026-12-22T20:00:00.5Z", At(2026, 12, 22, 20) + milliseconds(500)},
      {"2026-12-22T20:00:00.0000000Z", At(2026, 12, 22, 20)},
      {"2026/1/2 3:04:05Z", At(2026, 1, 2, 3, 4, 5)},
      {"2026-12-22 20:15Z", At(2026, 12, 22, 20, 15)},
      {"2026-12-22Z", At(2026, 12, 22)},
      {"2026-12-22 20:00:00", At(2026, 12, 22, 20)},
      {"2026-12-22T22:00:00+02:00", At(2026, 12, 22, 20)},
      {"  2024-02-29 00:00:00Z ", At(2024, 2, 29)},
      {"1900-01-01Z", At(1900, 1, 1)},
      {"2199-12-31 23:59:59Z", At(2199, 12, 31, 23, 59, 59)},
  };
  for (const auto& c : cases) {
    auto parsed = ParseDateTime(c.text);
    // Ends the test here, since the next line dereferences the optional.
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(DateTimeTest, RefusesWhatIsNoDate) {
  for (const char* text :
       {"", "Z", "tomorrow", "2026-13-01Z", "2023-02-29Z", "2026-12-22 25:00:00Z", "2026-12-22 20:00:00ZZ",
        "2026-12-22 20:00:00 junkZ", "20261222Z",
        // years the clock cannot hold (or whose distance to now it cannot)
        "9999-12-31 23:59:59Z", "1001-01-01 00:00:00Z", "1899-12-31Z", "2200-01-01Z", "0000-01-01Z"}) {
    EXPECT_FALSE(ParseDateTime(text).has_value()) << text;
  }
}

TEST(DateTimeTest, FormatRoundTripsAndTicksCountFromYearOne) {
  // Adds 1.234567 s, giving 20:00:01.2345670, so the round trip must keep fraction digits.
  UtcTime t = At(2026, 12, 22, 20) + microseconds(1234567);
  EXPECT_EQ(FormatDateTime(At(2026, 12, 22, 20)), "2026-12-22T20:00:00.0000000Z");
  EXPECT_EQ(ParseDateTime(FormatDateTime(t)), t);
  // The clock's epoch, 1970-01-01, lies 719162 days after year one, at 864000000000 ticks a day.
  EXPECT_EQ(ToTicks(UtcTime{}), 621355968000000000LL);
  EXPECT_EQ(FromTicks(ToTicks(t)), t);
  EXPECT_EQ(ToTicks(At(2026, 1, 1, 0, 0, 1)) - ToTicks(At(2026, 1, 1)), 10'000'000);
}

}  // namespace
}  // namespace game
