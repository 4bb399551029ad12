// The main lobby: its top bar, theme tiles and their locks, the pager and the bottom buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/text.h"
#include "game/core/game_test_fixture.h"
#include "game/ui/gage.h"
#include "game/ui/number.h"
#include "game/ui/paging.h"
#include "game/ui/timer.h"
#include "game/ui/top_bar.h"

namespace game {
namespace {

// Two special themes (one listed late), three normal ones opening at levels 1, 5 and 6, and one of a
// kind the lobby does not list.
constexpr const char* THEMES = R"([
  {"theme_id":1,"theme_name":"carnival","type":1,"open_level":1},
  {"theme_id":2,"theme_name":"meadow","type":0,"open_level":1,"tier":2,"puzzle_size":3,"collected_piece":"1|4|9"},
  {"theme_id":3,"theme_name":"harbor","type":0,"open_level":5,"tier":1,"puzzle_size":3},
  {"theme_id":4,"theme_name":"orchard","type":0,"open_level":6,"tier":1,"puzzle_size":3},
  {"theme_id":5,"theme_name":"lagoon","type":1,"open_level":9},
  {"theme_id":6,"theme_name":"odd","type":2,"open_level":1}])";

class LobbyTest : public testing::GameFixture {
 protected:
  // Logs in as a guest whose account is `user` (JSON members) and opens the lobby.
  Game& LogIn(const std::string& user, const std::string& extra = "", const std::string& auths = "GUEST") {
    return LogInAsGuest(
        R"({"result":1,"user_packet":{"user_id":5,)" + user + R"(},"theme_packet":)" + THEMES + extra + "}",
        auths);
  }
  // The pager's tiles, page 1 first, then the extra tile.
  std::vector<engine::Node*> Tiles() const {
    std::vector<engine::Node*> out;
    engine::Node* content = _game->themePaging->Content();
    for (size_t i = 0; i < content->ChildCount(); ++i)
      if (!content->GetChild(i).IsDestroying()) out.push_back(&content->GetChild(i));
    return out;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  void Press(engine::Node& node) { node.GetComponent<engine::Button>()->Click(); }
};

TEST_F(LobbyTest, TopBarShowsTheAccount) {
  Game& game = LogIn(R"("level":5,"chip":1234,"coin":56000,"exp":170,"exp_min":100,"exp_max":240,
      "powerup_chip_cell":2,"powerup_double_daub":3,"powerup_instant_bingo":1)");
  ASSERT_TRUE(game._topBar);
  engine::Node& bar = game._topBar->GetNode();
  EXPECT_EQ(bar.GetParent(), game.mainView.Get());
  auto texts = Texts(bar);
  EXPECT_TRUE(Has(texts, "1,234"));
  EXPECT_TRUE(Has(texts, "56,000"));
  EXPECT_TRUE(Has(texts, "6"));  // power-ups
  EXPECT_TRUE(Has(texts, "5"));  // level
  // The displays are registered, so later answers refresh them.
  ASSERT_FALSE(game.texts_chip.empty());
  EXPECT_EQ(game.texts_chip[0]->GetNode().GetComponent<engine::Text>()->GetText(), "1,234");
  ASSERT_EQ(game.texts_powerup_count.size(), 1u);
  ASSERT_EQ(game.gages_level.size(), 1u);
  StepFrames(90);
  EXPECT_NEAR(game.gages_level[0]->FillRate(), 70.0f / 140, 1e-3);  // (170 - 100) / (240 - 100)

  // A plus button opens the shop on its tab, over the view the bar is in.
  Press(*bar.Find("Coins/Shop Button"));
  EXPECT_EQ(ShopTitle(), "BUY COINS");
  EXPECT_EQ(game.popupShop->GetParent(), game.mainView.Get());
}

TEST_F(LobbyTest, TilesListSpecialsFirstLockThemesAboveTheLevelAndEndWithComingSoon) {
  Game& game = LogIn(R"("level":5)");
  auto tiles = Tiles();
  // carnival, lagoon (specials), meadow, harbor, orchard; the odd kind is left out; then the extra tile.
  ASSERT_EQ(tiles.size(), 6u);
  EXPECT_EQ(Texts(*tiles[5]), (std::vector<std::string>{"COMMING\nSOON<i>!</i>"}));
  EXPECT_FLOAT_EQ(tiles[5]->GetLocalPosition().x, tiles[0]->GetLocalPosition().x - 380);
  for (size_t i = 0; i + 1 < 5; ++i)
    EXPECT_FLOAT_EQ(tiles[i + 1]->GetLocalPosition().x - tiles[i]->GetLocalPosition().x, 380);

  EXPECT_TRUE(Texts(*tiles[1]).empty());  // a special theme above the level is never locked
  EXPECT_EQ(Texts(*tiles[2]), (std::vector<std::string>{"3 / 9", "2"}));  // pieces and tier
  EXPECT_EQ(Texts(*tiles[3]), (std::vector<std::string>{"0 / 9", "1"}));  // open_level 5 at level 5
  EXPECT_EQ(Texts(*tiles[4]), (std::vector<std::string>{"LEVEL 6"}));
  EXPECT_EQ(game.gages_puzzle.size(), 2u);
  EXPECT_NEAR(game.gages_puzzle[1]->FillRate(), 3.0f / 9, 1e-4);

  // A tile opens its own theme's room of its kind; a locked one does nothing.
  struct Case {
    size_t tile;
    int32_t theme;
    bool special;
  };
  for (const Case c : {Case{0, 0, true}, Case{1, 4, true}, Case{2, 1, false}, Case{3, 2, false}}) {
    SCOPED_TRACE(c.tile);
    game.GoBackToMain(-1);
    Press(*tiles[c.tile]);
    EXPECT_EQ(game.currentView, game.themeView);
    EXPECT_EQ(game._theme, c.theme);
    EXPECT_EQ(FindAll("Play Button").size() == 1, c.special);  // the special room has PLAY
  }
  game.GoBackToMain(-1);
  Press(*tiles[4]);
  EXPECT_EQ(game.currentView, game.mainView);
}

TEST_F(LobbyTest, ArrowsPageThroughTheTilesAndVanishAtTheEnds) {
  Game& game = LogIn(R"("level":5)");
  Paging& paging = *game.themePaging;
  engine::Button& prev = *paging.prevButton;
  engine::Button& next = *paging.nextButton;
  EXPECT_EQ(paging.CurrentPage(), 1);  // the stored theme, 0
  EXPECT_FALSE(prev.IsInteractable());
  EXPECT_EQ(prev.Colors().disabled.a, 0);
  for (int i = 0; i < 4; ++i) {
    next.Click();
    StepFrames(60);
  }
  EXPECT_EQ(paging.CurrentPage(), 5);
  EXPECT_FALSE(next.IsInteractable());
  next.Click();
  StepFrames(60);
  EXPECT_EQ(paging.CurrentPage(), 5);
  prev.Click();
  StepFrames(60);
  EXPECT_EQ(paging.CurrentPage(), 4);

  // Back from a room, the lobby shows that room's page.
  game.GoBackToMain(2);
  StepFrames(60);
  EXPECT_EQ(paging.CurrentPage(), 3);
}

TEST_F(LobbyTest, LocksFollowTheLevelWhenAnAnswerRaisesIt) {
  Game& game = LogIn(R"("level":5)");
  ASSERT_EQ(Texts(*Tiles()[4]), (std::vector<std::string>{"LEVEL 6"}));
  game.themePaging->Adjust(4);
  // A settlement that gains several levels at once opens every theme up to the new level.
  Request("/play/endRound", R"({"result":1,"user_packet":{"user_id":5,"level":7}})");
  auto tiles = Tiles();
  ASSERT_EQ(tiles.size(), 6u);
  EXPECT_EQ(Texts(*tiles[4]), (std::vector<std::string>{"0 / 9", "1"}));
  EXPECT_EQ(game.themePaging->CurrentPage(), 4);  // the page shown stays
  Press(*tiles[4]);
  EXPECT_EQ(game._theme, 3);
  EXPECT_EQ(game.currentView, game.themeView);
}

TEST_F(LobbyTest, BottomRowFollowsTheAccount) {
  struct Case {
    const char* what;
    std::string user;
    std::string auths;
    int32_t quest_news;
    bool inbox;
    std::string inbox_count;  // empty: no badge
  };
  const Case cases[] = {
      {"guest, no social sign-in", R"("level":1)", "GUEST", 0, false, ""},
      {"social sign-in offered", R"("level":1)", "FB:GUEST", 3, true, ""},
      {"linked with two gifts", R"("level":1,"facebook_id":"1001")", "GUEST", 0, true, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    LogIn(c.user,
          R"(,"quest_packet":{"news":)" + std::to_string(c.quest_news) +
              R"(},"inbox_packet":[{"gift_id":1},{"gift_id":2}])",
          c.auths);
    engine::Node& base = *_game->mainView->Find("Main Base");
    EXPECT_EQ(base.Find("Inbox Button") != nullptr, c.inbox);
    engine::Node* badge = base.Find("Inbox Button/Inbox Badge");
    EXPECT_EQ(badge ? Texts(*badge).at(0) : "", c.inbox_count);
    engine::Node& quest = *base.Find("Quest Button/Quest Badge");
    EXPECT_EQ(quest.IsActiveSelf(), c.quest_news > 0);
    EXPECT_EQ(Texts(quest), (std::vector<std::string>{std::to_string(c.quest_news)}));
    EXPECT_FALSE(base.Find("Event Button")->IsActiveSelf());
    if (!badge) continue;
    // A later inbox list refreshes the badge.
    Request("/user/openGift", R"({"result":1,"inbox_packet":[{"gift_id":3}]})");
    EXPECT_EQ(Texts(*badge), (std::vector<std::string>{"1"}));
  }
}

TEST_F(LobbyTest, DailyBonusCountsDownToCollect) {
  // Due in 10 s: the countdown shows the time left, then COLLECT once it has run out.
  Game& game = LogIn(R"("level":1,"dailybonus_date":"2026-12-22 20:00:10")");
  engine::Node& bonus = *game.bonusButton;
  const std::string shown = bonus.Find("Timer")->GetComponent<engine::Text>()->GetText().value_or("");
  EXPECT_EQ(shown.substr(0, 7), "00:00:0") << shown;  // 10 s less the frames the login took
  EXPECT_EQ(shown.size(), 8u);
  EXPECT_FALSE(game.isDailyBonus);
  for (int i = 0; i < 12; ++i) {
    _clock.Advance(std::chrono::seconds(1));
    Step();
  }
  EXPECT_EQ(bonus.Find("Timer")->GetComponent<engine::Text>()->GetText(), "COLLECT");
  EXPECT_TRUE(game.isDailyBonus);
}

}  // namespace
}  // namespace game
