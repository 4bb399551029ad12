/*
 * Turns a bingo code into the card cells that form it, column first and row second in each pair. A
 * code that matches no pattern gives an empty list.
 */
#include "game/round/bingo_code.h"

namespace game::BingoCode {

std::vector<std::pair<int32_t, int32_t>> Cells(int32_t code) {
  std::vector<std::pair<int32_t, int32_t>> cells;
  if (code >= ROW && code < ROW + 5) {
    for (int32_t k = 0; k < 5; ++k) cells.emplace_back(k, code - ROW);
  } else if (code >= COLUMN && code < COLUMN + 5) {
    for (int32_t k = 0; k < 5; ++k) cells.emplace_back(code - COLUMN, k);
  } else if (code == DIAGONAL) {
    for (int32_t k = 0; k < 5; ++k) cells.emplace_back(k, k);
  } else if (code == ANTI_DIAGONAL) {
    for (int32_t k = 0; k < 5; ++k) cells.emplace_back(k, 4 - k);
  } else if (code == CORNERS) {
    cells = {{4, 0}, {4, 4}, {0, 4}, {0, 0}};
  } else if (IsInstant(code) && (code - INSTANT) / 10 < 5 && (code - INSTANT) % 10 < 5) {
    // The offset is read as two digits: 23 gives cell (2, 3), while 27 is rejected above.
    cells.emplace_back((code - INSTANT) / 10, (code - INSTANT) % 10);
  }
  return cells;
}

}  // namespace game::BingoCode
