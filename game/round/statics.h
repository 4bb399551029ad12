// Statics: the round's shared state, static fields only. The request layer fills ThemeData (the
// same array as Game::_themeData) and RoundConfigData; the round adds its own records.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "game/round/cell.h"
#include "game/round/round_data.h"
#include "game/round/user_round_data.h"
#include "protocol/records.h"

namespace game {

class Statics {
 public:
  // The theme catalogue, shared with Game::_themeData; empty until the first theme answer.
  static inline std::shared_ptr<std::vector<protocol::ThemeData>> ThemeData;
  // Cell rewards and chest contents of the round; none until a record with chest_cell > 0.
  static inline std::optional<protocol::RoundConfigData> RoundConfigData;
  // The player's earnings of the current or last round; replaced at each round start.
  static inline std::shared_ptr<game::UserRoundData> UserRoundData;
  // The table state of the round; created by SetPlayers.
  static inline std::shared_ptr<game::RoundData> RoundData;

  // What a cell addon of `type` pays in this round: the configuration's amount, 0 without one and
  // for the kinds it has no amount for.
  static int32_t GetReward(Cell::Addon type);
};

}  // namespace game
