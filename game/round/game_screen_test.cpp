// The round screen: the number board, the side boards, the card area by screen shape, and the
// round's sounds, on a logged-in game with the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/button.h"
#include "engine/render/image.h"
#include "engine/render/resources.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/core/game_test_fixture.h"
#include "game/ui/animating.h"
#include "game/ui/labeled_image.h"

namespace game {
namespace {

// Boots a logged-in game for a chosen screen size and records the sounds it plays. Tests that need
// several games call TearDown and SetUp themselves between cases.
class GameScreenTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The generated sounds, so that the audio device records what plays.
    ASSERT_TRUE(engine::Resources::Instance().LoadManifest(std::string(CORVELLA_BINARY_DIR) +
                                                           "/assets/manifest.json"));
  }
  // Clears the shared Resources instance, so the manifest loaded in SetUp does not stay for later
  // tests.
  void TearDown() override {
    GameFixture::TearDown();
    engine::Resources::Instance().Clear();
  }
  // The screen must be set before Boot, because the round screen works out its layout from the
  // sizes when it is built. The safe area covers the whole screen here.
  Game& Open(int width = 1136, int height = 640) {
    platform::ScreenMetrics screen;
    screen.width = width;
    screen.height = height;
    screen.safe_area = {0, 0, width, height};
    _device->SetScreenForTests(screen);
    Game& game = Boot();
    game.OpenGame();
    game.gameView->SetActive(true);  // its boards move only while it shows
    Step();
    return game;
  }
  // Lists the clips in playing order, counted from the last ClearRecords.
  std::vector<std::string> Played() const {
    std::vector<std::string> clips;
    for (const auto& record : engine::AudioDevice::Current().Records()) clips.push_back(record.clip);
    return clips;
  }
};

TEST_F(GameScreenTest, NumberBoardLightsCalledNumbersInTheirColumnColour) {
  Game& game = Open();
  ASSERT_EQ(game.numbers_board.size(), 75u);
  // Number n is stored at index n - 1, so index 30 holds 31.
  auto& n31 = game.numbers_board[30];
  EXPECT_EQ(n31->GetNode().GetName(), "BoardBG_31");
  EXPECT_EQ(n31->Label()->GetString(), "31");
  EXPECT_EQ(n31->Label()->GetColor(), Game::NUMBER_UNCALLED);
  // The first cell of the N column, under its header.
  EXPECT_FLOAT_EQ(n31->GetNode().GetLocalPosition().x, 0);
  EXPECT_FLOAT_EQ(n31->GetNode().GetLocalPosition().y, 6.5f * 24);

  for (int32_t n : {0, 76, -3}) game.DaubBoard(n);  // ignored
  game.DaubBoard(31);
  EXPECT_EQ(n31->Label()->GetColor(), engine::Color::White());
  // The colour of column (31 - 1) / 15 = 2.
  EXPECT_EQ(n31->Image()->GetColor(), engine::Color(192 / 255.f, 57 / 255.f, 180 / 255.f));
  // Index 29 is number 30, the last of the column before, so this shows that the neighbouring
  // entry is left alone.
  EXPECT_EQ(game.numbers_board[29]->Label()->GetColor(), Game::NUMBER_UNCALLED);

  game.ResetNumberBoard();
  EXPECT_EQ(n31->Label()->GetColor(), Game::NUMBER_UNCALLED);
  EXPECT_EQ(n31->Image()->GetColor(), engine::Color(0, 0, 0, 0.5f));
}

TEST_F(GameScreenTest, MoreCyclesTheSideBoardsAndABingoBringsTheWinners) {
  Game& game = Open();
  ASSERT_EQ(game.boardAnimatings.size(), 2u);
  // Reads the position anew at each call, so the same expression can be checked before, during and
  // after a move.
  auto x = [&](int i) { return game.boardAnimatings[i]->GetNode().GetLocalPosition().x; };
  const float shown = game.BoardShownPosition().x, hidden = game.BoardHiddenPosition().x;
  // The 85 is half the board's width, so the left side gives its left edge.
  EXPECT_GT(hidden - 85, game.S_WIDTH / 2);  // wholly beyond the right edge
  EXPECT_FLOAT_EQ(x(0), shown);
  EXPECT_FLOAT_EQ(x(1), hidden);

  auto* more = game.gameView->Find("Theme Base/More Button")->GetComponent<engine::Button>();
  more->Click();
  // The whole change takes 0.55 s, about 33 frames, so 60 frames are enough for both boards to
  // settle.
  StepFrames(60);
  EXPECT_FLOAT_EQ(x(0), hidden);
  EXPECT_FLOAT_EQ(x(1), shown);
  more->Click();
  StepFrames(60);
  EXPECT_FLOAT_EQ(x(0), shown);

  // The number board is on screen again at this point, so the winners have to come in from
  // outside.
  game.ChangeBoard(true);
  // Ten frames are about 0.17 s: less than the 0.25 s delay of the incoming board and within the
  // 0.3 s move of the leaving one.
  StepFrames(10);  // the winners wait a quarter second before they come in
  EXPECT_FLOAT_EQ(x(1), hidden);
  EXPECT_NE(x(0), shown);
  StepFrames(50);
  EXPECT_FLOAT_EQ(x(1), shown);
  EXPECT_FLOAT_EQ(x(0), hidden);
}

TEST_F(GameScreenTest, CardAreaFollowsTheScreenHeight) {
  struct Case {
    const char* what;
    int width, height;
    float area_height, slide_height;
  };
  // The two shapes fall on either side of the height of 850 at which InitGameView changes its
  // layout.
  const Case cases[] = {
      {"wide phone", 2340, 1080, 520, 70},
      {"tablet", 2048, 1536, 730, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a newly booted game, as the layout is fixed when the view is built. The
    // framework has already called SetUp before the body and calls TearDown after it, so this
    // order keeps the calls paired.
    TearDown();
    SetUp();
    Game& game = Open(c.width, c.height);
    ASSERT_TRUE(game.card_panel);
    EXPECT_FLOAT_EQ(game.card_panel->GetSize().y, c.area_height);
    // Uses the width formula of InitGameView, so the check holds for any W_WIDTH the screen leads
    // to.
    EXPECT_NEAR(game.card_panel->GetSize().x, game.W_WIDTH - 1136 + 920, 1e-3);
    auto* slide = game.gameView->Find("Theme Base/Slide Button");
    ASSERT_TRUE(slide);
    EXPECT_FLOAT_EQ(slide->GetSize().y, c.slide_height);
    // The slide button sits on the bottom edge of the safe area.
    EXPECT_NEAR(slide->GetLocalPosition().y - c.slide_height / 2, -game.W_HEIGHT / 2, 1e-3);
  }
}

TEST_F(GameScreenTest, BingoCallFollowsTheCallerAndSoundSettings) {
  struct Case {
    const char* what;
    bool caller, sound;
    std::vector<std::string> clips;
  };
  // The caller setting chooses the first clip and the sound setting governs the bingo sound, so
  // the four combinations give four different lists.
  const Case cases[] = {
      {"both on", true, true, {"Sounds/m_bingo", "Sounds/bingo"}},
      {"caller off: the bingo sound twice", false, true, {"Sounds/bingo", "Sounds/bingo"}},
      {"caller on, sound off: the voice only", true, false, {"Sounds/m_bingo"}},
      {"both off: nothing", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Game& game = Open();
    game.isCaller = c.caller;
    game.isSound = c.sound;
    // Drops what was played while the game started, so that only the bingo call is counted.
    engine::AudioDevice::Current().ClearRecords();
    game.PlayBingoCall();
    StepFrames(30);
    EXPECT_EQ(Played().size(), c.clips.empty() ? 0u : 1u);  // the second comes a second later
    // Together with the 30 frames before, this makes 70, just past the second after which the
    // second clip plays.
    StepFrames(40);
    EXPECT_EQ(Played(), c.clips);
  }
}

TEST_F(GameScreenTest, CallsPlayOnlyWithTheCallerVoiceAndCutEachOther) {
  Game& game = Open();
  engine::AudioDevice::Current().ClearRecords();
  // The index into `callingSound` is the called number itself: 12 plays m_12.
  game.PlayCalling(game.callingSound[12]);
  game.PlayCalling(game.callingSound[13]);
  EXPECT_EQ(Played(), (std::vector<std::string>{"Sounds/m_12", "Sounds/m_13"}));
  // Both calls were recorded, but the source now holds only the later clip.
  EXPECT_EQ(game.callingSource->GetClip()->name, "Sounds/m_13");
  game.isCaller = false;
  game.PlayCalling(game.callingSound[14]);
  // The count stays at two, so the call made with the caller off added no record.
  EXPECT_EQ(Played().size(), 2u);
}

}  // namespace
}  // namespace game
