#pragma once
// Where the scattered bingo balls of a background go: whole inside the picture, apart from each
// other, every number once, and clear of the areas given (a word mark, the buttons on top).

#include <array>
#include <cstdint>
#include <vector>

namespace assets {

// left, top, right, bottom in pixels
using Area = std::array<double, 4>;

struct BallSpot {
  double x, y, r;
  int number;  // 1 to 75
};

std::vector<BallSpot> PlaceBalls(double w, double h, uint64_t seed, int count,
                                 const std::vector<Area>& keep_clear);

}  // namespace assets
