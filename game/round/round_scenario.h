// A game in a known state for round tests and benchmarks: a small catalogue shaped like the
// server's, an account, the lobby opened and a room entered, and the answer that starts a round.
// Drive it from there: script StartRoundAnswer for "/play/startRound", press OnCard (or OnPlay),
// and step the engine until Game::isPlaying (at most 5 to 11 s of countdown and 3.5 s of signs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/records.h"

namespace game {
class Game;
}

namespace game::testing {

// Theme 0 "carnival", a special room; theme 1 "meadow", a normal room at 2 chips a card.
std::shared_ptr<std::vector<protocol::ThemeData>> SampleThemes();
// Installs SampleThemes and an account (user 7) holding `chips` in `game`, opens the lobby and
// enters room `theme`. The game must have run its first frame.
void EnterRoom(Game& game, int32_t theme, int64_t chips);
// A start-round answer: the account with `chips` left and, unless `config` is false, the round's
// cell rewards.
std::string StartRoundAnswer(int64_t chips, bool config = true);

}  // namespace game::testing
