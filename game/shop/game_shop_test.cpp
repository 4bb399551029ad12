/*
 * Drives the shop from the tap to the balance shown, using a logged-in guest, a recording store
 * and a recording transport. The tests press the real buttons, then hand in the store's or the
 * server's answer themselves and check what was sent, shown and finished. The order matters: the
 * store is set up before the login, because the login starts it, and the server's answer is given
 * only after the request is pending. Some tests run a table of cases, restarting the fixture by
 * hand or restoring shared state between them.
 */
#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/render/text.h"
#include "game/core/game_test_fixture.h"
#include "game/round/statics.h"
#include "game/round/user_round_data.h"
#include "game/shop/iap_manager.h"
#include "game/ui/number.h"

namespace game {
namespace {

// Chip and coin packs carry a money price and a bonus, power-up and key packs a coin price. The
// digits ending the ids matter, as the HOT and BEST flags depend on them.
const std::string PACKS = R"([
  {"product_id":"chip1","type":1,"price":"$0.99","quantity":60,"bonus_rate":0},
  {"product_id":"chip2","type":1,"price":"$2.99","quantity":200,"bonus_rate":10},
  {"product_id":"chip3","type":1,"price":"$4.99","quantity":360,"bonus_rate":20},
  {"product_id":"chip4","type":1,"price":"$9.99","quantity":800,"bonus_rate":30},
  {"product_id":"chip5","type":1,"price":"$19.99","quantity":1700,"bonus_rate":40},
  {"product_id":"chip6","type":1,"price":"$49.99","quantity":4500,"bonus_rate":50},
  {"product_id":"coin2","type":2,"price":"$2.99","quantity":16000,"bonus_rate":10},
  {"product_id":"powerup1","type":3,"coin":1000,"quantity":5},
  {"product_id":"key1","type":4,"coin":800,"quantity":3}])";
// The only product the recording store sells. Buying another pack fails, and that pack shows the
// price from PACKS.
const std::string CHIP3 = "com.quenvale.corvella.iap.chip3";

class ShopTest : public testing::GameFixture {
 protected:
  // The store's price is deliberately unlike the "$4.99" in PACKS, so a test can tell which of the
  // two is on screen. The account starts with 100 chips and 3 keys.
  Game& LogIn(int64_t coins = 5000) {
    _storeService.catalogue = {{CHIP3, "360 Chips", "4,99 \u20ac"}};
    return LogInAsGuest(R"({"result":1,"user_packet":{"user_id":5,"chip":100,"coin":)" +
                        std::to_string(coins) + R"(,"key":3,"level":1},"product_packet":)" + PACKS + "}");
  }
  // A fatal assertion only leaves this helper, so the calling test goes on after a missing node.
  // The step lets the click take effect before the caller checks anything.
  void Press(engine::Node* node) {
    ASSERT_TRUE(node);
    node->GetComponent<engine::Button>()->Click();
    Step();
  }
  // Buttons of the previous tab can still be found while they are being destroyed, so they are
  // left out. The pointers go stale when the tab is rebuilt, so ask again after each change.
  std::vector<engine::Node*> Packs() const {
    std::vector<engine::Node*> out;
    for (engine::Node* n : FindAll("Buy Button"))
      if (!n->IsDestroying()) out.push_back(n);
    return out;
  }
  // Returns the matching requests recorded so far, oldest first, including those of earlier cases;
  // tests that loop compare counts before and after.
  std::vector<std::string> Sent(const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& s : _transport.SentRequests())
      if (s.url.find(path) != std::string::npos) out.push_back(s.url);
    return out;
  }
  // Takes the mode, counted from 1. Returns null unless all four tabs exist, which Press then
  // reports.
  engine::Node* Tab(int mode) const {
    auto tabs = FindAll("Tab Button");
    return tabs.size() >= 4 ? tabs[mode - 1] : nullptr;
  }
};

TEST_F(ShopTest, ChipsTabLaysOutThePacksWithStorePricesFlagsAndTotals) {
  Game& game = LogIn();
  game.ShowShop(game.mainView, 1);
  Step();
  EXPECT_EQ(ShopTitle(), "BUY CHIPS");
  EXPECT_EQ(FindAll("Tab Button").size(), 4u);
  auto packs = Packs();
  ASSERT_EQ(packs.size(), 6u);
  // Three columns (F = 108, shift -80), two rows.
  const float xs[] = {-296, -80, 136};
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(packs[k]->GetLocalPosition().x, xs[k % 3]) << k;
    EXPECT_FLOAT_EQ(packs[k]->GetLocalPosition().y, k < 3 ? 90 : -90) << k;
  }
  // 360 chips with a bonus of 20 % make 432, and the id ends in 3, hence HOT.
  auto chip3 = Texts(*packs[2]);
  // The store's localized price where it sells the pack, the catalogue's price elsewhere.
  for (const char* text : {"360", "+20%", "432", "4,99 \u20ac", "HOT"})
    EXPECT_NE(std::find(chip3.begin(), chip3.end(), text), chip3.end()) << text;
  EXPECT_TRUE(packs[2]->Find("Hot Flas"));
  // 4500 with 50 % more is 6,750. The store does not sell this pack, so its price comes from
  // PACKS.
  auto chip6 = Texts(*packs[5]);
  for (const char* text : {"6,750", "$49.99", "BEST"})
    EXPECT_NE(std::find(chip6.begin(), chip6.end(), text), chip6.end()) << text;
  EXPECT_TRUE(packs[5]->Find("Best Flas"));
  auto chip1 = Texts(*packs[0]);
  EXPECT_EQ(std::count(chip1.begin(), chip1.end(), "60"), 1);  // no bonus: the total only
  EXPECT_FALSE(FindAll("Rewarded Ad Button").empty());

  // The other tabs rebuild the area; one coin pack sits alone in the upper row.
  Press(Tab(2));
  EXPECT_EQ(ShopTitle(), "BUY COINS");
  ASSERT_EQ(Packs().size(), 1u);
  // One pack gives one column, and row 0 lies at y 90.
  EXPECT_FLOAT_EQ(Packs()[0]->GetLocalPosition().y, 90);
  // 16000 with 10 % more is 17,600.
  auto coin2 = Texts(*Packs()[0]);
  EXPECT_NE(std::find(coin2.begin(), coin2.end(), "17,600"), coin2.end());
  // The old button may still be found for a while, but must then be on its way out.
  EXPECT_TRUE(FindAll("Rewarded Ad Button").empty() || FindAll("Rewarded Ad Button")[0]->IsDestroying());
  Press(Tab(3));
  EXPECT_EQ(ShopTitle(), "BUY POWERUPS");
  size_t counts = 0;
  // Counts only live nodes below the current shop, so a "Count" node elsewhere in the scene does
  // not disturb the result.
  for (engine::Node* n : FindAll("Count")) counts += !n->IsDestroying() && n->IsDescendantOf(*game.popupShop);
  EXPECT_EQ(counts, 6u);
  // A second shop replaces the first.
  game.ShowShop(game.mainView, 4);
  Step();
  EXPECT_EQ(FindAll("Shop").size(), 1u);
  EXPECT_EQ(ShopTitle(), "BUY KEYS");
}

// Follows one purchase through all its stages: tap, store answer, request to the server, credit,
// and only then the finish at the store.
TEST_F(ShopTest, AStorePurchaseIsCreditedThenFinishedAndAReceiptWithBarsSurvives) {
  Game& game = LogIn();
  game.ShowShop(game.mainView, 1);
  Step();
  Press(Packs()[2]);
  ASSERT_EQ(_storeService.purchases, std::vector<std::string>{CHIP3});
  EXPECT_TRUE(game.isPurchasing);
  Press(Packs()[2]);  // a second tap while the store is busy
  EXPECT_TRUE(AlertShown("Purchasing"));
  EXPECT_EQ(_storeService.purchases.size(), 1u);

  // Holds the separator itself. The message is split at the first three bars only, so the rest
  // must reach the server in one piece.
  const std::string receipt = "abc||def.sig";
  ASSERT_TRUE(_storeService.Answer({platform::StorePurchaseState::Purchased,
                                    platform::RecordingStore::Completed(CHIP3, "T1", receipt),
                                    {}}));
  EXPECT_FALSE(game.isPurchasing);
  auto sent = Sent("/shop/setIAPurchase");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(QueryValue(sent[0], "receipt"), receipt);
  auto fields = InfoFields(sent[0]);
  // Stops the test before the indexing below could run past the end.
  ASSERT_GE(fields.size(), 4u);
  EXPECT_EQ(fields[1], CHIP3);
  EXPECT_EQ(fields[2], "2027-01-10 12:00:00");
  EXPECT_EQ(fields[3], "T1");
  EXPECT_TRUE(_storeService.finished.empty());  // not before the server has credited it

  // 532 is the 100 chips from the login plus the pack's 432. The balance comes from the server's
  // packet and is not worked out by the game.
  _transport.Complete(_transport.Pending().back().id,
                      platform::HttpResponse::Ok(R"({"result":1,"user_packet":{"user_id":5,"chip":532}})"));
  StepFrames(3);
  EXPECT_EQ(_storeService.finished, std::vector<std::string>{"T1"});
  ASSERT_FALSE(game.texts_chip.empty());
  EXPECT_EQ(game.texts_chip[0]->GetNode().GetComponent<engine::Text>()->GetText(), "532");
}

TEST_F(ShopTest, EveryFailureClearsPurchasingAndIsShown) {
  Game& game = LogIn();
  game.ShowShop(game.mainView, 1);
  Step();
  Press(Packs()[2]);
  // The store reports a bare reason; the alert is expected to show it with the "Purchase Failed.
  // Failure Reason: " text in front.
  ASSERT_TRUE(_storeService.Answer({platform::StorePurchaseState::Failed, {}, "UserCancelled"}));
  EXPECT_FALSE(game.isPurchasing);
  EXPECT_TRUE(AlertShown("Purchase Failed"));
  auto texts = Texts(*FindAll("Alert").back());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Purchase Failed. Failure Reason: UserCancelled"),
            texts.end());

  // A pack the store does not sell, and a refused receipt: told, nothing finished, free to buy again.
  Press(Packs()[0]);
  EXPECT_FALSE(game.isPurchasing);
  Press(Packs()[2]);
  _storeService.Answer(
      {platform::StorePurchaseState::Purchased, platform::RecordingStore::Completed(CHIP3, "T2"), {}});
  // A result of 0 is a refusal. The transaction must stay unfinished at the store, while the
  // player is told and may buy again.
  _transport.Complete(
      _transport.Pending().back().id,
      platform::HttpResponse::Ok(R"({"result":0,"message":"The receipt could not be verified."})"));
  StepFrames(3);
  EXPECT_TRUE(_storeService.finished.empty());
  EXPECT_FALSE(game.isPurchasing);
  EXPECT_TRUE(AlertShown("Purchase Failed"));
}

TEST_F(ShopTest, UnfinishedPurchasesAreSentAtLoginAndStayUntilCredited) {
  // Set before the login, because that is when the store hands over what was left unfinished.
  _storeService.unfinished = {platform::RecordingStore::Completed(CHIP3, "T7")};
  LogIn();
  auto sent = Sent("/shop/setIAPurchase");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(InfoFields(sent[0])[3], "T7");
  // The answer is lost: nothing is finished, so the store hands it out again at the next start.
  _transport.Complete(_transport.Pending().back().id,
                      platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"));
  StepFrames(3);
  EXPECT_TRUE(_storeService.finished.empty());
  EXPECT_EQ(_storeService.unfinished.size(), 1u);
}

TEST_F(ShopTest, AFailedStoreStartIsRetriedAndASuccessWithNobodyWaitingStaysPending) {
  // The store refuses to start during the login; the tap further down finds it willing.
  _storeService.init_ok = false;
  Game& game = LogIn();
  EXPECT_EQ(_storeService.init_calls, 1);
  game.ShowShop(game.mainView, 1);
  Step();
  _storeService.init_ok = true;
  Press(Packs()[2]);
  EXPECT_TRUE(AlertShown("Purchase Failed"));  // "Not initialized.", and the store is asked again
  EXPECT_GE(_storeService.init_calls, 2);
  EXPECT_TRUE(game._iapManager->IsInitialized());

  // The manager keeps a success nobody takes, and hands it to the next default callback.
  auto& manager = game.GetNode().AddComponent<IAPManager>(&_storeService);
  manager.InitializePurchasing({CHIP3}, nullptr);
  _storeService.Deliver(platform::RecordingStore::Completed(CHIP3, "T9"));
  EXPECT_EQ(manager.Undelivered(), 1u);
  std::string got;
  manager.InitializePurchasing({CHIP3},
                               [&](int32_t code, const std::string& m) { got = std::to_string(code) + m; });
  // The code 0, then product, time, transaction and receipt joined by "||", the form
  // ResultPurchase splits.
  EXPECT_EQ(got, "0" + CHIP3 + "||2027-01-10 12:00:00||T9||receipt");
  EXPECT_EQ(manager.Undelivered(), 0u);
}

// Checks both sides of the limit for a pack of 1000 coins: exactly enough, and one too few.
TEST_F(ShopTest, CoinPacksNeedTheWholePrice) {
  struct Case {
    int64_t coins;
    bool sent;
  } cases[] = {{1000, true}, {999, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coins);
    // The fixture is restarted by hand so that each case logs in afresh with its own balance.
    TearDown();
    SetUp();
    Game& game = LogIn(c.coins);
    game.ShowShop(game.mainView, 3);
    Step();
    ASSERT_EQ(Packs().size(), 1u);
    const size_t before = Sent("/shop/setItemPurchase").size();  // the transport outlives each case
    Press(Packs()[0]);
    auto sent = Sent("/shop/setItemPurchase");
    EXPECT_EQ(sent.size() - before, c.sent ? 1u : 0u);
    if (c.sent) {
      // The server receives the full store id, although the game passes the prefix and the short
      // id separately.
      EXPECT_EQ(InfoFields(sent.back())[1], "com.quenvale.corvella.iap.powerup1");
      continue;
    }
    ASSERT_TRUE(AlertShown("NOT ENOUGH COINS"));
    Press(FindAll("Alert").back()->Find("Popup/OK Button"));
    // Gives the alert time to close and the coins tab time to open.
    StepFrames(30);
    EXPECT_EQ(ShopTitle(), "BUY COINS");
  }
}

// In a round of theme type 1 the shown chips drop by used_chip less the number of cards: 500 - (40
// - 4) = 464. For type 0 the balance is shown unchanged.
TEST_F(ShopTest, ChipsDuringARoundLessOnlyWhatTheStartDidNotTake) {
  struct Case {
    int32_t theme_type;
    int64_t used_chip;
    int32_t cards;
    int64_t shown;
  } cases[] = {{0, 40, 4, 500}, {1, 40, 4, 464}};  // normal: all taken; special: 4 of 40 taken
  Game& game = LogIn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theme_type);
    game._userData->chip = 500;
    game._themeData = std::make_shared<std::vector<protocol::ThemeData>>(1);
    (*game._themeData)[0].type = c.theme_type;
    game._theme = 0;
    game._card = c.cards;
    auto round = std::make_shared<UserRoundData>();
    round->used_chip = c.used_chip;
    Statics::UserRoundData = round;
    // The reduction applies only while the round screen is current and a round is being played, so
    // both are set up here.
    game.currentView = game.gameView;
    Game::isPlaying = true;
    EXPECT_EQ(game.ChipsShown(), c.shown);
    // isPlaying is static and would otherwise carry over into later tests.
    Game::isPlaying = false;
  }
}

// A finished video is rewarded, an abandoned one is not, and without an ad the tap only brings up
// the alert.
TEST_F(ShopTest, WatchVideoGrantsFreeChipsOnlyForAWatchedVideo) {
  struct Case {
    bool fill, completed;
    size_t sent;
    bool not_ready;
  } cases[] = {{true, true, 1, false}, {true, false, 0, false}, {false, true, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fill) + std::to_string(c.completed));
    TearDown();
    SetUp();
    // Set before the shop opens, because building the chips tab already starts loading the ad.
    RewardedAdsScript::standInFill = c.fill;
    RewardedAdsScript::standInCompleted = c.completed;
    Game& game = LogIn();
    game.ShowShop(game.mainView, 1);
    StepFrames(3);
    const size_t before = Sent("/user/collectFreeChip").size();
    Press(FindAll("Rewarded Ad Button").at(0));
    StepFrames(3);
    auto sent = Sent("/user/collectFreeChip");
    ASSERT_EQ(sent.size() - before, c.sent);
    if (c.sent) {
      EXPECT_EQ(InfoFields(sent.back())[1], "3");
    }
    EXPECT_EQ(AlertShown("Not Ready"), c.not_ready);
  }
  // These switches are static, so they are put back for the tests that follow.
  RewardedAdsScript::standInFill = RewardedAdsScript::standInCompleted = true;
}

// Whichever way the sheet is closed, the callback must run exactly once, with true only for the
// buy button.
TEST_F(ShopTest, TheStoreSheetAnswersOnceForBuyCancelOrBack) {
  Game& game = LogIn();
  struct Case {
    const char* press;  // a button of the sheet, or none for the back key
    bool buy;
  } cases[] = {{"Buy Button", true}, {"Cancel Button", false}, {nullptr, false}};
  for (const auto& c : cases) {
    int answers = 0;
    // Starts as the opposite of the expected answer, so a callback that never ran cannot pass for
    // a correct one.
    bool bought = !c.buy;
    game.ShowStoreSheet({CHIP3, "360 Chips", "$4.99"}, [&](bool buy) {
      ++answers;
      bought = buy;
    });
    Step();
    // The sheet of an earlier case may still be around, so the last one found is used.
    auto sheets = FindAll("Store Sheet");
    ASSERT_FALSE(sheets.empty());
    auto texts = Texts(*sheets.back());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "$4.99"), texts.end());
    if (c.press) {
      engine::Node* button = sheets.back()->Find(std::string("Popup/") + c.press);
      ASSERT_TRUE(button);
      button->GetComponent<engine::Button>()->Click();
      button->GetComponent<engine::Button>()->Click();  // a second press while closing does nothing
    } else {
      game.OnBackKey();
    }
    // Waits until the sheet has had time to close, so a late second answer would be counted too.
    StepFrames(30);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(bought, c.buy);
  }
}

}  // namespace
}  // namespace game
