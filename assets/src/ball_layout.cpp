/*
 * Scatters balls by trial and error: each try draws a radius, a centre and a number from the
 * seeded generator, and is dropped whole if it meets a kept area, an accepted ball or a used
 * number.
 */
#include "ball_layout.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "art_random.h"

namespace assets {

std::vector<BallSpot> PlaceBalls(double w, double h, uint64_t seed, int count,
                                 const std::vector<Area>& keep_clear) {
  Rng rng(seed);
  std::vector<BallSpot> balls;
  std::set<int> numbers;
  // Crowded pictures simply get fewer balls.
  for (int tries = 0; static_cast<int>(balls.size()) < count && tries < 2000; ++tries) {
    // Radii run from 14 to just under 40, so both sides must be at least 80 for any ball to fit
    // whole.
    const double r = 14 + rng.Next() * 26;
    const double x = r + rng.Next() * (w - 2 * r), y = r + rng.Next() * (h - 2 * r);
    const int number = 1 + int(rng.Next() * 75) % 75;
    auto overlaps = [&](const Area& a) {
      return x + r > a[0] && x - r < a[2] && y + r > a[1] && y - r < a[3];
    };
    auto touches = [&](const BallSpot& b) { return std::hypot(b.x - x, b.y - y) < b.r + r + 6; };
    if (std::any_of(keep_clear.begin(), keep_clear.end(), overlaps) ||
        std::any_of(balls.begin(), balls.end(), touches) || numbers.contains(number))
      continue;
    numbers.insert(number);
    balls.push_back({x, y, r, number});
  }
  return balls;
}

}  // namespace assets
