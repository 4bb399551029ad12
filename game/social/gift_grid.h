#pragma once
// Where the gift screen puts entry i of n: five a row, rows 130 apart with the first at the top,
// the last row centred.

#include <cstddef>

#include "engine/math.h"

namespace game::GiftGrid {

inline size_t Rows(size_t n) {
  return n == 0 ? 1 : (n - 1) / 5 + 1;
}

inline float BoxHeight(size_t n) {
  return 130.0f * static_cast<float>(Rows(n));
}

inline engine::Vec2 At(size_t i, size_t n) {
  const size_t rows = Rows(n), row = i / 5, column = i % 5;
  const size_t in_row = row + 1 < rows ? 5 : n - 5 * row;
  const float x = 120.0f * static_cast<float>(column) - 60.0f * static_cast<float>(in_row - 1);
  const float y = 10.0f + 65.0f * (static_cast<float>(rows) - 1 - 2 * static_cast<float>(row));
  return {x, y};
}

}  // namespace game::GiftGrid
