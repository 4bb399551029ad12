/*
 * Converts page numbers to strip positions and back. The strip's centre is the origin, so centring
 * a page moves the strip by the negative of that page's position. Up and down flips the sign,
 * which puts page 1 at the top.
 */
#include "game/ui/pager_geometry.h"

#include <cmath>

namespace game::pager {

float PagePosition(Axis axis, int32_t pages, int32_t index, float spacing) {
  float offset = (static_cast<float>(index) - static_cast<float>(pages - 1) / 2) * spacing;
  return axis == Axis::Sideways ? offset : -offset;
}

float CentringPosition(Axis axis, int32_t pages, int32_t page, float spacing) {
  return -PagePosition(axis, pages, page - 1, spacing);
}

int32_t CurrentPage(Axis axis, int32_t pages, float position, float spacing) {
  if (spacing == 0) return 1;
  float half = position / (spacing / 2);  // position in half-spacings
  // Inverts CentringPosition: with 5 pages, spacing 380 and position 380, half is 2 and (4 - 2) /
  // 2 + 1 gives page 2.
  float value = axis == Axis::Sideways ? (static_cast<float>(pages - 1) - half) / 2 + 1
                                       : (half + static_cast<float>(pages - 1)) / 2 + 1;
  return static_cast<int32_t>(std::nearbyint(value));  // the default rounding mode: halves to even
}

int32_t NearestPage(Axis axis, int32_t pages, float position, float spacing) {
  // Also the answer when there are no pages.
  int32_t best = 1;
  float bestDistance = INFINITY;
  for (int32_t p = 1; p <= pages; ++p) {
    float d = std::abs(CentringPosition(axis, pages, p, spacing) - position);
    if (d < bestDistance) best = p, bestDistance = d;
  }
  return best;
}

}  // namespace game::pager
