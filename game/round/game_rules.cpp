// Game: the rooms' information popups, the rules and the winning patterns with the room's payouts.
#include <string>
#include <utility>
#include <vector>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/routine.h"
#include "game/core/game.h"
#include "game/ui/popup.h"
#include "game/ui/value_format.h"

namespace game {

namespace {

// Five rows, five columns, two diagonals and the corners make 13. PatternStamps treats each index
// from 12 up as the corners, so a larger count would show that pattern more than once in a cycle.
constexpr int32_t PATTERN_COUNT = 13;
constexpr float STAMP_STEP = 30;  // miniature card: stamp positions -60 .. 60
const engine::Color TITLE_YELLOW(1, 0.922f, 0.016f);

// Sets the position after the new parent, so `at` is measured in the parent's space, and returns
// the child so that calls can nest and build a subtree in one expression.
engine::Node& Put(engine::Node& child, engine::Node& parent, engine::Vec2 at) {
  child.SetParent(&parent, engine::Placement::KeepLocal);
  child.SetLocalPosition(at);
  return child;
}

// The rooms' popups: a lighter backdrop and a yellow title on its plate at `titleAt`.
std::shared_ptr<Popup> OpenInfo(Game& game, engine::Ref<engine::Node> view, const std::string& name,
                                const std::string& title, engine::Vec2 size, float plateWidth,
                                engine::Vec2 titleAt) {
  Popup::Look look;
  look.dim = 0.5f;
  look.title_size = 40;
  look.title_color = TITLE_YELLOW;
  look.plate_size = {plateWidth, 60};
  auto popup = Popup::Open(game, view.Get(), name, title, size, look);
  // The plate is the title's parent node. A popup without a title has no plate to move, so the
  // lookup stops at null instead of going through it.
  if (engine::Node* plate = popup->Title() ? popup->Title()->GetParent() : nullptr)
    plate->SetLocalPosition(titleAt);
  popup->AddCloseButton();
  return popup;
}

engine::Node& Text(engine::Node& parent, const std::string& font, const std::string& text, int32_t size,
                   engine::Color color, engine::Vec2 box, engine::Vec2 at) {
  return Put(Game::CreateLabel(font, text, size, color, box, 4, 1), parent, at);
}

// The stamp positions of pattern `index`: rows from the top, columns from the left, the diagonal,
// the anti-diagonal, the four corners.
std::vector<engine::Vec2> PatternStamps(int32_t index) {
  std::vector<engine::Vec2> at;
  // Turns a cell index 0 to 4 into an offset from the card's centre: 0 gives -60, 2 gives 0 and 4
  // gives 60.
  auto step = [](int32_t k) { return STAMP_STEP * static_cast<float>(k) - 60; };
  if (index < 5) {
    // Rows count downward while y grows upward, hence the subtraction: index 1 gives y = 30, the
    // second row from the top.
    for (int32_t k = 0; k < 5; ++k) at.push_back({step(k), 60 - STAMP_STEP * static_cast<float>(index)});
  } else if (index < 10) {
    // Indices 5 to 9 become columns 0 to 4, so index 7 fills x = 0, the middle column.
    for (int32_t k = 0; k < 5; ++k) at.push_back({step(index - 5), step(k)});
  } else if (index == 10) {
    for (int32_t k = 0; k < 5; ++k) at.push_back({step(k), step(k)});
  } else if (index == 11) {
    // Only x is mirrored: k = 0 gives (60, -60) and k = 4 gives (-60, 60).
    for (int32_t k = 0; k < 5; ++k) at.push_back({-step(k), step(k)});
  } else {
    at = {{-60, -60}, {-60, 60}, {60, -60}, {60, 60}};
  }
  return at;
}

}  // namespace

void Game::ShowRules(engine::Ref<engine::Node> view) {
  auto popup = OpenInfo(*this, view, "Rules", "RULES", {700, 540}, 400, {0, 210});
  engine::Node& panel = *popup->Panel();
  const std::pair<const char*, const char*> boxes[] = {
      {"bingo", "Daub a winning pattern to call BINGO<i>!</i>"},
      {"stamp_free_normal", "Every center cell will be daubed free."},
      {"icon_piece1", "Complete puzzles and get rewards. Open chests to collect puzzles."},
  };
  // The centres lie 120 apart and each box is 100 high, which leaves a gap of 20 between boxes.
  // The loop below pairs these heights with `boxes` by index, so both arrays need the same length.
  const float rows[] = {90, -30, -150};
  for (int k = 0; k < 3; ++k) {
    engine::Node& box = Put(CreateSpriteImage("Inner Box", "popup_box", {600, 100}, 1), panel, {0, rows[k]});
    Put(CreateSpriteImage("Icon", boxes[k].first, {75, 75}, 0), box, {-250, 0});
    Text(box, COMMON_FONT, boxes[k].second, 27, engine::Color(1, 1, 1, 0.75f), {500, 100}, {50, 0});
  }
}

void Game::ShowPatterns(engine::Ref<engine::Node> view) {
  auto popup = OpenInfo(*this, view, "Patterns", "WINNING PATTERNS", {700, 520}, 500, {0, 200});
  engine::Node& panel = *popup->Panel();
  // Placed under the title plate and above the miniature card, whose 150 high image is centred at
  // y = 20 and so reaches up to 95.
  Text(panel, BUTTON_FONT, "Five-in-a-Row or Four-Corner", 30, engine::Color::White(), {600, 50}, {0, 140});
  engine::Node& card = Put(CreateSpriteImage("Pattern", "card_pattern", {150, 150}, 0), panel, {0, 20});
  // Hosted on the miniature card: closing the popup ends the animation with it.
  card.StartRoutine(RunPatterns(engine::Ref<engine::Node>(card), 0));

  // The room's data is used only when the list exists and `_theme` is a valid index in it.
  // Otherwise the pointer stays null and both payouts show as 0.
  const protocol::ThemeData* theme =
      _themeData && _theme >= 0 && _theme < static_cast<int32_t>(_themeData->size()) ? &(*_themeData)[_theme]
                                                                                     : nullptr;
  int64_t chip = theme ? theme->payout_chip : 0, coin = theme ? theme->payout_coin : 0;
  engine::Node& box = Put(CreateSpriteImage("Inner Box", "popup_box", {400, 120}, 1), panel, {0, -160});
  Text(box, BUTTON_FONT, "BINGO PAYOUTS", 30, TITLE_YELLOW, {400, 40}, {0, 60});
  const engine::Color amount(1, 1, 1, 0.75f);
  Put(CreateSpriteImage("Icon", "icon_chip", {50, 50}, 0), box, {-80, 5});
  Text(box, COMMON_FONT, FormatThousands(chip), 25, amount, {180, 30}, {-80, -35});
  Put(CreateSpriteImage("Icon", "icon_coin", {50, 50}, 0), box, {80, 5});
  // The coin payout is shown as a range from the base amount to four times that amount: 1000 reads
  // "1,000 - 4,000".
  Text(box, COMMON_FONT, FormatThousands(coin) + " - " + FormatThousands(4 * coin), 25, amount, {180, 30},
       {80, -35});
}

// Redraws the card once a second, starting with pattern `index`. The Ref is tested again after
// each wait, because the card can be destroyed while the routine sleeps. Old stamps must go with
// DestroyImmediate: the clearing loop ends only when ChildCount falls at once.
engine::Routine Game::RunPatterns(engine::Ref<engine::Node> card, int32_t index) {
  while (card) {
    while (card->ChildCount() > 0) card->GetChild(card->ChildCount() - 1).DestroyImmediate();
    for (engine::Vec2 at : PatternStamps(index)) {
      engine::Node& stamp = Put(CreateSpriteImage("Stamp", "stamp_s", {0, 0}, 0), *card, at);
      // The stamps are decoration, so they are kept out of raycasts.
      stamp.GetComponent<engine::Image>()->SetRaycastTarget(false);
    }
    co_await engine::WaitSeconds{1};
    // Wraps from 12, the corners, back to 0, the top row.
    index = (index + 1) % PATTERN_COUNT;
  }
}

}  // namespace game
