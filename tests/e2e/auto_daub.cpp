#include "auto_daub.h"

#include "engine/button.h"
#include "game/round/card.h"
#include "game/round/cell.h"
#include "game/round/round_data.h"
#include "game/round/statics.h"
#include "game/ui/labeled_button.h"

namespace e2e_test {

void AutoDaub::Press(engine::Node& node) {
  if (_driver.Reachable(node)) {
    if (auto result = _driver.TapNode(node); !result) last_error = result.message;
    ++taps;
    return;
  }
  if (auto* button = node.GetComponent<engine::Button>()) {
    button->Click();
    ++offscreen;
  }
}

int AutoDaub::Pass() {
  int presses = 0;
  // A tap runs frames, which may end the round and drop the cards: every handle is checked again.
  const std::vector<engine::Ref<game::Card>> cards = _game._cards;
  for (const auto& card : cards) {
    for (int32_t x = 0; x < game::Game::BOARD_X; ++x)
      for (int32_t y = 0; y < game::Game::BOARD_Y; ++y) {
        if (!card || !game::Game::isPlaying || card->IsFullBingo() || !game::Statics::RoundData)
          return presses;
        engine::Ref<game::Cell> cell(card->GetCell(x, y));
        if (!cell || cell->isMarked || !game::Statics::RoundData->IsNumberCalled(card->Number(x, y)))
          continue;
        Press(cell->GetNode());
        ++presses;
      }
    if (!card || !game::Game::isPlaying) return presses;
    game::LabeledButton* bingo = card->BingoButton();
    if (bingo && bingo->Button() && bingo->Button()->IsInteractable() && !card->IsFullBingo()) {
      Press(bingo->GetNode());
      ++bingo_presses;
      ++presses;
    }
  }
  return presses;
}

}  // namespace e2e_test
