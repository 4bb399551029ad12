/*
 * Pins down the text forms and count steps with fixed values, chosen mostly at the points where a
 * rule changes. The functions keep no state, so the cases are independent and may run in any
 * order.
 */
#include "game/ui/value_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace game {
namespace {

using namespace std::chrono;

TEST(ValueFormat, ThousandsSeparators) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {2500, "2,500"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {-999, "-999"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  // The lowest int64 is in the table because its magnitude does not fit an int64, so plain
  // negation would overflow.
  for (auto [value, text] : cases) EXPECT_EQ(FormatThousands(value), text) << value;
}

// The values come in pairs around each threshold: 1001 still steps by 321, while 1000 already
// falls to 123, because the comparisons are strict.
TEST(ValueFormat, CountStepShrinksWithTheRemainder) {
  const std::pair<int64_t, int64_t> cases[] = {{2500, 321}, {1001, 321}, {1000, 123}, {301, 123},
                                               {300, 31},   {101, 31},   {100, 7},    {31, 7},
                                               {30, 3},     {11, 3},     {10, 1},     {1, 1}};
  for (auto [remaining, step] : cases) EXPECT_EQ(CountStep(remaining), step) << remaining;
}

TEST(ValueFormat, StandardCountdownIsTheFirstEightCharacters) {
  EXPECT_EQ(FormatStandardRemaining(hours(1) + minutes(2) + seconds(3)), "01:02:03");
  // The full text is "00:00:59.9990000"; the cut drops the fraction without rounding up to a
  // minute.
  EXPECT_EQ(FormatStandardRemaining(seconds(59) + milliseconds(999)), "00:00:59");
  EXPECT_EQ(FormatStandardRemaining(hours(23) + minutes(59) + seconds(59)), "23:59:59");
  // A day or more leads with the days and a point, and the seconds fall off the end.
  EXPECT_EQ(FormatStandardRemaining(hours(26) + minutes(3) + seconds(4)), "1.02:03:");
  // "12.00:03:00" is cut after eight characters, so two-digit days lose the seconds and their
  // colon.
  EXPECT_EQ(FormatStandardRemaining(hours(24 * 12) + minutes(3)), "12.00:03");
}

TEST(ValueFormat, NormalCountdownForms) {
  EXPECT_EQ(FormatNormalRemaining(hours(1) + minutes(30)), "1h 30m");
  EXPECT_EQ(FormatNormalRemaining(seconds(45)), "0m 45s");
  EXPECT_EQ(FormatNormalRemaining(hours(26)), "1d 2h");
  EXPECT_EQ(FormatNormalRemaining(minutes(61) + milliseconds(500)), "1h 1m");
  // Parts of a second are dropped, never rounded, so this does not become "60m 0s".
  EXPECT_EQ(FormatNormalRemaining(minutes(59) + seconds(59) + milliseconds(900)), "59m 59s");
  // The boundaries are "more than": exactly a day and exactly an hour read as totals, not as zero.
  EXPECT_EQ(FormatNormalRemaining(hours(24)), "24h 0m");
  EXPECT_EQ(FormatNormalRemaining(minutes(60)), "60m 0s");
}

}  // namespace
}  // namespace game
