// The daily bonus popup and its collection, and the quest list with its claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/text.h"
#include "game/core/game_test_fixture.h"
#include "game/core/security_player_prefs.h"
#include "game/ui/gage.h"
#include "game/ui/labeled_image.h"
#include "game/ui/number.h"
#include "game/ui/timer.h"

namespace game {
namespace {

// Test time is 2026-12-22 20:00:00 UTC; the bonus was due an hour ago.
constexpr const char* USER_DUE =
    R"("user_id":5,"level":3,"chip":100,"dailybonus_date":"2026-12-22 19:00:00")";
// A fragment without outer braces, which LogIn and OpenQuests join into a whole login answer.
constexpr const char* THEMES =
    R"("theme_packet":[{"theme_id":1,"theme_name":"meadow","type":0,"open_level":1}])";

class DailyTest : public testing::GameFixture {
 protected:
  // The two video switches are static and outlive a test, so each test starts again from a video
  // that is available and watched to its end.
  void SetUp() override {
    GameFixture::SetUp();
    RewardedAdsScript::standInFill = true;
    RewardedAdsScript::standInCompleted = true;
    _sentBefore = _transport.SentRequests().size();  // the transport outlives a test's SetUp
  }
  // Index of the first request that belongs to the running test; SentTo starts there.
  size_t _sentBefore = 0;
  // Extra text lands just before the closing brace of the answer, so it must begin with a comma.
  Game& LogIn(const std::string& extra = "") {
    return LogInAsGuest(std::string(R"({"result":1,"user_packet":{)") + USER_DUE + "}," + THEMES + extra +
                        "}");
  }
  // A failed assertion here leaves this helper and not the calling test, which goes on with its
  // next line.
  void Press(engine::Node& node) {
    ASSERT_NE(node.GetComponent<engine::Button>(), nullptr) << node.GetName();
    node.GetComponent<engine::Button>()->Click();
  }
  // Gives null when there is no such node and also when there are several, so a non-null result
  // proves exactly one. Nodes already being destroyed do not count.
  engine::Node* Only(const std::string& name) {
    auto all = FindAll(name);
    std::erase_if(all, [](engine::Node* n) { return n->IsDestroying(); });
    return all.size() == 1 ? all[0] : nullptr;
  }
  size_t Count(const std::string& name) {
    auto all = FindAll(name);
    return static_cast<size_t>(
        std::count_if(all.begin(), all.end(), [](engine::Node* n) { return !n->IsDestroying(); }));
  }
  // Matches the path anywhere in the address and keeps the order of sending, so index 0 is the
  // test's first request to that path.
  std::vector<std::string> SentTo(const std::string& path) {
    std::vector<std::string> urls;
    const auto& all = _transport.SentRequests();
    for (size_t i = _sentBefore; i < all.size(); ++i)
      if (const auto& sent = all[i]; sent.url.find(path) != std::string::npos) urls.push_back(sent.url);
    return urls;
  }
  // Compares whole texts: "12" is not found in a label that reads "112".
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The lobby with the bonus popup scaled in.
  Game& LobbyWithBonus() {
    Game& game = LogIn();
    // Long enough for the delayed popup: the popup test finds none after 30 frames and one after
    // 70.
    StepFrames(70);
    EXPECT_NE(Only("Daily Bonus"), nullptr);
    return game;
  }
};

TEST(DailyBonusAmountsTest, BaseByLevelAndPuzzleChips) {
  struct Case {
    int32_t level;
    std::vector<protocol::PuzzleRewardData> rewards;
    DailyBonusAmounts want;
  };
  auto reward = [](const char* type, int32_t quantity) {
    return protocol::PuzzleRewardData{.reward_type = std::string(type), .reward_quantity = quantity};
  };
  // Levels 9 and 10 lie on either side of a step: 12 turns into 16, and the video figure into 16 +
  // 3 = 19. In the last case the two chip rewards add up to 8 while the coin reward is left out,
  // so the total is 28 and the video figure 33.
  const Case cases[] = {
      {1, {}, {12, 0, 12, 14}},
      {9, {}, {12, 0, 12, 14}},
      {10, {}, {16, 0, 16, 19}},
      {25, {reward("dailychip", 5), reward("coin", 5000), reward("dailychip", 3)}, {20, 8, 28, 33}},
  };
  for (const auto& c : cases) {
    auto got = DailyBonusAmounts::Of(c.level, c.rewards);
    EXPECT_EQ(got.base, c.want.base) << c.level;
    EXPECT_EQ(got.bonus, c.want.bonus) << c.level;
    EXPECT_EQ(got.total, c.want.total) << c.level;
    EXPECT_EQ(got.video, c.want.video) << c.level;
  }
}

// Follows one collection from the login to the last flying chip, with frame counts chosen around
// the popup's delay and the chips' flight.
TEST_F(DailyTest, PopupScalesInASecondAfterTheLobbyAndCollectCreditsTheServersAmount) {
  Game& game = LogIn();
  StepFrames(30);
  EXPECT_EQ(Count("Daily Bonus"), 0u);  // not yet
  StepFrames(40);
  engine::Node* popup = Only("Daily Bonus");
  ASSERT_NE(popup, nullptr);
  auto texts = Texts(*popup);
  EXPECT_TRUE(Has(texts, "DAILY BONUS"));
  EXPECT_TRUE(Has(texts, "12"));  // base and total at level 3
  EXPECT_TRUE(Has(texts, "14"));  // with the video
  // Cleared before the press, so that what is recorded afterwards stems from the collection.
  StandInCalls().clear();

  // The server books 12 chips and sets the next bonus 23 h from its own clock, a little before ours.
  AnswerNext(
      "/user/collectDailyBonus",
      R"({"result":1,"user_packet":{"user_id":5,"level":3,"chip":112,"dailybonus_date":"2026-12-23 18:59:30"}})");
  Press(*Only("Collect Button"));
  StepFrames(3);
  ASSERT_EQ(SentTo("/user/collectDailyBonus").size(), 1u);
  // The user and the video flag; 0 because the plain button was pressed.
  EXPECT_EQ(InfoFields(SentTo("/user/collectDailyBonus")[0]), (std::vector<std::string>{"5", "0"}));
  StepFrames(2);
  EXPECT_EQ(Count("Daily Bonus"), 0u);
  EXPECT_FALSE(game.isDailyBonus);
  // The fixed number of flying chips, not the 12 that were credited.
  EXPECT_EQ(Count("Flying Chip"), 5u);
  // The server's 18:59:30 is kept as it came; 23 hours counted from the test's own clock would
  // give a time after 19:00:00.
  EXPECT_EQ(FormatDateTime(game.dailyBonus_time), "2026-12-23T18:59:30.0000000Z");
  EXPECT_EQ(SecurityPlayerPrefs::GetString(prefs_keys::HOURLY, ""), "2026-12-23T18:59:30.0000000Z");
  // The reminder fires at the server's time (82,770 s from now), the countdown runs to it.
  ASSERT_TRUE(Scheduled(1));
  // The delay is cut to whole seconds, so the reminder may be early by less than a second but
  // never late.
  EXPECT_LE(game.dailyBonus_time - Scheduled(1)->fire, std::chrono::seconds(1));  // whole seconds to it
  EXPECT_GE(game.dailyBonus_time - Scheduled(1)->fire, std::chrono::seconds(0));
  EXPECT_EQ(game.bonusButton->GetComponent<Timer>()->Target(), game.dailyBonus_time);
  // The user data already holds 112, but the first counter takes it after a delay of 1.2 seconds.
  EXPECT_EQ(game.texts_chip[0]->Target(), 100);  // the chips land first
  StepFrames(80);
  EXPECT_EQ(game.texts_chip[0]->Target(), 112);
  // The last of the five chips is destroyed 2.8 seconds after the collection, which both waits
  // together cover.
  StepFrames(100);
  EXPECT_EQ(Count("Flying Chip"), 0u);
  // During the countdown the lobby button opens nothing.
  Press(*game.bonusButton);
  // As long a wait as the first opening needed, so a popup that was merely delayed would be caught
  // too.
  StepFrames(70);
  EXPECT_EQ(Count("Daily Bonus"), 0u);
}

// A result of 0 must leave by the early return of ResetDailyBonus: popup, due time, counter and
// reminder stay as they were, and the server's message appears as an alert.
TEST_F(DailyTest, RefusedCollectionChangesNothing) {
  Game& game = LobbyWithBonus();
  // Kept from before the press, because the refusal must not move the due time.
  const auto due = game.dailyBonus_time;
  StandInCalls().clear();
  AnswerNext("/user/collectDailyBonus", R"({"result":0,"message":"The daily bonus is not due yet."})");
  Press(*Only("Collect Button"));
  StepFrames(5);
  EXPECT_NE(Only("Daily Bonus"), nullptr);
  EXPECT_TRUE(game.isDailyBonus);
  EXPECT_EQ(Count("Flying Chip"), 0u);
  EXPECT_EQ(game.dailyBonus_time, due);
  EXPECT_FALSE(Scheduled(1));
  EXPECT_EQ(game.texts_chip[0]->Target(), 100);
  EXPECT_TRUE(AlertShown("DAILY BONUS"));
}

// Covers the three ways out of the video button: an earned video sends one request, an aborted one
// sends none and raises no alert, and a missing one brings up "Not Ready".
TEST_F(DailyTest, VideoButtonCollectsOnlyAfterACompletedVideo) {
  struct Case {
    const char* what;
    bool fill, completed;
    size_t sent;
    bool not_ready;
  };
  const Case cases[] = {
      {"completed", true, true, 1, false},
      {"aborted", true, false, 0, false},
      {"no video", false, true, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh fixture within the one test. SetUp also moves the request index on,
    // so SentTo does not count the requests of the case before.
    TearDown();
    SetUp();
    // Must come after SetUp, which sets both switches to true, and before the lobby, because the
    // popup loads its video while it is being built.
    RewardedAdsScript::standInFill = c.fill;
    RewardedAdsScript::standInCompleted = c.completed;
    LobbyWithBonus();
    AnswerNext("/user/collectDailyBonus", R"({"result":1,"user_packet":{"user_id":5,"chip":114}})");
    Press(*Only("Rewarded Ad Button"));
    StepFrames(5);
    auto sent = SentTo("/user/collectDailyBonus");
    // Stops the test on a wrong count, so the access to the first request below cannot run past
    // the end.
    ASSERT_EQ(sent.size(), c.sent);
    if (c.sent) {
      // The second field is 1 here, which tells the server that the video was watched.
      EXPECT_EQ(InfoFields(sent[0]), (std::vector<std::string>{"5", "1"}));
    }
    EXPECT_EQ(AlertShown("Not Ready"), c.not_ready);
    // The popup goes away only with an accepted collection; in the other two cases it is still
    // there for another try.
    EXPECT_EQ(Count("Daily Bonus"), c.sent ? 0u : 1u);
  }
}

// Both answers carry 103 chips in the user packet, so the refused case shows that the counter
// follows the result and not just the packet.
TEST_F(DailyTest, FreeChipsCreditedOnlyOnSuccess) {
  for (int32_t result : {1, 0}) {
    SCOPED_TRACE(result);
    TearDown();
    SetUp();
    Game& game = LogIn();
    StepFrames(2);
    AnswerNext("/user/collectFreeChip",
               R"({"result":)" + std::to_string(result) + R"(,"user_packet":{"user_id":5,"chip":103}})");
    game.CollectFreeChip(Game::FREECHIP_REWARD);
    StepFrames(3);
    ASSERT_EQ(SentTo("/user/collectFreeChip").size(), 1u);
    EXPECT_EQ(InfoFields(SentTo("/user/collectFreeChip")[0]), (std::vector<std::string>{"5", "3"}));
    // Here one chip flies for each chip credited, unlike the fixed five of the daily bonus.
    EXPECT_EQ(Count("Flying Chip"), result > 0 ? 3u : 0u);
    // Three frames are enough because the free chips set the counter without a delay.
    EXPECT_EQ(game.texts_chip[0]->Target(), result > 0 ? 103 : 100);
  }
}

// Quests: in progress 3/5, done and waiting, claimed, not daily, a step of 0, an unknown kind.
constexpr const char* QUESTS =
    R"("quest_packet":{"news":1,"daily_reset_date":"2026-12-23 00:00:00","user_quest":[
  {"id":1,"term":1,"type":"PLAY","title":"Play","description":"Play 5 rounds","reward_type":"chip","reward_quantity":10,"progress":3,"step":5},
  {"id":2,"term":1,"type":"BINGO","title":"Bingo","description":"Call 5 bingos","reward_type":"coin","reward_quantity":2000,"progress":5,"step":5,"completed":1},
  {"id":3,"term":1,"type":"CARD","title":"Cards","description":"Play 12 cards","reward_type":"key","reward_quantity":2,"progress":12,"step":12,"completed":1,"received":1},
  {"id":4,"term":2,"type":"CHEST","title":"Weekly","description":"x","reward_type":"chip","reward_quantity":1,"progress":1,"step":1,"completed":1},
  {"id":5,"term":1,"type":"NOSUCHKIND","title":"Odd","description":"y","reward_type":"powerup_double_daub","reward_quantity":1,"progress":0,"step":0}]})";

// Builds on DailyTest for its helpers and video switches; the quest tests start from a popup that
// is already open.
class QuestTest : public DailyTest {
 protected:
  // The lobby (its bonus collected long ago) with the quest popup open.
  Game& OpenQuests() {
    // The bonus is due 23 hours after the test's time, so its popup does not open over the quest
    // list.
    Game& game =
        LogInAsGuest(std::string(R"({"result":1,"user_packet":{"user_id":5,"chip":100,"coin":500,"key":3,)") +
                     R"("dailybonus_date":"2026-12-23 19:00:00"},)" + THEMES + "}");
    StepFrames(2);
    // The answer is set up before the press, because pressing the button is what asks for the
    // quests.
    AnswerNext("/user/getQuest", std::string("{\"result\":1,") + QUESTS + "}");
    Press(*Only("Quest Button"));
    StepFrames(3);
    EXPECT_NE(Only("Quest"), nullptr);
    return game;
  }
};

TEST_F(QuestTest, BadgeAndRowsShowEachState) {
  Game& game = OpenQuests();
  EXPECT_TRUE(game.questNews->GetNode().IsActiveSelf());
  engine::Node* popup = Only("Quest");
  auto texts = Texts(*popup);
  EXPECT_TRUE(Has(texts, "DAILY QUEST"));
  EXPECT_TRUE(Has(texts, "Resets In"));
  // Midnight is four hours away and a few frames have passed, so the last digit is left open:
  // anything from 03:59:50 to 03:59:59 will do.
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.rfind("03:59:5", 0) == 0; }));  // to 00:00 UTC
  // Quest 4 has term 2, so neither its title nor its row may appear in the daily list.
  EXPECT_FALSE(Has(texts, "Weekly"));
  engine::Node* panel = popup->Find("Popup/Quest List/Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Count("Item#4"), 0u);
  engine::Node* progress = panel->Find("Item#1");
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(Has(Texts(*progress), "3/5"));
  // Progress 3 of 5 fills the bar to 0.6.
  EXPECT_NEAR(progress->Find("Gage/Bar")->GetComponent<Gage>()->FillRate(), 0.6f, 1e-4);
  EXPECT_FLOAT_EQ(panel->Find("Item#5/Gage/Bar")->GetComponent<Gage>()->FillRate(), 1.0f);  // step 0: full
  // Completed but not yet received, so the row offers the claim and carries a dot. Quest 3 is
  // received as well and shows "Claimed" in place of the button.
  EXPECT_NE(panel->Find("Item#2/Claim Button"), nullptr);
  EXPECT_NE(panel->Find("Item#2/Dot"), nullptr);
  EXPECT_NE(panel->Find("Item#3/Claimed"), nullptr);
  EXPECT_EQ(panel->Find("Item#3/Claim Button"), nullptr);
  StepFrames(2);
}

// Claims the same quest twice, first refused and then accepted with the doubled reward, to show
// that a refusal leaves the row claimable and the older reward record alone.
TEST_F(QuestTest, ClaimShowsOnlyThisAnswersRewardAndRefreshesEveryCounter) {
  Game& game = OpenQuests();
  // A key counter made by the test itself and added to the game's list, so that the refresh after
  // the claim can be watched. It hangs under no popup, hence the Destroy at the end.
  engine::Node* keys =
      &Game::CreateLabel("Keys", Game::NUMBER_FONT, "3", 20, engine::Color::White(), {50, 20}, 4, 1);
  game.texts_key.emplace_back(keys->GetComponent<engine::Text>());
  // A record an earlier answer left behind must not be shown for a refused claim.
  game._rewardData.push_back(protocol::RewardData{.reason = std::string("completequest"), .chip = 99});

  Press(*Only("Quest")->Find("Popup/Quest List/Panel/Item#2/Claim Button"));
  StepFrames(2);
  ASSERT_NE(Only("Claim Quest Reward"), nullptr);
  AnswerNext("/user/claimQuestReward", R"({"result":0,"message":"This quest was already claimed."})");
  Press(*Only("Claim Quest Reward")->Find("Popup/Claim Button"));
  StepFrames(3);
  EXPECT_EQ(Count("Claim Quest Reward"), 0u);
  EXPECT_EQ(Count("Quest Reward"), 0u);
  // The older record is still there: the refused claim neither showed nor removed it.
  EXPECT_EQ(game._rewardData.size(), 1u);

  // The row must still have its claim button after the refusal, or this press would have nothing
  // to hit.
  Press(*Only("Quest")->Find("Popup/Quest List/Panel/Item#2/Claim Button"));
  StepFrames(2);
  AnswerNext("/user/claimQuestReward",
             R"({"result":1,"reward_packet":{"reason":"completequest","coin":4000},
                 "user_packet":{"user_id":5,"chip":100,"coin":4500,"key":5,"powerup_double_daub":2},
                 "quest_packet":{"news":0,"user_quest":[
                   {"id":2,"term":1,"type":"BINGO","title":"Bingo","reward_type":"coin","reward_quantity":2000,"progress":5,"step":5,"completed":1,"received":1}]}})");
  // This button plays the video first; the switches from SetUp let it run to its end, so the claim
  // is sent.
  Press(*Only("Claim Quest Reward")->Find("Popup/Double Claim Button"));
  StepFrames(3);
  auto sent = SentTo("/user/claimQuestReward");
  ASSERT_EQ(sent.size(), 2u);
  // User, quest and a last field that tells the buttons apart: 1 for the plain claim, 2 for the
  // doubled one.
  EXPECT_EQ(InfoFields(sent[0]), (std::vector<std::string>{"5", "2", "1"}));
  EXPECT_EQ(InfoFields(sent[1]), (std::vector<std::string>{"5", "2", "2"}));
  engine::Node* reward = Only("Quest Reward");
  ASSERT_NE(reward, nullptr);
  // The 4000 comes from the reward packet of this answer, twice the quest's 2000; the older record
  // would have shown 99 chips.
  EXPECT_TRUE(Has(Texts(*reward), "+4000"));
  EXPECT_EQ(game._rewardData.size(), 1u);  // the old record stays, this one was shown and removed
  EXPECT_EQ(keys->GetComponent<engine::Text>()->GetText(), "5");
  EXPECT_EQ(game.texts_coin[0]->Target(), 4500);
  EXPECT_EQ(game.texts_powerup_count[0]->Target(), 2);
  // The accepted answer carries news 0, which puts out the badge.
  EXPECT_FALSE(game.questNews->GetNode().IsActiveSelf());
  // Looked up again after the answer, since the list now has other rows.
  engine::Node* panel = Only("Quest")->Find("Popup/Quest List/Panel");
  StepFrames(1);
  // Rows are numbered by place in the server's list and not by quest id: quest 2 is now the sole
  // entry and so becomes Item#1. Earlier the skipped weekly quest still used up number 4.
  EXPECT_NE(panel->Find("Item#1/Claimed"), nullptr);
  keys->Destroy();
}

// Two cases in one: a video broken off sends no claim and leaves the claim popup open, and an
// empty quest list brings up an alert.
TEST_F(QuestTest, AbortedVideoClaimsNothingAndNoListShowsTheAlert) {
  // Affects this test alone, because SetUp sets the switch back for the next one.
  RewardedAdsScript::standInCompleted = false;
  OpenQuests();
  Press(*Only("Quest")->Find("Popup/Quest List/Panel/Item#2/Claim Button"));
  StepFrames(2);
  Press(*Only("Claim Quest Reward")->Find("Popup/Double Claim Button"));
  StepFrames(3);
  EXPECT_TRUE(SentTo("/user/claimQuestReward").empty());
  EXPECT_NE(Only("Claim Quest Reward"), nullptr);

  AnswerNext("/user/getQuest", R"({"result":1,"quest_packet":{"news":0,"user_quest":[]}})");
  // Calls the check directly instead of pressing the lobby button, with the quest popup from
  // before still open.
  _game->CheckQuest(_game->mainView);
  StepFrames(3);
  EXPECT_TRUE(AlertShown("No Quest"));
}

}  // namespace
}  // namespace game
