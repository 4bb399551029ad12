// Game: the simulated opponents of a round, the bingo queue and the winners board.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/round/player.h"
#include "game/round/statics.h"
#include "game/ui/animating.h"
#include "game/ui/value_format.h"
#include "platform/paths.h"
#include "platform/random.h"

namespace game {

namespace {

// Seats the simulated opponents of a round, queues the bingos that they and the player call, and
// shows them on the winners board one row at a time. SetPlayers prepares the round: it creates the
// shared RoundData counters and the three medal rows. The callbacks given to the opponents feed
// OnPlayerBingo, which fills the queue; the routine started by UpdatePlayerBoard then takes
// entries off it through AddPlayerBoard, with a random pause after each. In the queue, id 0 stands
// for the player and other ids for opponents.
constexpr int32_t MAX_TABLE_CARDS = 180;  // seating stops once the opponents hold more cards
constexpr float ROW_HEIGHT = 60;
const engine::Color BOARD_TEXT(1, 1, 0.75f);

// Placed from the parent's centre: the rows hang from their top edge, their content sits mid-row.
engine::Node& Put(engine::Node& child, engine::Node& parent, engine::Vec2 at) {
  child.SetParent(&parent, engine::Placement::KeepLocal);
  child.SetAnchoredPosition(at);
  return child;
}

// A winners-board row, hung from the panel's top centre at its place.
engine::Node& Row(engine::Node& panel, int32_t place, float alpha) {
  engine::Node& row = Game::CreateSpriteImage("PlayerPanel" + std::to_string(place), "round_8", {140, 60},
                                              engine::Color(0, 0, 0, alpha), 1);
  row.SetParent(&panel, engine::Placement::KeepLocal);
  // Rows stack downwards from the panel's top, so place 2 hangs at y = -120. AddPlayerBoard's
  // scroll relies on the same spacing.
  Game::AnchorPivotPosition(row, 0.5f, 1, {0, -ROW_HEIGHT * static_cast<float>(place)});
  return row;
}

engine::Text& BoardLabel(engine::Node& row, const std::string& name, const std::string& font,
                         const std::string& text, engine::Color color, engine::Vec2 box, engine::Vec2 at,
                         int32_t anchor) {
  engine::Node& label = Put(Game::CreateLabel(name, font, text, 20, color, box, anchor, 1), row, at);
  return *label.GetComponent<engine::Text>();
}

// A payout amount, its pivot on its left edge beside its icon.
void Payout(engine::Node& row, const std::string& icon, int64_t amount, float y) {
  engine::Node& image = Put(Game::CreateSpriteImage("Icon", icon, {0, 0}, 0), row, {-3, y});
  image.SetScale(0);
  image.AddComponent<Animating>().Popup(0, 1, 1.2f);
  engine::Text& text =
      BoardLabel(row, "Amount", Game::NUMBER_FONT, std::to_string(amount), BOARD_TEXT, {54, 30}, {13, y}, 3);
  engine::Node& node = text.GetNode();
  // The pivot moves to the left edge so that amounts of different lengths start at the same x; the
  // position is then set again for the new pivot.
  node.SetPivot({0, 0.5f});
  node.SetAnchoredPosition({13, y});
  node.SetScale(0);
  node.AddComponent<Animating>().Popup(0, 1, 1.2f);
}

}  // namespace

// Starts the table afresh: bingos still queued from an earlier round are dropped, the opponents
// are drawn anew and the counters are replaced.
void Game::SetPlayers() {
  _players.clear();
  _playersQueueCalledBingo.clear();
  auto& random = platform::TheRandom();
  const std::vector<int32_t> weights(Player::POWERUP_WEIGHTS.begin(), Player::POWERUP_WEIGHTS.end());
  engine::Ref<Game> self(this);
  int32_t n = random.Range(12, 44), total = 0;
  for (int32_t k = 0; k < n; ++k) {
    std::vector<POWERUP> powerups;
    // Each opponent gets ten draws. SelectRandom answers -1 when no weight is positive, and the
    // clamp turns that into kind 0 instead of an invalid enum value.
    for (int32_t p = 0; p < 10; ++p)
      powerups.push_back(static_cast<POWERUP>(std::max(0, SelectRandom(weights))));
    // Half of the opponents (0 to 49) hold 1 to 4 cards, 35 in 100 hold 5 or 6, and the remaining
    // 15 hold 7 or 8.
    int32_t g = random.Range(0, 99);
    int32_t count = g < 50 ? random.Range(1, 4) : g < 85 ? random.Range(5, 6) : random.Range(7, 8);
    // Ids start at 1 because OnPlayerBingo takes 0 for the player. Two opponents may draw the same
    // id.
    int32_t id = random.Range(1, 430);
    _players.push_back(std::make_shared<Player>(id, BOARD_X, BOARD_Y, count, std::vector<int32_t>{12},
                                                powerups, [self](int32_t bingo) {
                                                  if (self) self->OnPlayerBingo(bingo);
                                                }));
    total += count;
    // The check comes after seating, so the opponent who crosses the limit stays: from 180 cards
    // one more can bring the total to 188. n is then cut to the number really seated, since it is
    // shown as the player count.
    if (total > MAX_TABLE_CARDS) {
      n = k + 1;
      break;
    }
  }
  // Made only after seating, because the number of bingos on offer depends on the total of cards.
  Statics::RoundData = std::make_shared<RoundData>(Player::TableBingos(total));

  if (bingoLeft) {
    bingoLeft->SetText(std::to_string(Statics::RoundData->CountBingosLeft));
    bingoLeft->SetColor(engine::Color::White());
  }
  if (totalPlayers) totalPlayers->SetText(std::to_string(n));
  if (totalCards) totalCards->SetText(std::to_string(total));

  if (!playerPanel) return;
  // Old rows must be gone at once: the loop ends on ChildCount, and AddPlayerBoard picks rows by
  // child index, so the new rows have to start at 0.
  engine::Node& panel = *playerPanel;
  while (panel.ChildCount() > 0) panel.GetChild(panel.ChildCount() - 1).DestroyImmediate();
  // Takes back the scroll left by a round with seven or more winners.
  panel.SetAnchoredPosition({0, 0});
  for (int32_t place = 0; place < 3; ++place) {
    engine::Node& row = Row(panel, place, 0.5f);
    engine::Node& medal = Put(CreateSpriteImage("Icon Medal", "icon_medal_" + std::to_string(place + 1),
                                                {32, 40}, engine::Color(1, 1, 1, 0.5f), 0),
                              row, {-40, 0});
    Put(CreateLabel(COMMON_FONT, std::to_string(place + 1), 25, engine::Color(1, 1, 1, 0.5f), {50, 50}, 4, 1),
        medal, {0, -5});
  }
}

// The player's own bingo goes ahead of the waiting opponents. Once no bingos are left it is also
// shown right here, without waiting for the routine; being at the front, it is the entry that
// AddPlayerBoard takes.
void Game::OnPlayerBingo(int32_t playerId) {
  if (playerId != 0) {
    _playersQueueCalledBingo.push_back(playerId);
    return;
  }
  _playersQueueCalledBingo.insert(_playersQueueCalledBingo.begin(), 0);
  if (Statics::RoundData && Statics::RoundData->CountBingosLeft <= 0) AddPlayerBoard();
}

void Game::UpdatePlayerBoard() {
  // Raising the serial makes an older routine stop at its next check, so two routines never share
  // the queue.
  GetNode().StartRoutine(DrainPlayerBoard(++_playerBoardRound));
}

engine::Routine Game::DrainPlayerBoard(int32_t round) {
  // A later round's queue routine takes over; this one ends with its round.
  while (isPlaying && round == _playerBoardRound) {
    engine::WaitUntil queued([this] { return !_playersQueueCalledBingo.empty() || !isPlaying; });
    co_await queued;
    // The wait also ends when play stops, and a routine of an earlier round may wake on a new
    // round's bingo; it must leave without taking the entry.
    if (!isPlaying || round != _playerBoardRound) co_return;
    AddPlayerBoard();
    co_await engine::WaitSeconds{static_cast<float>(platform::TheRandom().RangeFloat(0.5, 1.5))};
  }
}

// Takes the front entry and turns it into the next row. Does nothing when the queue is empty or
// there is no RoundData.
void Game::AddPlayerBoard() {
  if (_playersQueueCalledBingo.empty() || !Statics::RoundData) return;
  int32_t a = _playersQueueCalledBingo.front();
  _playersQueueCalledBingo.erase(_playersQueueCalledBingo.begin());
  RoundData& table = *Statics::RoundData;
  // The zero-based place, read before the counter goes up. Calls after the last bingo on offer
  // still get a row, so left can fall below 0.
  int32_t i = table.CountBingosCalled;
  table.CountBingosLeft -= 1;
  table.CountBingosCalled += 1;
  int32_t left = table.CountBingosLeft;

  if (playerPanel) {
    engine::Node& panel = *playerPanel;
    // Places 0 to 2 reuse the medal rows from SetPlayers; later places append a row, which keeps
    // child index and place equal.
    engine::Node& row =
        i < static_cast<int32_t>(panel.ChildCount()) ? panel.GetChild(i) : Row(panel, i, 0.2f);

    // Opponents have no picture; the player's own comes round from the cache or the social network.
    engine::Node& avatar = Put(CreateSpriteImage("Profile", "profile", {40, 40}, 0), row, {-40, 0});
    if (a == 0 && _userData)
      LoadProfilePicture(_facebookScript, _userData->facebook_id.value_or(""),
                         engine::Ref<engine::Image>(avatar.GetComponent<engine::Image>()), true);
    avatar.SetScale(0);
    avatar.AddComponent<Animating>().Popup(0, 1, 1.2f);
    BoardLabel(row, "Order", BUTTON_FONT, left < 0 ? "-" : ToOrdinalString(i + 1), BOARD_TEXT, {50, 30},
               {-40, 15}, 3)
        .SetOutline({engine::Color(0, 0, 0, 0.5f), {1, -1}});

    // With no theme data or an index out of range, both payouts show as 0.
    const protocol::ThemeData* theme =
        _themeData && _theme >= 0 && _theme < static_cast<int32_t>(_themeData->size())
            ? &(*_themeData)[_theme]
            : nullptr;
    int64_t c = theme ? theme->payout_coin : 0, p = theme ? theme->payout_chip : 0;
    // The top three are paid by place, even when left is below 0; others get c, or half of it once
    // the bingos have run out. With c = 5 that gives 25, 15, 7, then 5, and 2 for late calls, as
    // integer division rounds down.
    int64_t coins = i == 0 ? 5 * c : i == 1 ? 3 * c : i == 2 ? (3 * c) / 2 : left < 0 ? c / 2 : c;
    Payout(row, "icon_coin_20", coins, 10);
    Payout(row, "icon_chip_20", p, -10);

    if (a == 0) {
      row.GetComponent<engine::Image>()->SetColor(engine::Color(1, 0, 0, 0.5f));
      engine::Node& you = Put(
          CreateLabel("YOU", BUTTON_FONT, "YOU", 20, engine::Color(0, 1, 0), {100, 40}, 4, 1), row, {45, 20});
      you.SetScale(0);
      you.AddComponent<Animating>().Popup(0.5f, 1, 1.5f);
    } else if (i < 3) {
      row.GetComponent<engine::Image>()->SetColor(engine::Color(0, 0, 0, 0.5f));
    }

    // From the 7th place the panel scrolls so that the newest row stays in sight.
    if (i >= 6) {
      // The start is worked out from the place, so it matches where the previous slide ends. For i
      // = 6 the panel starts at 10 and slides to 70; the new row's bottom edge, 420 below the
      // panel's top, then sits at 350.
      panel.SetAnchoredPosition({0, ROW_HEIGHT * static_cast<float>(i) - 350});
      auto* move = panel.GetComponent<Animating>();
      if (!move) move = &panel.AddComponent<Animating>();
      move->MoveBy(0.3f, {0, ROW_HEIGHT}, 0);
    }
  }

  // The counter has already gone up, so this covers the first three places and every call that
  // leaves nine or fewer.
  if (table.CountBingosCalled < 4 || left <= 9) PlaySound(boardChangeSound, 1, 0);
  if (bingoLeft) {
    bingoLeft->SetText(FormatThousands(std::max(left, 0)));
    if (auto* pop = bingoLeft->GetNode().GetComponent<Animating>()) pop->Popup(0, 1, 2);
    if (left <= 9) {
      bingoLeft->SetColor(engine::Color(1, 0, 0));
      PlaySound(buttonSound, 1, 0);
    }
  }
  if (i == 0) ChangeBoard(true);
}

// Draws an index with a chance in proportion to its weight; negative weights are skipped and zero
// weights are never drawn. Returns -1 when nothing can be drawn. For {2, 0, 6} r runs from 0 to 7:
// r = 5 passes index 0 and becomes 3, passes index 1, and lands on index 2.
int32_t Game::SelectRandom(const std::vector<int32_t>& df) {
  int64_t total = 0;
  for (int32_t w : df)
    if (w >= 0) total += w;
  if (total <= 0) return -1;
  int64_t r = platform::TheRandom().Range(0, static_cast<int32_t>(total - 1));
  for (size_t i = 0; i < df.size(); ++i) {
    if (df[i] < 0) continue;
    if (r < df[i]) return static_cast<int32_t>(i);
    r -= df[i];
  }
  return -1;
}

std::string Game::ToOrdinalString(int32_t num) {
  std::string text = std::to_string(num);
  if (num <= 0) return text;
  int32_t lastTwo = num % 100, last = num % 10;
  // 11, 12 and 13 take "th" despite their last digit, also within larger numbers: 111 gives
  // "111th" but 121 gives "121st".
  if (lastTwo >= 11 && lastTwo <= 13) return text + "th";
  if (last == 1) return text + "st";
  if (last == 2) return text + "nd";
  if (last == 3) return text + "rd";
  return text + "th";
}

}  // namespace game
