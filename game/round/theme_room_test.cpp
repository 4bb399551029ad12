// The theme rooms: card counts and their locks, the unlock buttons, the power-up shortage popup,
// the special room's choice, and rooms that survive a card-unlock answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "game/core/game_test_fixture.h"
#include "game/core/security_player_prefs.h"
#include "game/ui/paging.h"
#include "game/ui/top_bar.h"
#include "platform/device/device_utilities.h"
#include "protocol/requests.h"

namespace game {
namespace {

constexpr const char* THEMES = R"([
  {"theme_id":1,"theme_name":"carnival","type":1,"open_level":1},
  {"theme_id":2,"theme_name":"meadow","type":0,"open_level":1,"cost":3,"unlock_level":"5,12,12,20",
   "tier":1,"puzzle_size":3,"collected_piece":"2|3"},
  {"theme_id":3,"theme_name":"harbor","type":0,"open_level":1,"cost":2,"unlock_level":"5,12,8,20"},
  {"theme_id":4,"theme_name":"lagoon","type":1,"open_level":1}])";

class ThemeRoomTest : public testing::GameFixture {
 protected:
  // The lobby of a guest of `level` holding `powerups` power-ups; `extra` adds answer members.
  Game& LogIn(int32_t level, int32_t powerups, const std::string& extra = "") {
    return LogInAsGuest(R"({"result":1,"user_packet":{"user_id":5,"chip":500,"key":3,"level":)" +
                        std::to_string(level) + R"(,"powerup_single_daub":)" + std::to_string(powerups) +
                        R"(},"theme_packet":)" + THEMES + extra + "}");
  }
  engine::Node& Table() { return *_game->themeView->Find("Base/Card Table"); }
  // The texts of every count's element in the grid, by kind ("Card Button", "Icon Cards", ...).
  std::vector<std::vector<std::string>> Counts(const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    engine::Node& table = Table();
    for (size_t i = 0; i < table.ChildCount(); ++i)
      if (table.GetChild(i).GetName() == kind && table.GetChild(i).IsActiveSelf())
        out.push_back(Texts(table.GetChild(i)));
    return out;
  }
  // The card counts of the start requests sent so far, oldest first.
  std::vector<std::string> StartsSent() const {
    std::vector<std::string> cards;
    for (const auto& request : _transport.SentRequests())
      if (request.url.find("/play/startRound?") != std::string::npos)
        cards.push_back(InfoFields(request.url).at(protocol::requests::start_round::CARD));
    return cards;
  }
  void Press(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    node->GetComponent<engine::Button>()->Click();
  }
  std::string TextAt(const std::string& path) { return Texts(*_game->themeView->Find(path)).at(0); }
};

TEST_F(ThemeRoomTest, CountsLockFromTheFirstLevelNotReached) {
  struct Case {
    int32_t theme;
    std::vector<std::vector<std::string>> playable;
    std::vector<std::vector<std::string>> locked;
  };
  auto lock = [](const char* level) {
    return std::vector<std::string>{std::string("Unlock at\nLv. <size=32>") + level + "</size>"};
  };
  const Case cases[] = {
      {1,
       {{"1", "3"}, {"2", "6"}, {"3", "9"}, {"4", "12"}, {"5", "15"}},  // count, then n x cost
       {lock("12"), lock("12"), lock("20")}},
      // 7 opens at level 8, but 6 (level 12) is not reached: 7 stays locked with its own level.
      {2, {{"1", "2"}, {"2", "4"}, {"3", "6"}, {"4", "8"}, {"5", "10"}}, {lock("12"), lock("8"), lock("20")}},
  };
  Game& game = LogIn(10, 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theme);
    game.OpenTheme(c.theme);
    EXPECT_EQ(game.currentView, game.themeView);
    EXPECT_EQ(Counts("Card Button"), c.playable);
    EXPECT_EQ(Counts("Icon Cards"), c.locked);
  }
  // The side panels: power-ups, keys, the puzzle's tier and pieces.
  EXPECT_EQ(Texts(*game.themeView->Find("Base/Items")), (std::vector<std::string>{"POWER-UPS", "8"}));
  EXPECT_EQ(Texts(*game.themeView->Find("Base/Keys")), (std::vector<std::string>{"KEY", "3"}));
  game.OpenTheme(1);
  EXPECT_EQ(Texts(*game.themeView->Find("Base/Puzzles")),
            (std::vector<std::string>{"PUZZLES", "1", "2", "/9", "0"}));
}

TEST_F(ThemeRoomTest, FewPowerupsWarnBeforeTheRound) {
  struct Case {
    int32_t powerups;
    const char* answer;  // the shortage popup's button pressed, if it shows
    int32_t card;        // the count the round starts with (0: none)
    const char* shop;    // the shop tab opened instead
  };
  const Case cases[] = {
      {4, nullptr, 3, nullptr},
      {3, "Continue Button", 3, nullptr},
      {0, "Buy Button", 0, "BUY POWERUPS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.powerups);
    TearDown();
    SetUp();
    Game& game = LogIn(10, c.powerups);
    game.OpenTheme(1);
    game._card = 0;
    const size_t before = StartsSent().size();  // the transport outlives each case
    engine::Node* three = nullptr;
    for (engine::Node* card : FindAll("Card Button"))
      if (Texts(*card).at(0) == "3") three = card;
    Press(three);
    auto popups = FindAll("PowerupShortage");
    ASSERT_EQ(popups.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(popups[0]->GetParent(), game.themeView.Get());
      EXPECT_EQ(game._card, 0);  // nothing starts before the answer
      Press(popups[0]->Find(std::string("Popup/") + c.answer));
    }
    EXPECT_EQ(StartsSent().size() - before, c.card ? 1u : 0u);
    if (c.card) {
      EXPECT_EQ(StartsSent().back(), "3");
    }
    EXPECT_EQ(game._card, c.card);
    EXPECT_EQ(ShopTitle(), c.shop ? c.shop : "");
  }
}

TEST_F(ThemeRoomTest, SpecialRoomChoosesBetAndCardsWithinTheirLimits) {
  Game& game = LogIn(1, 8);
  game.OpenSpecialTheme(0);
  EXPECT_EQ(game.currentView, game.themeView);
  EXPECT_EQ(TextAt("Base/Card Table/Play Button/Cost"), "2");
  EXPECT_EQ(Texts(*game.themeView->Find("Base/Card Table/Box")),
            (std::vector<std::string>{"BINGO REWARD", "SINGLE", "1", "DOUBLE", "2", "TRIPLE", "3",
                                      "SUPER BINGO", "10"}));
  engine::Node& bet = *game.themeView->Find("Base/Card Table/Bet");
  engine::Node& cards = *game.themeView->Find("Base/Card Table/Cards");
  for (int i = 0; i < 35; ++i) Press(bet.Find("Next Button"));
  for (int i = 0; i < 5; ++i) Press(cards.Find("Next Button"));
  EXPECT_EQ(game._bet, 30);
  EXPECT_EQ(game._card, 4);
  EXPECT_EQ(TextAt("Base/Card Table/Play Button/Cost"), "120");
  EXPECT_EQ(Texts(*game.themeView->Find("Base/Card Table/Box")).back(), "300");
  Press(cards.Find("Prev Button"));
  EXPECT_EQ(TextAt("Base/Card Table/Play Button/Cost"), "90");
  EXPECT_EQ(TextAt("Base/Card Table/Cards/Value"), "3");
  // PLAY starts a round of the chosen cards (the guest holds 500 chips: 90 is affordable).
  Press(game.themeView->Find("Base/Card Table/Play Button"));
  EXPECT_EQ(StartsSent(), (std::vector<std::string>{"3"}));

  // Back in the lobby and into the same room: the choice stays; another special room starts over.
  Press(game.themeView->Find("Base/Back To Main"));
  EXPECT_EQ(game.currentView, game.mainView);
  EXPECT_EQ(game.themePaging->Target(), 1);
  game.OpenSpecialTheme(0);
  EXPECT_EQ(TextAt("Base/Card Table/Play Button/Cost"), "90");
  game.OpenSpecialTheme(3);
  EXPECT_EQ(TextAt("Base/Card Table/Play Button/Cost"), "2");
  EXPECT_EQ(FindAll("PowerupShortage").size(), 0u);
}

TEST_F(ThemeRoomTest, LeavingARoomSometimesAsksForARating) {
  struct Case {
    const char* what;
    int32_t theme;
    int32_t total_card, total_bingo, stored_play_count;
    bool reviewed;
    int32_t draw;  // after the lobby's three
    bool asks;
    bool in_app_asked = true;  // the store's review was asked for on this installation already
  };
  const Case cases[] = {
      {"normal room, a seasoned player, 5 in 100", 1, 26, 11, 0, false, 4, true},
      {"normal room, the first time: the store's review instead", 1, 26, 11, 0, false, 4, false, false},
      {"normal room, the draw misses", 1, 26, 11, 0, false, 5, false},
      {"normal room, too few cards played", 1, 25, 11, 0, false, 0, false},
      {"special room, played often", 0, 0, 0, 11, false, 0, true},
      {"special room, not often enough", 0, 0, 0, 10, false, 0, false},
      {"already reviewed", 1, 26, 11, 0, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Game& game = LogInAsGuest(R"({"result":1,"user_packet":{"user_id":5,"level":1,"total_card":)" +
                              std::to_string(c.total_card) + R"(,"total_bingo":)" +
                              std::to_string(c.total_bingo) + R"(},"theme_packet":)" + THEMES + "}");
    SecurityPlayerPrefs::SetInt("PlayCount", c.stored_play_count);
    game.isReview = c.reviewed;
    game.SetAlreadyReview(c.in_app_asked);
    game.OpenTheme(c.theme);
    testing::ScriptedRandom random({1, 1, 99, c.draw});  // no event, no news, no banner, then the rating
    platform::ScopedRandom scoped(random);
    Press(game.themeView->Find(c.theme == 0 ? "Base/Back To Main" : "Base/Back Button"));
    EXPECT_EQ(game.currentView, game.mainView);
    EXPECT_EQ(random.ranges.size(), c.reviewed ? 3u : 4u);
    auto confirms = FindAll("Confirm");
    ASSERT_EQ(confirms.size(), c.asks ? 1u : 0u);
    EXPECT_EQ(game.Utilities().Records().size(), c.in_app_asked ? 0u : 2u);  // its request and launch
    EXPECT_TRUE(game.IsAlreadyReview());
    if (!c.asks) continue;
    EXPECT_EQ(confirms[0]->GetParent(), game.mainView.Get());
    EXPECT_EQ(Texts(*confirms[0]).at(0), "Rate Us<i>!</i>");
    Press(confirms[0]->Find("Popup/OK Button"));
    EXPECT_TRUE(game.isReview);
    EXPECT_TRUE(SecurityPlayerPrefs::GetBool("isReview1.1.1", false));
  }
}

TEST_F(ThemeRoomTest, AnotherLoginNeverReusesTheLastAccountsRoom) {
  Game& game = LogIn(10, 8);
  game.OpenTheme(1);
  game.Restart(false);
  EXPECT_FALSE(game.themeView);
  AnswerNext("/login/loginUser",
             R"({"result":1,"user_packet":{"user_id":6,"level":1,"key":9},"theme_packet":)" +
                 std::string(THEMES) + "}");
  game.Login("", "", "GUEST", "");
  for (int i = 0; i < 10 && game.currentView != game.mainView; ++i) Step();
  game.OpenTheme(1);
  EXPECT_EQ(Texts(*game.themeView->Find("Base/Keys")), (std::vector<std::string>{"KEY", "9"}));
  EXPECT_EQ(FindAll("ThemeView").size(), 1u);
}

TEST_F(ThemeRoomTest, WaitingUnlockShowsTapToUnlock) {
  Game& game = LogIn(10, 8, R"(,"user_card_packet":[{"theme_id":2,"card":5}])");
  game.OpenTheme(1);
  engine::Node* unlock = Table().Find("Unlock Button");
  ASSERT_NE(unlock, nullptr);
  EXPECT_EQ(Texts(*unlock), (std::vector<std::string>{"TAP TO\nUNLOCK"}));
  EXPECT_EQ(Counts("Card Button").size(), 4u);  // 5 is hidden under its unlock button
  Press(unlock);
  ASSERT_FALSE(_transport.SentRequests().empty());
  const std::string& sent = _transport.SentRequests().back().url;
  EXPECT_NE(sent.find("/user/unlockCard?"), std::string::npos) << sent;
  EXPECT_EQ(InfoFields(sent), (std::vector<std::string>{"5", "2", "5"}));
}

TEST_F(ThemeRoomTest, CardUnlockAnswerNeverLeavesTheScreenOnADestroyedRoom) {
  Game& game = LogIn(10, 8, R"(,"user_card_packet":[{"theme_id":2,"card":5}])");
  // In the room: rebuilt at once with the answer's unlocks, still on screen with the top bar.
  game.OpenTheme(1);
  Request("/user/unlockCard", R"({"result":1,"user_card_packet":[]})");
  ASSERT_TRUE(game.themeView);
  EXPECT_EQ(game.currentView, game.themeView);
  EXPECT_TRUE(game.themeView->IsActiveSelf());
  EXPECT_EQ(Table().Find("Unlock Button"), nullptr);
  EXPECT_EQ(Counts("Card Button").size(), 5u);
  EXPECT_EQ(game._topBar->GetNode().GetParent(), game.themeView.Get());

  // Away from a special room: reopening the theme, by either entry, rebuilds the special room.
  game.OpenSpecialTheme(3);
  game.GoBackToMain(3);
  Request("/user/unlockCard", R"({"result":1,"user_card_packet":[]})");
  EXPECT_FALSE(game.themeView);
  EXPECT_EQ(game.currentView, game.mainView);
  game.OpenTheme(3);
  EXPECT_EQ(game.currentView, game.themeView);
  EXPECT_NE(game.themeView->Find("Base/Card Table/Play Button"), nullptr);
  EXPECT_EQ(FindAll("Card Button").size(), 0u);
}

}  // namespace
}  // namespace game
