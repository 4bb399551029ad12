// What a new level opens and how it is announced after a settlement; claiming a waiting card count
// in the room and its reward.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/particle_emitter.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/round/round_flow_fixture.h"
#include "game/round/statics.h"

namespace game {
namespace {

// Checks what a gained level opens, how it is announced, and how a waiting card count is claimed.
// This helper turns pairs of open level and card levels into theme records for the table test of
// FindLevelOpenings, which needs no running game. The other tests drive a real Game through the
// fixture: they prepare the server's next answer, press a button, let time pass and then inspect
// popups, texts and the current view. The waits have to outlast the delays of the popups they
// check.
std::vector<protocol::ThemeData> Themes(const std::vector<std::pair<int32_t, std::vector<int32_t>>>& themes) {
  std::vector<protocol::ThemeData> out;
  for (const auto& [open, cards] : themes) {
    protocol::ThemeData t;
    t.open_level = open;
    t.card_level = cards;
    out.push_back(t);
  }
  return out;
}

TEST(LevelOpenings, EveryLevelPassedCountsOnlyTheFirstThemeWithCardsAndOnlyLaterThemes) {
  using Cards = std::vector<int32_t>;
  // The cases below are filled in by position, so the order of these fields must match the order
  // of the values.
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, std::vector<int32_t>>> themes;
    int32_t current, old_level, level;
    // An expected 0, here and in unlocktheme, stands for nothing found.
    int32_t newtheme;
    int32_t unlocktheme;
    Cards cards;
  };
  // In the first case theme 2 has 20 in its second position, which gives 6 cards. Theme 5 lists 20
  // as well, but the search has already stopped. In the third case theme 1 opens at 3 but lies
  // before the current theme 2, and theme 3 opens later, at 7. In the last case the old and new
  // level are both 3, so the range is empty.
  const Case cases[] = {
      {"level 20: the first theme with a count opened at 20",
       {{1, {}}, {1, {}}, {1, {10, 20, 30, 40}}, {1, {}}, {1, {}}, {1, {20, 25, 30, 35}}},
       0,
       19,
       20,
       0,
       2,
       Cards{6}},
      {"three levels at once open what each level opened",
       {{1, {}}, {1, {2, 4, 7, 11}}, {3, {4, 6, 9, 13}}, {5, {}}},
       1,
       1,
       4,
       2,
       1,
       Cards{5, 6}},
      {"a theme before the current one is no new theme",
       {{1, {}}, {3, {}}, {1, {}}, {7, {}}},
       2,
       2,
       3,
       0,
       0,
       Cards{}},
      {"levels already reached open nothing again",
       {{1, {}}, {1, {2, 4, 7, 11}}, {3, {}}},
       0,
       3,
       3,
       0,
       0,
       Cards{}},
  };
  for (const auto& c : cases) {
    // Adds the case's description to a failure, since the checks below are shared by the whole
    // table.
    SCOPED_TRACE(c.what);
    const auto opens = Game::FindLevelOpenings(Themes(c.themes), c.current, c.old_level, c.level);
    EXPECT_EQ(opens.newtheme_index, c.newtheme);
    EXPECT_EQ(opens.unlocktheme_index, c.unlocktheme);
    EXPECT_EQ(opens.cards, c.cards);
  }
}

// Adds three helpers to the round fixture: one brings the game to the results popup, one presses a
// button by its path, and one looks for a text.
class LevelUpTest : public testing::RoundFlowFixture {
 protected:
  // meadow's round over at level 1 with nothing but its cards, the results popup built.
  void Over() {
    InRoom(1, 96);
    game->_card = 2;
    auto round = std::make_shared<UserRoundData>();
    round->used_chip = 4;
    round->earned_exp = 40;
    Statics::UserRoundData = round;
    Statics::RoundConfigData = protocol::RoundConfigData{.chest_cell = 1};
    // The views are switched by hand to the state after a round: the game view is shown and
    // current, so the popups open in it.
    game->gameView->SetActive(true);
    game->themeView->SetActive(false);
    game->currentView = game->gameView;
    game->ShowResults();
    // Gives the results popup time to build before a test presses its buttons.
    Run(1.5f);
  }
  // Expects exactly one popup of that name and searches below its "Popup" node. A failed ASSERT
  // leaves this helper but not the calling test, which then runs on.
  void Click(const std::string& popup, const std::string& button) {
    auto found = FindAll(popup);
    ASSERT_EQ(found.size(), 1u) << popup;
    engine::Node* node = found[0]->Find("Popup/" + button);
    ASSERT_NE(node, nullptr) << button;
    node->GetComponent<engine::Button>()->Click();
  }
  // Compares whole strings, so looking for "3" is not satisfied by a label that reads "34".
  bool HasText(const std::string& popup, const std::string& text) {
    for (auto* node : FindAll(popup))
      for (const auto& t : Texts(*node))
        if (t == text) return true;
    return false;
  }
};

TEST_F(LevelUpTest, SettlementGainingTwoLevelsAnnouncesTheRewardAndTheCardsOfBothThenTheRoom) {
  Over();
  // Prepared before the click, because that click is what sends the request. The answer lifts the
  // user from level 1 to 3, so levels 2 and 3 are both passed.
  AnswerNext("/play/endRound",
             R"({"result":1,"user_packet":{"user_id":7,"level":3,"exp":250,"exp_min":240,"exp_max":420,)"
             R"("chip":130,"coin":5700,"key":3},"reward_packet":{"reason":"levelup","chip":34,"coin":700}})");
  Click("Results", "Buttons/Continue Button");
  StepFrames(3);
  ASSERT_EQ(FindAll("LevelUp").size(), 1u);
  EXPECT_TRUE(HasText("LevelUp", "3"));
  EXPECT_TRUE(HasText("LevelUp", "34"));
  EXPECT_TRUE(HasText("LevelUp", "700"));
  EXPECT_TRUE(game->_rewardData.empty()) << "the record is shown once";
  // The stars wait 1.2 seconds, so none may exist after these few frames; the run of 1.3 seconds
  // below gets past that wait.
  EXPECT_TRUE(FindAll("StarRotationParticle").empty());
  Run(1.3f);  // the star burst over the level frame
  auto stars = FindAll("StarRotationParticle");
  ASSERT_EQ(stars.size(), 1u);
  ASSERT_NE(stars[0]->GetComponent<engine::ParticleEmitter>(), nullptr);
  EXPECT_TRUE(stars[0]->GetComponent<engine::ParticleEmitter>()->IsActive());
  EXPECT_TRUE(stars[0]->IsDescendantOf(*FindAll("LevelUp")[0]));
  // Together with the 1.3 seconds before, this makes 3 seconds, past the 2.5 after which the
  // collect button pops up.
  Run(1.7f);
  Click("LevelUp", "Collect Button");
  Run(0.5f);
  // meadow's 5 cards open at level 2, passed on the way to 3.
  ASSERT_EQ(FindAll("UnlockCard").size(), 1u);
  EXPECT_TRUE(HasText("UnlockCard", "MORE CARDS<i>!</i>"));
  auto cards = FindAll("UnlockCard")[0]->Find("Popup/Card");
  ASSERT_NE(cards, nullptr);
  EXPECT_EQ(cards->GetComponent<engine::Image>()->GetSprite()->name, "card_5");
  // The announcement still sits on the game view; the room comes back when the last popup is
  // closed.
  EXPECT_EQ(game->currentView, game->gameView);
  Click("UnlockCard", "Close");
  Run(1.5f);
  EXPECT_EQ(game->currentView, game->themeView);
}

TEST_F(LevelUpTest, CardUnlockRebuildsTheRoomAndShowsTheRewardOnIt) {
  InRoom(1, 96);
  game->_userData->level = 2;
  game->_userCardUnlockData[2] = {5};  // the room files them by index + 1
  // The room is thrown away and opened again so that it is built from the level and the waiting
  // count set above.
  game->themeView->DestroyImmediate();
  game->themeView.Reset();
  game->OpenTheme(1);
  // Looks the button up on each call, since an accepted claim replaces the whole room and its
  // nodes.
  auto tap = [&] {
    engine::Node* unlock = game->themeView->Find("Base/Card Table/Unlock Button");
    ASSERT_NE(unlock, nullptr);
    unlock->GetComponent<engine::Button>()->Click();
    StepFrames(3);
  };
  // Refused: nothing changes but the loading.
  AnswerNext("/user/unlockCard", R"({"result":0})");
  tap();
  // The refused button has to stay, as the next tap uses it again.
  EXPECT_NE(game->themeView->Find("Base/Card Table/Unlock Button"), nullptr);
  EXPECT_TRUE(FindAll("Unlock Card").empty());

  // The empty card list leaves no count waiting. The reward of 3 keys and the account's total of 6
  // differ on purpose in this check: the popup shows the first, the counters the second.
  AnswerNext("/user/unlockCard",
             R"({"result":1,"user_card_packet":[],"reward_packet":{"reason":"unlockcard","key":3},)"
             R"("user_packet":{"user_id":7,"level":2,"chip":96,"coin":5000,"key":6}})");
  // Keeps hold of the old room, so that the reference turning empty proves the room was replaced
  // and not just changed.
  engine::Ref<engine::Node> before = game->themeView;
  tap();
  ASSERT_TRUE(game->themeView);
  EXPECT_FALSE(before) << "the answer's card records rebuild the room";
  EXPECT_EQ(game->currentView, game->themeView);
  EXPECT_EQ(game->themeView->Find("Base/Card Table/Unlock Button"), nullptr);
  auto popups = FindAll("Unlock Card");
  ASSERT_EQ(popups.size(), 1u);
  // The popup must hang in the new room; under the old one it would have been destroyed with it.
  EXPECT_EQ(popups[0]->GetParent(), game->themeView.Get());
  EXPECT_TRUE(HasText("Unlock Card", "Now, you can play 5 Cards."));
  EXPECT_TRUE(HasText("Unlock Card", "+3"));
  EXPECT_EQ(popups[0]->Find("Popup/Reward")->GetComponent<engine::Image>()->GetSprite()->name, "icon_key");
  // COLLECT: the room's key count shows the account's.
  for (auto& keys : game->texts_key)
    if (keys) keys->SetText("0");
  Click("Unlock Card", "Collect Button");
  Run(0.5f);
  // Without this check an empty list would let the loop below pass without testing a counter.
  ASSERT_FALSE(game->texts_key.empty());
  for (auto& keys : game->texts_key) {
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->GetString(), "6");
  }
}

}  // namespace
}  // namespace game
