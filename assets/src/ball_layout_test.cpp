/*
 * Runs the placement over three layouts with four seeds each, then checks every ball against the
 * picture's edges, the kept areas and the balls before it.
 */
#include "ball_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace assets {
namespace {

// The intro's layout and a crowded one: balls whole inside, apart, numbered once, off the areas.
TEST(BallLayout, BallsStayInsideApartUniqueAndOffTheKeptAreas) {
  const struct {
    double w, h;
    std::vector<Area> keep_clear;
    // An empty result would pass the per-ball checks below, so this floor proves that balls were
    // placed at all.
    size_t at_least;
  } cases[] = {
      {1136, 640, {{160, 110, 976, 370}, {290, 385, 846, 640}}, 12},
      {1136, 640, {}, 18},
      {200, 120, {{0, 0, 200, 60}}, 1},
  };
  for (const auto& c : cases) {
    for (uint64_t seed : {1u, 5u, 11u, 99u}) {
      SCOPED_TRACE(seed);
      const auto balls = PlaceBalls(c.w, c.h, seed, 18, c.keep_clear);
      EXPECT_GE(balls.size(), c.at_least);
      EXPECT_LE(balls.size(), 18u);
      std::set<int> numbers;
      for (size_t i = 0; i < balls.size(); ++i) {
        const auto& b = balls[i];
        EXPECT_TRUE(numbers.insert(b.number).second) << "number " << b.number << " twice";
        EXPECT_TRUE(b.number >= 1 && b.number <= 75) << b.number;
        EXPECT_TRUE(b.x - b.r >= 0 && b.x + b.r <= c.w && b.y - b.r >= 0 && b.y + b.r <= c.h)
            << b.x << "," << b.y;
        for (const Area& a : c.keep_clear)
          EXPECT_FALSE(b.x + b.r > a[0] && b.x - b.r < a[2] && b.y + b.r > a[1] && b.y - b.r < a[3])
              << "ball " << b.number << " on a kept area";
        // Starting from the earlier balls only compares each pair once; touching passes here,
        // though the placement itself keeps a gap of 6.
        for (size_t j = 0; j < i; ++j)
          EXPECT_GE(std::hypot(balls[j].x - b.x, balls[j].y - b.y), balls[j].r + b.r) << b.number;
      }
    }
  }
}

}  // namespace
}  // namespace assets
