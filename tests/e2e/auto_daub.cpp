/*
 * Plays one sweep of the round per call to Pass: the power-up offer first, then each card's cells
 * followed by its bingo button. Nothing here waits; Ready records in _seen when a target first
 * appeared, and a later Pass finds it due, so Pass must be called repeatedly while frames advance.
 * Press then chooses between a driver tap and a direct click.
 */
#include "auto_daub.h"

#include "engine/button.h"
#include "engine/scene.h"
#include "game/round/card.h"
#include "game/round/cell.h"
#include "game/round/round_data.h"
#include "game/round/statics.h"
#include "game/ui/labeled_button.h"

namespace e2e_test {

namespace {
constexpr const char* OFFER = "GameView/Theme Base/Powerup/Powerup";
}  // namespace

// A refused tap still counts in taps and leaves its reason in last_error. An unreachable node
// without a Button is left alone.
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

// emplace keeps an existing entry, so the wait runs from the first sighting: seen at 10.0 with a
// reaction of 0.5, it is ready at 10.5. The 1e-9 absorbs rounding, and a negative entry is never
// ready.
bool AutoDaub::Ready(const std::tuple<const void*, int32_t, int32_t>& key) {
  const double now = _game.GetScene().Time().time;
  auto [at, fresh] = _seen.emplace(key, now);
  if (at->second < 0) return false;
  return now - at->second >= static_cast<double>(_model.reaction) - 1e-9;
}

int AutoDaub::Pass() {
  int presses = 0;
  if (!game::Game::isPlaying) {
    _seen.clear();  // the next round starts from nothing seen
    return presses;
  }
  if (_model.use_powerups) {
    engine::Node* offer = _driver.Find(OFFER);
    if (offer && offer->IsActiveInHierarchy() && _driver.Reachable(*offer) && Ready({offer, 0, 0})) {
      if (auto result = _driver.TapNode(*offer); !result) last_error = result.message;
      ++powerup_taps;
      ++presses;
      // Forgetting the offer makes the next one on the same node wait its own reaction time.
      _seen.erase({offer, 0, 0});
    }
  }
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
        const std::tuple<const void*, int32_t, int32_t> key{card.Get(), x, y};
        // The chance is drawn only at a cell's first sighting; drawing on every pass would end up
        // missing nearly all of them.
        if (_model.miss_rate > 0 && !_seen.contains(key) &&
            std::uniform_real_distribution<double>(0, 1)(_random) < _model.miss_rate) {
          _seen[key] = -1;
          ++missed;
          continue;
        }
        if (!Ready(key)) continue;
        Press(cell->GetNode());
        ++presses;
      }
    if (!card || !game::Game::isPlaying) return presses;
    game::LabeledButton* bingo = card->BingoButton();
    // The third key part is negative, so it cannot match a cell, and it changes with BingoCalled
    // (0 gives -1, 1 gives -2), so each further bingo waits afresh.
    if (bingo && bingo->Button() && bingo->Button()->IsInteractable() && !card->IsFullBingo() &&
        Ready({card.Get(), 0, -1 - card->BingoCalled})) {
      Press(bingo->GetNode());
      ++bingo_presses;
      ++presses;
    }
  }
  return presses;
}

}  // namespace e2e_test
