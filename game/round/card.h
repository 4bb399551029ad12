// Card: one of the player's cards in a round, a component on its own card node. It deals its
// numbers by column ranges (B 1-15 ... O 61-75), owns its 5 x 5 grid of Cell buttons, header, plate
// and (in a normal room) the BINGO! button, all children of its node; it reacts to taps, takes
// free daubs from power-ups, finds the winning patterns as bingo codes (game/round/bingo_code.h)
// and claims them into Statics::UserRoundData and the winners-board queue. The round deals and
// destroys the card nodes; Game::_cards holds weak handles to them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "game/round/cell.h"

namespace game {

class Game;
class LabeledButton;

class Card : public engine::Component {
 public:
  static constexpr int32_t NORMAL = 0;   // ThemeData.type of a normal room
  static constexpr int32_t SPECIAL = 1;  // ThemeData.type of a special room

  // Builds the card on its node for room `theme` (an index into Statics::ThemeData); `cardNumber`
  // is its 1-based place in the deal. Numbers are drawn from the installed random generator.
  bool Init(Game& game, int32_t theme, int32_t cardNumber, int32_t x, int32_t y);
  // The numbers of column `column` (B = 0) for `rows` rows, bottom up: distinct, uniformly drawn from
  // 15 * column + 1 .. 15 * column + 15. Opponents' cards are dealt the same way.
  static std::vector<int32_t> DealColumn(int32_t column, int32_t rows);

  // The player taps cell (x, y): daubs it when its number was called, then finds and claims bingos.
  void OnCellTap(int32_t x, int32_t y);
  // Appends every newly complete pattern to the found codes; returns how many were appended.
  int32_t CheckBingo();
  // Claims the oldest found code not claimed yet; false when none is left or the card is full.
  bool CallBingo();

  // Entry points of the power-ups: a free daub (claims nothing), then one re-check that claims
  // when an instant bingo is on the card. CheckCard returns BingoCalled.
  void DaubFree(int32_t x, int32_t y);
  int32_t CheckCard();
  // Positions p = 5x + y of the cells not daubed yet, ascending.
  std::vector<int32_t> UndaubedCells() const;

  // Puts the room's addons on distinct cells other than the centre, one uniform draw among the
  // cells still free for each; stops when no such cell is left. Returns how many were placed.
  int32_t PlaceAddons(const std::vector<Cell::Addon>& addons,
                      const std::function<int32_t(Cell::Addon)>& reward);

  Cell* GetCell(int32_t x, int32_t y) const;
  bool IsFullBingo() const { return BingoCalled >= MAX_BINGO; }
  int32_t Number(int32_t x, int32_t y) const { return _numbers[x][y]; }
  int32_t CardNumber() const { return _cardNumber; }
  int32_t Type() const { return _type; }
  // The codes found, in the order found (and claimed); never shortened.
  const std::vector<int32_t>& Bingos() const { return _bingos; }
  LabeledButton* BingoButton() const { return _bingoButton.Get(); }
  const char* TypeName() const override { return "Card"; }

  int32_t MAX_BINGO = 1;  // bingos this card may claim: 1 in a normal room, 4 in a special one
  int32_t BingoCalled = 0;

 private:
  bool AddCode(int32_t code);  // appends a code not found yet
  bool IsComplete(int32_t code) const;
  void SetBingoButton(bool enabled);
  void Celebrate();

  engine::Ref<Game> _game;
  int32_t _theme = 0, _cardNumber = 0, _type = NORMAL, _x = 0, _y = 0;
  std::vector<std::vector<engine::Ref<Cell>>> _cells;
  engine::Ref<LabeledButton> _bingoButton;
  std::vector<int32_t> _bingos;
  std::vector<std::vector<int32_t>> _numbers;
};

}  // namespace game
