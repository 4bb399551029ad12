// Power-ups end to end: the real client in process (virtual clock, curl transport, seeded generator)
// against corvella-server on loopback, the cells tapped by the auto-daub helper through the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "auto_daub.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/scene.h"
#include "game/round/card.h"
#include "game/round/statics.h"
#include "game/round/user_round_data.h"
#include "game_session.h"

namespace {

using e2e_test::FirstNormalRoom;
using e2e_test::GameSession;
using e2e_test::OpenTile;

constexpr const char* GAUGE = "GameView/Theme Base/Powerup";

int32_t Marked(const game::Game& game) {
  int32_t marked = 0;
  for (const auto& card : game._cards)
    if (card) marked += 25 - static_cast<int32_t>(card->UndaubedCells().size());
  return marked;
}

TEST(PowerupsEndToEnd, ThreeCardsOfferAPowerupAfterTheThirdTapAndUsingItSpendsOne) {
  GameSession session("powerups");
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  const std::vector<int32_t> held = game._userData->powerups;
  ASSERT_GT(game._userData->CountPowerups(), 3);  // no shortage warning before the round

  auto [tile, theme] = FirstNormalRoom();
  auto open = OpenTile(session, tile);
  ASSERT_TRUE(open) << open.message;
  ASSERT_TRUE(session.WaitFor("ThemeView", 5));
  session.Advance(1);
  auto tap = driver.Tap("ThemeView/Base/Card Table/Card Button[2]");
  ASSERT_TRUE(tap) << tap.message;
  ASSERT_TRUE(session.RunUntil([] { return game::Game::isPlaying; }, 30));
  ASSERT_EQ(game._cards.size(), 3u);

  // The helper taps what is called; the third tapped daub fills the gauge.
  e2e_test::AutoDaub daub(game, driver);
  session.SetAutoDaub(&daub);
  ASSERT_TRUE(session.RunUntil([&] { return game._powerup_gage == 3; }, 300));
  session.SetAutoDaub(nullptr);
  const double full = session.GetScene().Time().time;
  EXPECT_EQ(game._powerup_status, 1);
  EXPECT_EQ(driver.Find(std::string(GAUGE) + "/Powerup"), nullptr);  // not before half a second
  ASSERT_TRUE(session.WaitFor(std::string(GAUGE) + "/Powerup", 2));
  EXPECT_NEAR(session.GetScene().Time().time - full, 0.5, 0.05);

  // The offer shows one of the kinds held; a tap uses it.
  session.Advance(1);  // popped in
  engine::Node* offer = driver.Find(std::string(GAUGE) + "/Powerup");
  ASSERT_NE(offer, nullptr);
  const std::string sprite = offer->GetComponent<engine::Image>()->GetSprite()->name;
  int32_t kind = -1;
  for (int32_t k = 0; k < 10; ++k)
    if (sprite == game::Game::PowerupSpriteName(k)) kind = k;
  ASSERT_GE(kind, 0) << sprite;
  EXPECT_GT(held[static_cast<size_t>(kind)], 0);
  const int32_t marked = Marked(game);
  auto use = driver.Tap(std::string(GAUGE) + "/Powerup");
  ASSERT_TRUE(use) << use.message;
  session.Step();
  EXPECT_EQ(driver.Find(std::string(GAUGE) + "/Powerup"), nullptr);
  EXPECT_EQ(game._userData->powerups[static_cast<size_t>(kind)], held[static_cast<size_t>(kind)] - 1);
  EXPECT_EQ(game::Statics::UserRoundData->used_powerups[static_cast<size_t>(kind)], 1);
  const int32_t daubs = kind == 4 ? 1 : kind == 5 ? 2 : kind == 6 ? 3 : 0;
  if (daubs > 0) {
    EXPECT_EQ(Marked(game), marked + 3 * daubs);  // every card open this early
  }

  // Seven seconds of cool-down, then the gauge charges again.
  session.Advance(6.5f);
  EXPECT_EQ(game._powerup_status, 1);
  session.Advance(0.6f);
  EXPECT_EQ(game._powerup_status, 0);
  EXPECT_EQ(game._powerup_gage, 0);
}

}  // namespace
