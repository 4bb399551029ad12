/*
 * Simulates an opponent in a round: it holds its own cards, marks the called numbers and reports
 * its bingos through a callback. The constructor deals the cards and marks the free cells. Each
 * call of Daub then marks the number on the open cards, checks the cards it hit and charges a
 * gauge shared by all of them. At three charges a random power-up is spent, which can mark more
 * cells and lead to further bingos. A card with a bingo takes no further part.
 */
#include "game/round/player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/round/bingo_code.h"
#include "game/round/card.h"
#include "platform/random.h"

namespace game {

namespace {

// A row or a diagonal is called 95 times in 100; the opponent hesitates on the rest.
bool Dares() {
  return platform::TheRandom().Range(0, 99) <= 94;
}

}  // namespace

// Allows three bingos for ten cards, rounded up, so 7 cards give 3. The rounding matters at whole
// results: for 10 cards the exact product lies just above 3, and only its 32-bit value is 3.0.
// With more precision, ceil would return 4.
int32_t Player::TableBingos(int32_t totalCards) {
  volatile float product = static_cast<float>(totalCards) * 0.3f;  // keep the 32-bit rounding
  return static_cast<int32_t>(std::ceil(product));
}

Player::Player(int32_t index, int32_t X, int32_t Y, int32_t cards, const std::vector<int32_t>& frees,
               const std::vector<Game::POWERUP>& powerups, std::function<void(int32_t)> callback)
    : _index(index), _X(X), _Y(Y), _powerups(powerups), _callback(std::move(callback)) {
  for (int32_t c = 0; c < cards; ++c) {
    Card card;
    card.status.assign(X, std::vector<int32_t>(Y, 0));
    for (int32_t k = 0; k < X; ++k) {
      card.number.push_back(game::Card::DealColumn(k, Y));
      // Gives each column exactly Y entries, so that `number[x][y]` is valid for every cell Daub
      // reads.
      card.number.back().resize(Y, 0);
    }
    // Free cells are numbered column by column: with Y = 5, position 12 is column 2, row 2.
    // Positions outside the card are skipped.
    for (int32_t p : frees)
      if (p >= 0 && p < X * Y) card.status[p / Y][p % Y] = 1;
    _cards.push_back(std::move(card));
  }
}

void Player::Daub(int32_t number) {
  for (Card& card : _cards) {
    if (card.isBingo) continue;
    bool found = false;
    for (int32_t x = 0; x < _X && !found; ++x)
      for (int32_t y = 0; y < _Y && !found; ++y)
        if (card.number[x][y] == number && card.status[x][y] == 0) {
          card.status[x][y] = 1;
          found = true;
        }
    if (!found) continue;
    // Charged once for each card hit, so one number found on three cards fills the gauge in a
    // single call.
    _powerup_gage += 1;
    CheckBingo(card);
  }
  if (_powerup_gage >= 3) UsePowerup();
}

bool Player::Complete(const Card& card, int32_t code) const {
  auto cells = BingoCode::Cells(code);
  // An empty cell list must be refused explicitly, because all_of is true for an empty range and
  // would report a bingo.
  return !cells.empty() && std::all_of(cells.begin(), cells.end(), [&](const auto& c) {
    return c.first < _X && c.second < _Y && card.status[c.first][c.second] == 1;
  });
}

// Dares is asked only once a line is complete. If it refuses, the card stays open and is asked
// again at its next check.
bool Player::CheckBingo(Card& card) {
  if (card.isBingo) return false;
  bool bingo = false;
  for (int32_t x = 0; x < 5 && !bingo; ++x) bingo = Complete(card, BingoCode::Column(x));
  for (int32_t y = 0; y < 5 && !bingo; ++y) bingo = Complete(card, BingoCode::Row(y)) && Dares();
  if (!bingo) bingo = Complete(card, BingoCode::DIAGONAL) && Dares();
  if (!bingo) bingo = Complete(card, BingoCode::ANTI_DIAGONAL) && Dares();
  if (!bingo) bingo = Complete(card, BingoCode::CORNERS);
  if (!bingo) return false;
  // Set before the callback runs, so a card is reported at most once.
  card.isBingo = true;
  if (_callback) _callback(_index + 1);
  return true;
}

void Player::DaubRandomCells(Card& card, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    // Rebuilt for every daub, so a cell marked in an earlier step can't be picked twice.
    std::vector<std::pair<int32_t, int32_t>> undaubed;
    for (int32_t x = 0; x < _X; ++x)
      for (int32_t y = 0; y < _Y; ++y)
        if (card.status[x][y] == 0) undaubed.emplace_back(x, y);
    if (undaubed.empty()) return;
    auto [x, y] = undaubed[platform::TheRandom().Range(0, static_cast<int32_t>(undaubed.size()) - 1)];
    card.status[x][y] = 1;
  }
}

void Player::UsePowerup() {
  // Without power-ups the gauge is left as it is.
  if (_powerups.empty()) return;
  int32_t pick = platform::TheRandom().Range(0, static_cast<int32_t>(_powerups.size()) - 1);
  Game::POWERUP powerup = _powerups[pick];
  int32_t daubs = powerup == Game::POWERUP::SINGLE_DAUB   ? 1
                  : powerup == Game::POWERUP::DOUBLE_DAUB ? 2
                  : powerup == Game::POWERUP::TRIPLE_DAUB ? 3
                                                          : 0;
  if (daubs > 0 || powerup == Game::POWERUP::INSTANT_BINGO)
    for (Card& card : _cards) {
      if (card.isBingo) continue;
      DaubRandomCells(card, daubs);
      CheckBingo(card);
    }
  // The chosen power-up is used up even if it marked nothing. The gauge restarts at zero, so
  // charges above three are not carried over.
  _powerups.erase(_powerups.begin() + pick);
  _powerup_gage = 0;
}

}  // namespace game
