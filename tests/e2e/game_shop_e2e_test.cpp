// The shop end to end: the real client in process with the sandbox store (corvella-store) and the game
// server on loopback. Credits are read from the server's database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/shop/iap_manager.h"
#include "game_session.h"

namespace {

using e2e_test::GameSession;

// Walks depth first and adds a node before its children, so the order of `out` is the order in the
// tree. The pack indexes used below, such as CHIP3, depend on that order. A node marked for
// destruction is not added.
void Collect(engine::Node& node, const std::string& name, std::vector<engine::Node*>& out) {
  if (node.GetName() == name && !node.IsDestroying()) out.push_back(&node);
  for (size_t i = 0; i < node.ChildCount(); ++i) Collect(node.GetChild(i), name, out);
}

// Gives an empty list when no shop popup is open. The pointers belong to the scene and are not
// kept alive here, so the tests fetch them again after the popup is rebuilt.
std::vector<engine::Node*> Packs(game::Game& game) {
  std::vector<engine::Node*> out;
  if (game.popupShop) Collect(*game.popupShop, "Buy Button", out);
  return out;
}

// Calls Click on the component directly, with no hit test, then runs one step so the click takes
// effect. The ASSERT leaves only this helper; the calling test goes on after a null node.
void Tap(GameSession& session, engine::Node* node) {
  ASSERT_TRUE(node);
  node->GetComponent<engine::Button>()->Click();
  session.Step();
}

// A text component without a value counts as an empty string, so a later search over the list
// needs no null check.
std::vector<std::string> Texts(engine::Node& node) {
  std::vector<std::string> out;
  if (auto* text = node.GetComponent<engine::Text>()) out.push_back(text->GetText().value_or(""));
  for (size_t i = 0; i < node.ChildCount(); ++i)
    for (auto& t : Texts(node.GetChild(i))) out.push_back(t);
  return out;
}

// A missing account gives -1, which no expected balance here equals, so a wait on a sum cannot end
// on it by accident.
int64_t ServerChips(GameSession& session) {
  auto account = session.ServerAccount();
  return account ? account->chip : -1;
}

// The chips tab's third pack: 360 chips at 20 % more, 432 credited.
constexpr int CHIP3 = 2;
// 360 x 120 / 100 = 432. The same number is looked for in the popup and in the server's balance.
constexpr int64_t CHIP3_CREDIT = 432;

TEST(ShopEndToEnd, AChipPackIsCreditedOnceAndAKilledPurchaseOnceAtTheNextStart) {
  e2e_test::GameSessionOptions options;
  options.store = true;
  GameSession session("shop-buy", options);
  ASSERT_TRUE(session.LoginAsGuest());
  game::Game* game = &session.GetGame();
  const int64_t start = ServerChips(session);
  ASSERT_GT(start, 0);

  // Opened before the store is known to be ready: the six packs must be listed even then.
  game->ShowShop(game->mainView, 1);
  session.Step();
  auto packs = Packs(*game);
  ASSERT_EQ(packs.size(), 6u);
  // Prices from the store, and the total shown is what the server credits.
  ASSERT_TRUE(session.RunUntil([&] { return game->_iapManager && game->_iapManager->IsInitialized(); }, 10));
  // Shown again once the store is initialized, so the price and total are read from a popup built
  // with the store's data. The earlier node pointers are replaced for the same reason.
  game->ShowShop(game->mainView, 1);
  session.Step();
  packs = Packs(*game);
  auto shown = Texts(*packs[CHIP3]);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "$4.99"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), std::to_string(CHIP3_CREDIT)), shown.end());

  Tap(session, packs[CHIP3]);
  ASSERT_TRUE(session.RunUntil([&] { return ServerChips(session) == start + CHIP3_CREDIT; }, 20));
  // RunUntil stops at the first match, so a second credit arriving just after it would go
  // unnoticed. The extra time lets one show up.
  session.Advance(2);
  EXPECT_EQ(ServerChips(session), start + CHIP3_CREDIT);
  EXPECT_FALSE(game->isPurchasing);

  // The client dies after the store's success, before the server heard of it.
  session.Store()->SetOutcome(platform::StoreOutcome::Die);
  // From here the balance must stay at one credit until the next launch, although the store has
  // already reported success.
  Tap(session, Packs(*game)[CHIP3]);
  ASSERT_TRUE(session.RunUntil([&] { return session.Died(); }, 20));
  session.Advance(1);
  EXPECT_EQ(ServerChips(session), start + CHIP3_CREDIT);

  // The next start delivers it, once; the start after that has nothing left to deliver.
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    session.Relaunch();
    ASSERT_TRUE(session.LoginAsGuest());
    // The relaunched client has its own game object, so the pointer from before must not be used
    // any more.
    game = &session.GetGame();
    ASSERT_TRUE(session.RunUntil([&] { return ServerChips(session) == start + 2 * CHIP3_CREDIT; }, 20));
    // In the second launch the wait above is met at once, because the sum was reached in the
    // first. Only this extra time can reveal a repeated delivery.
    session.Advance(3);
    EXPECT_EQ(ServerChips(session), start + 2 * CHIP3_CREDIT);
  }
}

TEST(ShopEndToEnd, ACancelledOrDeclinedPurchaseCreditsNothingAndTellsThePlayer) {
  e2e_test::GameSessionOptions options;
  options.store = true;
  GameSession session("shop-fail", options);
  ASSERT_TRUE(session.LoginAsGuest());
  game::Game& game = session.GetGame();
  const int64_t start = ServerChips(session);
  ASSERT_TRUE(session.RunUntil([&] { return game._iapManager && game._iapManager->IsInitialized(); }, 10));
  for (auto outcome : {platform::StoreOutcome::Cancel, platform::StoreOutcome::Fail}) {
    session.Store()->SetOutcome(outcome);
    game.ShowShop(game.mainView, 1);
    session.Step();
    Tap(session, Packs(game)[CHIP3]);
    ASSERT_TRUE(session.WaitFor("MainView/Alert", 10));
    EXPECT_FALSE(game.isPurchasing);
    session.Advance(2);
    EXPECT_EQ(ServerChips(session), start);
    engine::Node* alert = session.Drive().Find("MainView/Alert", nullptr);
    ASSERT_TRUE(alert);
    // Removed at once so that the next outcome's WaitFor finds a new alert and not this one.
    alert->DestroyImmediate();
  }
}

TEST(ShopEndToEnd, CoinPacksBuyWithExactlyThePrice) {
  GameSession session("shop-coins");
  ASSERT_TRUE(session.LoginAsGuest());
  game::Game& game = session.GetGame();
  // A new account holds 5000 coins; powerup1 costs 1000 and brings 5, key1 800 for 3.
  game.ShowShop(game.mainView, 3);
  session.Step();
  auto packs = Packs(game);
  ASSERT_EQ(packs.size(), 3u);
  // Five packs at 1000 use up the 5000 coins: 4000, 3000, 2000, 1000, 0. Each pass waits for the
  // server's balance before the next tap, so no two purchases overlap.
  for (int i = 0; i < 5; ++i) {
    Tap(session, Packs(game)[0]);
    ASSERT_TRUE(session.RunUntil([&] { return session.ServerAccount()->coin == 5000 - 1000 * (i + 1); }, 20))
        << i;
    session.Advance(0.5f);
  }
  EXPECT_EQ(game._userData->coin, 0);
  // The sixth tap has 0 coins against a price of 1000 and must end in the alert.
  Tap(session, Packs(game)[0]);
  ASSERT_TRUE(session.WaitFor("MainView/Alert", 5));
  auto texts = Texts(*session.Drive().Find("MainView/Alert", nullptr));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "NOT ENOUGH COINS"), texts.end());
}

}  // namespace
