// Game: the simulated opponents, the bingo queue and the winners board.
#include <string>

#include "game/core/game.h"

namespace game {

void Game::OnPlayerBingo(int32_t playerId) {
  if (playerId != 0) {
    _playersQueueCalledBingo.push_back(playerId);
    return;
  }
  _playersQueueCalledBingo.insert(_playersQueueCalledBingo.begin(), 0);
}

}  // namespace game
