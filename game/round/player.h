// Player: one simulated opponent of a round. It holds one to eight invisible cards, daubs every
// called number at once, fires power-ups of its own and calls bingo on a card with a small chance
// of hesitating on rows and diagonals; each bingo goes to the callback with the id `_index` + 1.
// Game owns the opponents of the round (Game::_players) and replaces them at each deal; all draws
// come from the installed random generator.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/core/game.h"

namespace game {

class Player {
 public:
  // An opponent's card: numbers and daubs indexed [column][row], as on the player's cards.
  struct Card {
    std::vector<std::vector<int32_t>> number;
    std::vector<std::vector<int32_t>> status;  // 1 daubed, 0 not
    bool isBingo = false;                      // has called; takes no more daubs or checks
  };

  // Draw weights of an opponent's power-ups, by Game::POWERUP value.
  static constexpr std::array<int32_t, 10> POWERUP_WEIGHTS = {0, 5, 5, 0, 4, 3, 2, 0, 0, 2};
  // Bingos on the table for `totalCards` opponent cards: 0.3 of them rounded up, the product taken in
  // 32-bit floating point (so 100 cards give 31, one more than the exact 30).
  static int32_t TableBingos(int32_t totalCards);

  // `frees` lists positions p = x * Y + y daubed from the start.
  Player(int32_t index, int32_t X, int32_t Y, int32_t cards, const std::vector<int32_t>& frees,
         const std::vector<Game::POWERUP>& powerups, std::function<void(int32_t)> callback);

  // A ball was called: daub it on every open card, check those cards, maybe fire a power-up.
  void Daub(int32_t number);

  int32_t Index() const { return _index; }
  const std::vector<Card>& Cards() const { return _cards; }
  const std::vector<Game::POWERUP>& Powerups() const { return _powerups; }
  int32_t PowerupGage() const { return _powerup_gage; }

 private:
  bool CheckBingo(Card& card);
  void UsePowerup();
  void DaubRandomCells(Card& card, int32_t count);  // power-up daubs: never more than the card has left
  bool Complete(const Card& card, int32_t code) const;

  int32_t _index;
  int32_t _X, _Y;
  std::vector<Card> _cards;
  std::vector<Game::POWERUP> _powerups;
  int32_t _powerup_gage = 0;
  std::function<void(int32_t)> _callback;
};

}  // namespace game
