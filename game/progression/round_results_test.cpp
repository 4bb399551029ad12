// The results popup and the settlement: the boxes and buttons a round earns, the bingo payouts,
// chests opened with keys, the end-round report and what its answer (success, refusal, no answer)
// does to the screen.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/round/round_flow_fixture.h"
#include "game/round/statics.h"
#include "game/ui/number.h"

namespace game {
namespace {

// Positions in the list Report returns, counted from zero. A report has 14 fields, so the play
// count is the last one.
constexpr size_t FIELD_CHEST = 9, FIELD_OPENED = 10, FIELD_PLAY_COUNT = 13;

// Puts a finished round in place, lets tests press the popup's buttons and reads back what was
// sent to the server. Over must come first, since the helpers look the popup up under the game
// view it fills.
class ResultsTest : public testing::RoundFlowFixture {
 protected:
  // A round of meadow (2 cards, 4 chips staked) just over, the results popup built.
  UserRoundData& Over(std::vector<int32_t> ranks, int32_t chests, int32_t keys = 3,
                      std::array<int32_t, 10> powerups = {}) {
    InRoom(1, 96);
    game->_card = 2;
    game->_userData->key = keys;
    game->_userData->play_count = 4;
    Statics::RoundConfigData = protocol::RoundConfigData{.chest_cell = 1,
                                                         .chest_coin_max = 80,
                                                         .chest_coin_min = 20,
                                                         .chest_chip = 5,
                                                         .chest_exp = 20,
                                                         .chest_key = 1,
                                                         .chest_piece = 2};
    auto round = std::make_shared<UserRoundData>();
    round->used_chip = 4;
    // Earnings from the cells alone. ShowResults adds the bingo payouts to this same object, so a
    // test that passes ranks sees larger totals in the returned round.
    round->earned_coin = 30, round->earned_chip = 2, round->earned_exp = 40;
    round->earned_chest = chests;
    round->bingo_rank = std::move(ranks);
    round->used_powerups = powerups;
    // The returned reference does not own the round, so it must not be used once
    // Statics::UserRoundData and the other owners let go of it.
    Statics::UserRoundData = round;
    game->gameView->SetActive(true);
    game->themeView->SetActive(false);
    game->currentView = game->gameView;
    game->ShowResults();
    return *round;
  }
  engine::Node* Results() const { return game->gameView->Find("Results"); }
  engine::Node* Button(const std::string& name) const {
    engine::Node* results = Results();
    // Null when either the popup or the button is absent, which lets tests check that a button is
    // gone.
    return results ? results->Find("Popup/Buttons/" + name) : nullptr;
  }
  void Press(const std::string& name) {
    // A failed ASSERT leaves only this helper, so the calling test carries on after it.
    engine::Node* button = Button(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->GetComponent<engine::Button>()->IsInteractable()) << name;
    button->GetComponent<engine::Button>()->Click();
  }
  std::vector<std::string> Report() const {
    // Searched from the newest request back, so after a retry this gives the second report, not
    // the first.
    for (auto it = _transport.SentRequests().rbegin(); it != _transport.SentRequests().rend(); ++it)
      if (it->url.find("/play/endRound?") != std::string::npos) return InfoFields(it->url);
    return {};
  }
  // The play count is 5, one more than the 4 that Over sets. The extra text lands after the user
  // packet's closing brace, so it has to start with a comma.
  static std::string Settled(int64_t chip, int64_t coin, int32_t key, const std::string& extra = "") {
    return R"({"result":1,"user_packet":{"user_id":7,"level":1,"play_count":5,"chip":)" +
           std::to_string(chip) + R"(,"coin":)" + std::to_string(coin) + R"(,"key":)" + std::to_string(key) +
           "}" + extra + "}";
  }
  // Reads the value the counter is heading for, not the digits on screen. The -1 keeps a missing
  // counter apart from one that stands at 0.
  int64_t Counter(engine::Ref<Number>& n) const { return n ? n->Target() : -1; }
};

TEST_F(ResultsTest, BoxesSitInACentredRowAndTheButtonsComeAfterThem) {
  struct Case {
    const char* what;
    std::vector<int32_t> ranks;
    int32_t chests;
    std::array<int32_t, 10> powerups;
    // Each box beside the cards moves them 85 to the left: one extra box gives -85, and bingo,
    // chest and doubled payout together give -255.
    float cards_x;
    std::vector<std::string> buttons;
    float buttons_at;  // when the buttons have grown in
  };
  std::array<int32_t, 10> double_exp{}, double_payout{};
  double_exp[static_cast<size_t>(Game::POWERUP::DOUBLE_EXP)] = 1;
  double_payout[static_cast<size_t>(Game::POWERUP::DOUBLE_PAYOUT)] = 1;
  const Case cases[] = {
      {"nothing but the cards", {}, 0, {}, 0, {"Continue Button"}, 1.5f},
      {"double experience without a bingo", {}, 0, double_exp, -85, {"Continue Button"}, 1.5f},
      {"a bingo, a chest and a doubled payout",
       {0},
       1,
       double_payout,
       -255,
       {"Open Chest Button", "Skip Button"},
       5},
      {"a doubled payout without a bingo widens nothing", {}, 0, double_payout, 0, {"Continue Button"}, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework sets the fixture up once per test, so each case rebuilds it by hand to start
    // without the previous popup.
    TearDown();
    SetUp();
    Over(c.ranks, c.chests, 3, c.powerups);
    ASSERT_NE(Results(), nullptr);
    EXPECT_FLOAT_EQ(Results()->Find("Popup/Cards")->GetLocalPosition().x, c.cards_x);
    // The exact count catches a surplus button, such as Skip in a round without chests.
    ASSERT_EQ(Results()->Find("Popup/Buttons")->ChildCount(), c.buttons.size());
    for (const auto& name : c.buttons) {
      ASSERT_NE(Button(name), nullptr) << name;
      EXPECT_LT(Button(name)->GetScale().x, 0.01f) << name << " before its time";
    }
    Run(c.buttons_at);
    for (const auto& name : c.buttons) EXPECT_NEAR(Button(name)->GetScale().x, 1, 0.01f) << name;
  }
}

TEST_F(ResultsTest, BingosPayByRankAndTheCountersEndOnCellsPlusPayouts) {
  // With a coin base of 7, rank 0 pays five times the base and rank 2 pays 10. Chips ignore rank:
  // 3 for each bingo, so 6 for two.
  EXPECT_EQ(Game::BingoPayout({0, 2}, 7, 3), (std::pair<int64_t, int64_t>{35 + 10, 6}));
  EXPECT_EQ(Game::BingoPayout({1, 3, 9}, 7, 3), (std::pair<int64_t, int64_t>{21 + 7 + 7, 9}));
  EXPECT_EQ(Game::BingoPayout({}, 7, 3), (std::pair<int64_t, int64_t>{0, 0}));

  UserRoundData& round = Over({0, 1}, 0);  // meadow pays 20 coins and 6 chips a bingo
  // The round holds the full sum as soon as the popup is built: 20 coins times 5 for rank 0 and
  // times 3 for rank 1. The counters catch up later.
  EXPECT_EQ(round.earned_coin, 30 + 100 + 60);
  EXPECT_EQ(round.earned_chip, 2 + 12);
  Run(1);  // the cell earnings first
  EXPECT_EQ(Counter(game->result_coin), 30);
  EXPECT_EQ(Counter(game->result_exp), 40);
  Run(2);  // then the payouts
  EXPECT_EQ(Counter(game->result_coin), 190);
  EXPECT_EQ(Counter(game->result_chip), 14);
}

TEST_F(ResultsTest, SkipSettlesWithoutOpeningAndTheAnswerDrivesEveryCounterThenTheRoom) {
  Over({}, 2);
  Run(3);
  // The answer is queued before the press so that it is waiting when the request goes out.
  AnswerNext("/play/endRound", Settled(120, 5200, 3));
  Press("Skip Button");
  // One press locks the other button too, so no chest can be opened once settling has begun.
  EXPECT_FALSE(Button("Open Chest Button")->GetComponent<engine::Button>()->IsInteractable());
  Step();
  const auto report = Report();
  ASSERT_EQ(report.size(), 14u);
  EXPECT_EQ(report[FIELD_CHEST], "2");
  EXPECT_EQ(report[FIELD_OPENED], "0");
  // The count from before settlement is reported, although the answer already carries 5.
  EXPECT_EQ(report[FIELD_PLAY_COUNT], "4");
  EXPECT_EQ(report[4], "2");  // chips before coins
  EXPECT_EQ(report[5], "30");
  // The first step sent the report; this one takes in the answer.
  Step();
  EXPECT_TRUE(Statics::UserRoundData->claimed);
  EXPECT_EQ(game->_userData->key, 3);  // no key spent
  EXPECT_EQ(game->texts_chip.front()->Target(), 120);
  EXPECT_EQ(game->texts_coin.front()->Target(), 5200);
  Run(1.1f);
  EXPECT_EQ(game->currentView, game->themeView);
  EXPECT_EQ(Sent("/play/endRound"), 1u);
}

TEST_F(ResultsTest, TooFewKeysOpenTheKeysShopAndChangeNothing) {
  // Three chests against two keys: opening is all or nothing, so the two keys are not spent on two
  // chests.
  Over({}, 3, 2);
  Run(3);
  Press("Open Chest Button");
  ASSERT_TRUE(game->popupShop);
  EXPECT_EQ(Texts(*game->popupShop).at(0), "BUY KEYS");  // the keys tab, over the results
  EXPECT_EQ(game->_userData->key, 2);
  EXPECT_TRUE(Button("Skip Button")->GetComponent<engine::Button>()->IsInteractable());
  EXPECT_EQ(Sent("/play/endRound"), 0u);
}

TEST_F(ResultsTest, ChestsOpenOneByOneWithOneKeyEachAndAFullLastTierGivesNoPieces) {
  // meadow on its last tier with a full board: a pieces draw (832 and up) is drawn again.
  UserRoundData& round = Over({}, 3, 3);
  // Used in order: 900 and 100 for the first chest, 950, 300 and 50 for the second, 500 for the
  // third. An additional draw anywhere would shift all later results.
  testing::ScriptedRandom draws({900, 100, 950, 300, 50, 500});
  platform::ScopedRandom scoped(draws);
  auto& meadow = (*Statics::ThemeData)[1];
  meadow.tier = 1;
  meadow.puzzle = {1, 1, 1, 1};
  // The only tier listed is 1 and its board is 2 by 2, so the four ones above fill it.
  game->_puzzleData = {{1, protocol::PuzzleData{.tier = 1, .size = 2}}};
  Run(5);
  Press("Open Chest Button");
  EXPECT_EQ(game->_userData->key, 0);  // three keys at once
  // The keys are gone at the press, but each chest is counted only when its turn comes, the first
  // after about a second and the others two seconds apart.
  Run(1.1f);
  EXPECT_EQ(round.opened_chest, 1);
  EXPECT_EQ(round.earned_exp, 40 + 20);  // 900 drawn again: 100, experience
  Run(2);
  EXPECT_EQ(round.opened_chest, 2);
  EXPECT_EQ(round.earned_coin, 30 + 50);  // 950 again: 300, coins: 50 of 20 to 80
  Run(2);
  EXPECT_EQ(round.opened_chest, 3);
  EXPECT_EQ(round.earned_chip, 2 + 5);  // 500: chips
  EXPECT_EQ(round.earned_piece, 0);
  Run(2.1f);
  // Once the last chest is open nothing is left to skip, so Continue takes the place of the
  // earlier buttons.
  ASSERT_NE(Button("Continue Button"), nullptr);
  EXPECT_EQ(Button("Skip Button"), nullptr);
  // 96 chips plus the 7 earned make 103; 5000 coins plus 80 make 5080.
  AnswerNext("/play/endRound", Settled(103, 5080, 0));
  Press("Continue Button");
  Step();
  EXPECT_EQ(Report()[FIELD_OPENED], "3");
}

TEST_F(ResultsTest, RefusedSettlementChangesNothingAndReturnsToTheRoom) {
  // Two shapes of refusal, one with a message and one without, must end the same way.
  for (const char* answer : {R"({"result":0,"message":"No round to settle."})", R"({"result":-1})"}) {
    SCOPED_TRACE(answer);
    TearDown();
    SetUp();
    Over({}, 0);
    Run(1.5f);
    AnswerNext("/play/endRound", answer);
    Press("Continue Button");
    StepFrames(3);
    EXPECT_FALSE(Statics::UserRoundData->claimed);
    // Still the starting balance: the 2 chips the round earned are not credited without a
    // successful answer.
    EXPECT_EQ(game->texts_chip.front()->Target(), 96);
    Run(1.1f);
    EXPECT_EQ(game->currentView, game->themeView);
  }
}

TEST_F(ResultsTest, LostSettlementOffersTheSameReportAgainOrTheWayBack) {
  Over({0}, 0);
  Run(3.5f);
  _transport.Expect(std::string(testing::TEST_SERVER) + "/play/endRound",
                    platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "lost"));
  Press("Continue Button");
  StepFrames(3);
  const auto first = Report();
  auto confirms = FindAll("Confirm");
  ASSERT_EQ(confirms.size(), 1u);
  EXPECT_FALSE(AlertShown("Connection Error"));  // not the plain alert, which leads nowhere
  // RETRY: the identical report, and this time the answer.
  AnswerNext("/play/endRound", Settled(130, 5300, 3));
  confirms[0]->Find("Popup/OK Button")->GetComponent<engine::Button>()->Click();
  StepFrames(3);
  EXPECT_EQ(Sent("/play/endRound"), 2u);
  // The retry must match field for field, so nothing in the report may be worked out anew between
  // attempts.
  EXPECT_EQ(Report(), first);
  EXPECT_TRUE(Statics::UserRoundData->claimed);
  EXPECT_EQ(game->texts_chip.front()->Target(), 130);

  // BACK after another loss leaves for the room, unsettled.
  TearDown();
  SetUp();
  Over({}, 0);
  Run(1.5f);
  // A different kind of failure from the one above, leading to the same choice.
  _transport.Expect(std::string(testing::TEST_SERVER) + "/play/endRound",
                    platform::HttpResponse::Failure(platform::HttpOutcome::ProtocolError, "lost"));
  Press("Continue Button");
  StepFrames(3);
  confirms = FindAll("Confirm");
  ASSERT_EQ(confirms.size(), 1u);
  confirms[0]->Find("Popup/Cancel Button")->GetComponent<engine::Button>()->Click();
  StepFrames(30);
  EXPECT_EQ(game->currentView, game->themeView);
  EXPECT_FALSE(Statics::UserRoundData->claimed);
}

TEST_F(ResultsTest, CountersEndOnWhatTheServerCreditedWhenItPaidMore) {
  // A doubled payout: the server pays the bingo twice; the popup showed one payout.
  std::array<int32_t, 10> doubled{};
  doubled[static_cast<size_t>(Game::POWERUP::DOUBLE_PAYOUT)] = 1;
  Over({0}, 0, 3, doubled);
  Run(3.5f);
  // The popup can only show its own sum at first: 2 chips from the cells and 6 for the bingo.
  EXPECT_EQ(Counter(game->result_chip), 2 + 6);
  AnswerNext("/play/endRound", Settled(96 + 8 + 6, 5000 + 130 + 100, 3));
  Press("Continue Button");
  StepFrames(3);
  // The final figure is the gain over the starting balance: 110 chips less 96 is 14, and 5230
  // coins less 5000 is 230.
  EXPECT_EQ(Counter(game->result_chip), 14);
  EXPECT_EQ(Counter(game->result_coin), 230);
}

TEST_F(ResultsTest, DelayedCountsOfAPopupThatIsGoneDoNothing) {
  Over({0}, 1);
  // Destroyed before any time has run, so the delayed jobs set up by ShowResults are still pending
  // when their nodes vanish.
  game->gameView->Find("Results")->DestroyImmediate();
  Run(5);  // the counting jobs and the buttons' growth find nothing
  EXPECT_EQ(Results(), nullptr);
  // The reference reads as empty once its node is destroyed, which is what later code can test
  // before using it.
  EXPECT_FALSE(game->result_coin);
}

TEST(RewardImageQuantity, FirstPositiveAmountNamesTheIcon) {
  struct Case {
    protocol::RewardData reward;
    std::pair<std::string, int32_t> shown;
  };
  // The icon follows a fixed order, not the size of the amount: 2 chips win over 3 coins, and one
  // triple daub over two instant bingos. Negative amounts count as absent, leaving an empty name
  // and 0.
  const Case cases[] = {
      {{.dailycoin = 500}, {"icon_dailycoin", 500}},
      {{.coin = 3, .chip = 2}, {"icon_chip", 2}},
      {{.key = 3}, {"icon_key", 3}},
      {{.powerup_triple_daub = 1, .powerup_instant_bingo = 2}, {"powerup_triple_daub", 1}},
      {{.chip = -5}, {"", 0}},
      {{}, {"", 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Game::GetRewardImageQuantity(c.reward), c.shown);
}

}  // namespace
}  // namespace game
