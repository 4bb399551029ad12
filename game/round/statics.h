// Statics: the round's shared state, static fields only. The request layer fills ThemeData (the
// same array as Game::_themeData) and RoundConfigData; the round adds its own records.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "protocol/records.h"

namespace game {

class Statics {
 public:
  // The theme catalogue, shared with Game::_themeData; empty until the first theme answer.
  static inline std::shared_ptr<std::vector<protocol::ThemeData>> ThemeData;
  // Cell rewards and chest contents of the round; none until a record with chest_cell > 0.
  static inline std::optional<protocol::RoundConfigData> RoundConfigData;
};

}  // namespace game
