// The back key (Escape, the phone's back button) on popups, rooms and the round screen.
#include <gtest/gtest.h>

#include "engine/event_system.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/core/game_test_fixture.h"

namespace game {
namespace {

class BackKeyTest : public testing::GameFixture {
 protected:
  Game& LogIn() {
    return LogInAsGuest(R"({"result":1,"user_packet":{"user_id":5,"level":3,"powerup_single_daub":8},
        "theme_packet":[{"theme_id":1,"theme_name":"meadow","type":0,"open_level":1}]})");
  }
  void Back() {
    _engine->GetScene().Events().PressKey(engine::Key::Escape);
    StepFrames(20);  // past any closing animation
  }
};

TEST_F(BackKeyTest, ClosesThePopupOnTopThenLeavesTheRoom) {
  Game& game = LogIn();
  game.OpenTheme(0);
  int answered = 0;
  game.ShowAlert(
      game.themeView, "Under", "", "OK", [&] { ++answered; }, false, true);
  game.ShowAlert(
      game.themeView, "Over", "", "OK", [&] { ++answered; }, false, true);
  Back();
  EXPECT_FALSE(AlertShown("Over"));
  EXPECT_TRUE(AlertShown("Under"));
  Back();
  EXPECT_FALSE(AlertShown("Under"));
  EXPECT_EQ(answered, 0);  // as the close button: no answer
  EXPECT_EQ(game.currentView, game.themeView);
  Back();
  EXPECT_EQ(game.currentView, game.mainView);
  Back();  // the lobby has nothing to go back to
  EXPECT_EQ(game.currentView, game.mainView);
}

TEST_F(BackKeyTest, ConfirmationsAnswerNoAndAlertsWithoutCloseStay) {
  Game& game = LogIn();
  std::vector<bool> answers;
  game.ShowConfirm(game.mainView, "Sure?", "", "YES", "NO", [&](bool yes) { answers.push_back(yes); });
  Back();
  EXPECT_EQ(answers, (std::vector<bool>{false}));
  EXPECT_TRUE(FindAll("Confirm").empty());

  game.OpenTheme(0);
  game.ShowAlert(game.themeView, "LOST CONNECTION!", "", "RESTART", nullptr, false, false);
  Back();
  EXPECT_TRUE(AlertShown("LOST CONNECTION!"));
  EXPECT_EQ(game.currentView, game.themeView);  // the alert holds the screen
}

TEST_F(BackKeyTest, InARoundAsksBeforeLeaving) {
  Game& game = LogIn();
  game.OpenTheme(0);
  game.themeView->SetActive(false);
  game.gameView->SetActive(true);
  game.currentView = game.gameView;
  Back();
  ASSERT_EQ(FindAll("Confirm").size(), 1u);
  EXPECT_EQ(Texts(*FindAll("Confirm")[0]).at(0), "EXIT NOW?");
  Back();  // no: the round goes on
  EXPECT_TRUE(FindAll("Confirm").empty());
  EXPECT_EQ(game.currentView, game.gameView);
}

}  // namespace
}  // namespace game
