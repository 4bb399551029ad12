// The controller: screen metrics, first run, the job queue, the pause rule and the lobby-level
// transitions, on the virtual clock.
#include "game/core/game.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/event_system.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "game/core/game_test_fixture.h"
#include "game/core/security_player_prefs.h"

namespace game {
namespace {

using testing::GameFixture;

TEST(SafeAreaMetricsTest, ScaleFitsTheDesignFrame) {
  struct Case {
    const char* what;
    float width, height;
    engine::Rect safe;
    float w_width, w_height, s_width, s_height;
    engine::Vec2 w_position;
  };
  const float k1 = 640.0f / 1080;
  const Case cases[] = {
      // Exactly 1136:640 is not wider than the frame, so the width decides.
      {"design aspect", 2272, 1280, {0, 0, 2272, 1280}, 1136, 640, 1136, 640, {0, 0}},
      {"wide phone",
       2340,
       1080,
       {0, 0, 2340, 1080},
       640.0f * 2340 / 1080,
       640,
       640.0f * 2340 / 1080,
       640,
       {0, 0}},
      {"tablet", 2048, 1536, {0, 0, 2048, 1536}, 1136, 852, 1136, 852, {0, 0}},
      // A cut-out on the left: the safe area's centre sits right of the screen's.
      {"cut-out", 2400, 1080, {120, 0, 2280, 1080}, 2280 * k1, 640, 2400 * k1, 640, {60 * k1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = SafeAreaMetrics::Compute(c.width, c.height, c.safe);
    EXPECT_NEAR(m.W_WIDTH, c.w_width, 1e-3);
    EXPECT_NEAR(m.W_HEIGHT, c.w_height, 1e-3);
    EXPECT_NEAR(m.S_WIDTH, c.s_width, 1e-3);
    EXPECT_NEAR(m.S_HEIGHT, c.s_height, 1e-3);
    EXPECT_NEAR(m.W_POSITION.x, c.w_position.x, 1e-3);
    EXPECT_NEAR(m.W_POSITION.y, c.w_position.y, 1e-3);
  }
  EXPECT_FLOAT_EQ(SafeAreaMetrics::Compute(2272, 1280, {0, 0, 2272, 1280}).k, 1136.0f / 2272);
}

class GameTest : public GameFixture {};

TEST_F(GameTest, CreationScalesTheSceneAndPreparesAudio) {
  platform::ScreenMetrics screen;
  screen.width = 2340;
  screen.height = 1080;
  screen.safe_area = {0, 0, 2340, 1080};
  screen.dpi = 400;
  _device->SetScreenForTests(screen);
  Game& game = Create();
  EXPECT_NEAR(game.S_WIDTH, 640.0f * 2340 / 1080, 1e-3);
  EXPECT_NEAR(_engine->GetScene().ScreenSize().y, 640, 1e-3);
  EXPECT_EQ(_engine->GetScene().Events().GetDragThresholdPixels(), static_cast<int>(0.3f * 400 / 2.54f));
  EXPECT_TRUE(game.audioSource && game.callingSource && game.bgmSource);
  EXPECT_EQ(game.EVENT_IAP_ID[4], "com.quenvale.corvella.iap.event4");
  EXPECT_EQ(Game::_spriteAtlas, &engine::Resources::Instance());
}

TEST_F(GameTest, FirstRunReadsSettingsShowsIntroAndChecksTheServer) {
  SecurityPlayerPrefs::SetBool("isSound", false);
  SecurityPlayerPrefs::SetBool("isReview1.1.1", true);
  SecurityPlayerPrefs::SetInt("Theme", 3);
  Game& game = Boot();
  EXPECT_EQ(Game::TheGame.Get(), &game);
  EXPECT_FALSE(game.isSound);
  EXPECT_TRUE(game.isBGM);
  EXPECT_TRUE(game.isReview);
  EXPECT_FALSE(game.isTokenSent);
  EXPECT_EQ(game._theme, 3);
  EXPECT_EQ(prefs_keys::IS_REVIEW, "isReview" + Game::PROJECT_VERSION);  // the key follows the version
  EXPECT_FALSE(game._userData);
  ASSERT_TRUE(game.introView);
  EXPECT_EQ(game.currentView, game.introView);
  EXPECT_EQ(game.introView->ChildCount(), 2u);  // the picture and the login container
  ASSERT_TRUE(game.loadingView);
  EXPECT_TRUE(game.loadingView->IsActiveSelf());
  EXPECT_EQ(Texts(*game.loadingView).back(), "Waiting...");
  ASSERT_EQ(_transport.SentRequests().size(), 1u);
  EXPECT_NE(_transport.SentRequests()[0].url.find("/login/checkServer?info="), std::string::npos);
}

TEST_F(GameTest, JobsWaitForTheLobbyAndRunOnce) {
  Game& game = Boot();
  std::vector<std::string> ran;
  game._jobs.emplace_back(0.0f, [&] { ran.push_back("now"); });
  game._jobs.emplace_back(0.5f, [&] { ran.push_back("half"); });
  StepFrames(30, 0.1f);
  EXPECT_TRUE(ran.empty());  // nothing runs before the lobby opens

  game.OpenGame();
  Step(0.125f);
  EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
  StepFrames(2, 0.125f);
  EXPECT_EQ(ran.size(), 1u);  // 0.375 s of lobby time
  Step(0.125f);
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "half"}));
  EXPECT_TRUE(game._jobs.empty());

  // A job appended by an action is first visited on the next frame; an empty action is dropped.
  game._jobs.emplace_back(0.0f, [&] {
    ran.push_back("outer");
    game._jobs.emplace_back(0.0f, [&] { ran.push_back("inner"); });
  });
  game._jobs.emplace_back(0.0f, nullptr);
  Step(0.1f);
  EXPECT_EQ(ran.back(), "outer");
  EXPECT_EQ(game._jobs.size(), 1u);
  Step(0.1f);
  EXPECT_EQ(ran.back(), "inner");
  EXPECT_TRUE(game._jobs.empty());
}

TEST_F(GameTest, PauseRuleDuringARound) {
  struct Case {
    const char* what;
    float played;
    float paused_before;
    int away_seconds;
    bool lost;
  };
  const Case cases[] = {
      {"50 s away", 10, 0, 50, true},
      {"12 s away after 110 s", 110, 0, 12, true},
      {"9 s away after 200 s", 200, 0, 9, false},
      {"12 s away after 100 s", 100, 0, 12, false},
      {"9 s more after 40 s caught up", 10, 40, 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Game& game = Boot();
    game.isLoaded = true;
    game.currentView = game.introView;
    Game::isPlaying = true;
    game.timer_played = c.played;
    game.timer_paused = c.paused_before;
    game.timer = 2;
    game.timer_until = 6;
    _engine->SetPaused(true);
    EXPECT_FALSE(SecurityPlayerPrefs::GetString("LastOpen", "").empty());
    _clock.Advance(std::chrono::seconds(c.away_seconds));
    _engine->SetPaused(false);
    EXPECT_EQ(Game::isPlaying, !c.lost);
    EXPECT_EQ(AlertShown("LOST CONNECTION!"), c.lost);
    if (!c.lost) {
      EXPECT_FLOAT_EQ(game.timer, 6);  // the pending call comes at once
      EXPECT_FLOAT_EQ(game.timer_paused, c.paused_before + c.away_seconds - 4);
    }
  }
}

TEST_F(GameTest, ResumingInTheLobbyStartsTheBannerClock) {
  Game& game = Boot();
  game.OpenGame();
  _engine->SetPaused(true);
  _clock.Advance(std::chrono::seconds(30));
  _engine->SetPaused(false);
  EXPECT_FLOAT_EQ(game.timer_paused, 0);
  auto stored = ParseDateTime(SecurityPlayerPrefs::GetString("banner", ""));
  ASSERT_TRUE(stored);
  EXPECT_LT(std::chrono::abs(*stored - _clock.NowUtc()), std::chrono::microseconds(1));
  // A stored time is kept, not refreshed, by later resumes.
  _engine->SetPaused(true);
  _clock.Advance(std::chrono::hours(5));
  _engine->SetPaused(false);
  EXPECT_EQ(ParseDateTime(SecurityPlayerPrefs::GetString("banner", "")), stored);
}

TEST_F(GameTest, NetworkErrorShowsTheAlertOnlyForTransportCodes) {
  Game& game = Boot();
  for (int32_t code : {0, -1, -300, 100, 101, 200, 300}) {
    SCOPED_TRACE(code);
    for (auto* alert : FindAll("Alert")) alert->DestroyImmediate();
    game.StartLoading("Loading...");
    game.NetworkError(code, "detail that is never shown");
    EXPECT_FALSE(game.loadingView->IsActiveSelf());
    EXPECT_EQ(AlertShown("Connection Error"), code > 100);
    for (auto* alert : FindAll("Alert"))
      for (auto& text : Texts(*alert)) EXPECT_EQ(text.find("detail"), std::string::npos);
  }
}

TEST_F(GameTest, OpenGameCountsOpeningsAndShowsTheLobby) {
  Game& game = Boot();
  game.texts_coin.emplace_back();
  game._productData = {{.product_id = "chips1", .type = 1}};
  game.OpenGame();
  EXPECT_TRUE(game.isLoaded);
  EXPECT_TRUE(game.texts_coin.empty());
  EXPECT_EQ(game.currentView, game.mainView);
  EXPECT_TRUE(game.mainView && game.mainView->IsActiveSelf());
  EXPECT_TRUE(game.gameView && !game.gameView->IsActiveSelf());
  EXPECT_EQ(game.ticks, ToTicks(_clock.NowUtc()));
  Step();
  EXPECT_FALSE(game.introView);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", -1), 1);
  game.OpenGame();
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", -1), 2);
}

TEST_F(GameTest, GoBackToMainClearsTheRoundScreenAndRefreshesPlayCount) {
  Game& game = Boot();
  game.OpenGame();
  auto& scene = _engine->GetScene();
  for (int i = 0; i < 3; ++i) scene.CreateNode("Card", game.gameView.Get());
  game.gameView->SetActive(true);
  game.currentView = game.gameView;
  game._userData = protocol::UserData{.user_id = 1, .play_count = 4};
  game.GoBackToMain(-1);
  Step();
  EXPECT_EQ(game.gameView->ChildCount(), 2u);
  EXPECT_FALSE(game.gameView->IsActiveSelf());
  EXPECT_EQ(game.currentView, game.mainView);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", 0), 4);
}

TEST_F(GameTest, RestartWithResetReturnsToTheIntroWithDefaults) {
  Game& game = Boot();
  game.OpenGame();
  game._userData = protocol::UserData{.user_id = 8};
  SecurityPlayerPrefs::SetBool("isSound", false);
  SecurityPlayerPrefs::SetInt("Theme", 4);
  SecurityPlayerPrefs::SetInt("OpenCount", 9);
  SecurityPlayerPrefs::SetString("banner", "2026-01-01T00:00:00.0000000Z");
  game.Restart(true);
  EXPECT_TRUE(game.isSound);
  EXPECT_EQ(game._theme, 0);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", -1), 0);
  EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), "2026-01-01T00:00:00.0000000Z");  // left alone
  ASSERT_TRUE(game._userData);
  EXPECT_EQ(game._userData->user_id, 0);
  EXPECT_FALSE(game.mainView);
  EXPECT_FALSE(game.gameView);
  ASSERT_TRUE(game.introView);
  EXPECT_EQ(game.currentView, game.introView);
  EXPECT_FALSE(FindAll("Start Button").empty());  // no methods known: tap to start
}

}  // namespace
}  // namespace game
