/*
 * Checks the seeded random source for repeatability, bounds and evenness, and checks that
 * replacements of the global random source and clock last only as long as their scope objects. The
 * replacements are declared before the scopes, so they are still alive when the previous one is
 * put back.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "platform/clock.h"
#include "platform/random.h"

namespace platform {
namespace {

TEST(PlatformRandom, SameSeedGivesSameSequence) {
  SeededRandom a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int32_t x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    // One differing draw in a hundred is enough; single draws of different seeds may well
    // coincide.
    differs |= x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

TEST(PlatformRandom, RangeIncludesBothEndsAndIsEven) {
  SeededRandom random(7);
  std::array<int, 6> counts{};
  for (int i = 0; i < 60000; ++i) {
    const int32_t v = random.Range(1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[v - 1];
  }
  // 60000 draws over six values average 10000 each. The standard deviation is about 91, so 500 is
  // a wide margin, and the fixed seed makes the outcome repeatable.
  for (int count : counts) EXPECT_NEAR(count, 10000, 500);
}

TEST(PlatformRandom, DegenerateSwappedAndExtremeRanges) {
  SeededRandom random(1);
  EXPECT_EQ(random.Range(5, 5), 5);
  for (int i = 0; i < 200; ++i) {
    const int32_t swapped = random.Range(10, -10);
    EXPECT_GE(swapped, -10);
    EXPECT_LE(swapped, 10);
  }
  bool negative = false, positive = false;
  for (int i = 0; i < 200; ++i) {
    // The width of this range does not fit an int32, so a signed 32-bit subtraction of the ends
    // would overflow.
    const int32_t v = random.Range(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
  for (int i = 0; i < 1000; ++i) {
    const double v = random.Value();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}

// Gives predictable answers: the lower bound for integers and the midpoint for fractions.
class FixedRandom final : public Random {
 public:
  int32_t Range(int32_t low, int32_t) override { return low; }
  double Value() override { return 0.5; }
};

TEST(PlatformRandom, ReplacementIsUsedAndRestored) {
  Random* before = &TheRandom();
  {
    FixedRandom fixed;
    ScopedRandom scope(fixed);
    EXPECT_EQ(&TheRandom(), &fixed);
    EXPECT_EQ(TheRandom().Range(3, 9), 3);
    // A Value of 0.5 lies halfway between 2 and 4, hence 3.
    EXPECT_DOUBLE_EQ(TheRandom().RangeFloat(2, 4), 3.0);
  }
  EXPECT_EQ(&TheRandom(), before);
}

TEST(PlatformClock, ManualClockIsInstalledAndRestored) {
  using namespace std::chrono;
  ManualClock manual(UtcTime{seconds{1'700'000'000}});
  {
    ScopedClock scope(manual);
    EXPECT_EQ(UnixSeconds(TheClock().NowUtc()), 1'700'000'000);
    manual.Advance(hours{1});
    EXPECT_EQ(UnixSeconds(TheClock().NowUtc()), 1'700'003'600);
  }
  // The manual clock still stands at this second, so a different reading shows that it is no
  // longer installed.
  EXPECT_NE(UnixSeconds(TheClock().NowUtc()), 1'700'003'600);
}

}  // namespace
}  // namespace platform
