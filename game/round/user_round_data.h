// UserRoundData: the player's earnings of the current (or last) round, in the fields the end-round
// report sends. Held by Statics::UserRoundData, replaced at each round start; the cards add cell
// earnings and claims, the power-ups their uses, the results popup payouts and chests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace game {

class UserRoundData {
 public:
  UserRoundData() = default;
  // A snapshot: the amounts, used_chip and used_powerups; no ranks and not claimed.
  UserRoundData(const UserRoundData& b)
      : earned_coin(b.earned_coin),
        earned_chip(b.earned_chip),
        earned_exp(b.earned_exp),
        earned_key(b.earned_key),
        earned_piece(b.earned_piece),
        earned_chest(b.earned_chest),
        opened_chest(b.opened_chest),
        used_powerups(b.used_powerups),
        used_chip(b.used_chip) {}
  UserRoundData& operator=(const UserRoundData&) = delete;

  int64_t earned_coin = 0;
  int64_t earned_chip = 0;
  int64_t earned_exp = 0;
  int32_t earned_key = 0;
  int32_t earned_piece = 0;
  int32_t earned_chest = 0;
  int32_t opened_chest = 0;
  std::array<int32_t, 10> used_powerups{};  // one count per Game::POWERUP value
  int64_t used_chip = 0;
  // One entry per claimed bingo, in claim order: the bingos already posted when it was claimed.
  std::vector<int32_t> bingo_rank;
  bool claimed = false;
};

}  // namespace game
