/*
 * Opens the rules and patterns popups on a view of a game that has a single room with known
 * payouts, then reads back the texts and stamp positions they created. Each test steps frames to
 * let popups open, close and animate, so its checks depend on the frames stepped before them. The
 * patterns test follows one full cycle of the animation and then closes the popup in the middle of
 * a wait. It compares the number of running routines before and after to show that the animation
 * ended too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "game/core/game_test_fixture.h"
#include "game/round/statics.h"

namespace game {
namespace {

class RulesTest : public testing::UnansweredStartFixture {
 protected:
  void SetUp() override {
    UnansweredStartFixture::SetUp();
    // One room is enough, because `_theme` = 0 below selects it. The two payouts differ, so a swap
    // of chips and coins would show in the texts.
    _game->_themeData = std::make_shared<std::vector<protocol::ThemeData>>(1);
    (*_game->_themeData)[0].payout_coin = 1000;
    (*_game->_themeData)[0].payout_chip = 250;
    _game->_theme = 0;
    _view = engine::Ref<engine::Node>(_game->CreateView("ThemeView", 1));
  }
  bool Shows(const engine::Node& node, const std::string& text) {
    auto texts = Texts(node);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The miniature card's stamps, as (x, y) pairs.
  std::set<std::pair<int, int>> Stamps() {
    // A set makes the comparison independent of the order in which stamps are created. The casts
    // lose nothing, as the positions are multiples of 30.
    std::set<std::pair<int, int>> at;
    for (engine::Node* stamp : FindAll("Stamp"))
      at.emplace(static_cast<int>(stamp->GetLocalPosition().x),
                 static_cast<int>(stamp->GetLocalPosition().y));
    return at;
  }
  void Close(const char* popup) {
    _view->Find(std::string(popup) + "/Popup/Close")->GetComponent<engine::Button>()->Click();
    // Gives the popup time to go away before the caller looks for it.
    StepFrames(30);
  }
  engine::Ref<engine::Node> _view;
};

TEST_F(RulesTest, TheRulesPopupShowsTheThreeRulesAndCloses) {
  _game->ShowRules(_view);
  StepFrames(30);
  engine::Node* rules = _view->Find("Rules");
  ASSERT_NE(rules, nullptr);
  EXPECT_TRUE(Shows(*rules, "RULES"));
  EXPECT_TRUE(Shows(*rules, "Daub a winning pattern to call BINGO<i>!</i>"));
  EXPECT_TRUE(Shows(*rules, "Every center cell will be daubed free."));
  EXPECT_TRUE(Shows(*rules, "Complete puzzles and get rewards. Open chests to collect puzzles."));
  EXPECT_EQ(FindAll("Inner Box").size(), 3u);
  Close("Rules");
  EXPECT_EQ(_view->Find("Rules"), nullptr);
}

TEST_F(RulesTest, ThePatternsCycleOneASecondWithTheRoomsPayoutsAndStopWhenClosed) {
  _game->ShowPatterns(_view);
  engine::Node* patterns = _view->Find("Patterns");
  ASSERT_NE(patterns, nullptr);
  EXPECT_TRUE(Shows(*patterns, "250"));
  EXPECT_TRUE(Shows(*patterns, "1,000 - 4,000"));

  using Stamp = std::pair<int, int>;
  const std::vector<std::set<Stamp>> expected = {
      {{-60, 60}, {-30, 60}, {0, 60}, {30, 60}, {60, 60}},  // top row
      {{-60, 30}, {-30, 30}, {0, 30}, {30, 30}, {60, 30}},  // second row
  };
  EXPECT_EQ(Stamps(), expected[0]);
  // One pattern lasts 60 frames. The three extra frames move this and the later checks a little
  // past each change, so they don't fall right on it.
  StepFrames(63);
  EXPECT_EQ(Stamps(), expected[1]);
  // Three more patterns lead from index 1 to index 4, the bottom row.
  StepFrames(60 * 3);
  EXPECT_EQ(Stamps(), (std::set<Stamp>{{-60, -60}, {-30, -60}, {0, -60}, {30, -60}, {60, -60}}));
  StepFrames(60);
  EXPECT_EQ(Stamps(), (std::set<Stamp>{{-60, -60}, {-60, -30}, {-60, 0}, {-60, 30}, {-60, 60}}));  // column B
  // Five more lead from index 5, the first column, to index 10, the diagonal.
  StepFrames(60 * 5);
  EXPECT_EQ(Stamps(), (std::set<Stamp>{{-60, -60}, {-30, -30}, {0, 0}, {30, 30}, {60, 60}}));
  StepFrames(60);
  EXPECT_EQ(Stamps(), (std::set<Stamp>{{60, -60}, {30, -30}, {0, 0}, {-30, 30}, {-60, 60}}));
  StepFrames(60);
  EXPECT_EQ(Stamps(), (std::set<Stamp>{{-60, -60}, {-60, 60}, {60, -60}, {60, 60}}));
  StepFrames(60);
  EXPECT_EQ(Stamps(), expected[0]);  // 13 s a cycle

  // Counted while the animation still runs, so the last check expects exactly one routine fewer.
  size_t running = _engine->GetScene().Routines().Count();
  StepFrames(30);  // closing while the animation waits
  Close("Patterns");
  EXPECT_EQ(_view->Find("Patterns"), nullptr);
  // Two seconds is longer than one pattern, so a routine that had survived would have drawn again
  // by now.
  StepFrames(120);
  EXPECT_TRUE(Stamps().empty());
  EXPECT_EQ(_engine->GetScene().Routines().Count(), running - 1);
}

}  // namespace
}  // namespace game
