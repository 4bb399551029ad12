// Bingo codes: one int32 per winning pattern of a card, as the cards record and claim them
// (rows 10 + y, columns 20 + x, the diagonals 30 and 40, the four corners 50, and 100 + 10x + y
// for a daubed instant-bingo cell at (x, y)). Cells are (column, row counted from the bottom).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace game::BingoCode {

inline constexpr int32_t ROW = 10;
inline constexpr int32_t COLUMN = 20;
inline constexpr int32_t DIAGONAL = 30;       // bottom left to top right
inline constexpr int32_t ANTI_DIAGONAL = 40;  // top left to bottom right
inline constexpr int32_t CORNERS = 50;
inline constexpr int32_t INSTANT = 100;

constexpr int32_t Row(int32_t y) {
  return ROW + y;
}
constexpr int32_t Column(int32_t x) {
  return COLUMN + x;
}
constexpr int32_t Instant(int32_t x, int32_t y) {
  return INSTANT + 10 * x + y;
}
constexpr bool IsInstant(int32_t code) {
  return code >= INSTANT && code < 200;
}

// The cells of a code on a 5 x 5 card, in the order their stamps turn (empty for no pattern).
std::vector<std::pair<int32_t, int32_t>> Cells(int32_t code);

}  // namespace game::BingoCode
