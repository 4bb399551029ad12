// The controller: screen metrics, first run, the job queue, the pause rule and the lobby-level
// transitions, on the virtual clock.
#include "game/core/game.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/event_system.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "game/core/game_test_fixture.h"
#include "game/core/security_player_prefs.h"

namespace game {
namespace {

using testing::GameFixture;

// Checks how a pixel screen maps to design units. The w_ fields expect the size of the safe area,
// the s_ fields that of the whole screen, and w_position the offset between their centres. The
// smaller side relative to 1136:640 decides the scale: the tablet's 2048 px become 1136, a factor
// of 0.5547, so its 1536 px become 852.
TEST(SafeAreaMetricsTest, ScaleFitsTheDesignFrame) {
  struct Case {
    const char* what;
    float width, height;
    engine::Rect safe;
    float w_width, w_height, s_width, s_height;
    engine::Vec2 w_position;
  };
  // Units per pixel when a height of 1080 decides. In the cut-out case the safe centre is at 120 +
  // 2280 / 2 = 1260 px against 1200 for the screen, so the offset is 60 px, about 35.6 units.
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
  // The factor itself is units per pixel, not the reverse: 1136 / 2272 = 0.5.
  EXPECT_FLOAT_EQ(SafeAreaMetrics::Compute(2272, 1280, {0, 0, 2272, 1280}).k, 1136.0f / 2272);
}

// Adds a marker to the fixture, so a test can look at what one transition asked for without the
// traffic of the steps that led up to it.
class GameTest : public GameFixture {
 protected:
  // What the lobby asked for since the last Mark(): the event and news checks (by their requests),
  // then the stand-ins' calls.
  void Mark() {
    _sentBefore = _transport.SentRequests().size();
    StandInCalls().clear();
  }
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    const auto& sent = _transport.SentRequests();
    for (size_t i = _sentBefore; i < sent.size(); ++i) {
      if (sent[i].url.find("/user/getEvent") != std::string::npos) asked.push_back("CheckEvent");
      if (sent[i].url.find("/user/getNews") != std::string::npos) asked.push_back("CheckNews");
    }
    asked.insert(asked.end(), StandInCalls().begin(), StandInCalls().end());
    return asked;
  }
  size_t _sentBefore = 0;
};

// No frame is stepped here, so everything checked has to be done by the creation of the component
// itself, before the first run.
TEST_F(GameTest, CreationScalesTheSceneAndPreparesAudio) {
  platform::ScreenMetrics screen;
  screen.width = 2340;
  screen.height = 1080;
  screen.safe_area = {0, 0, 2340, 1080};
  screen.dpi = 400;
  // The screen has to be set before Create(), since the metrics are expected to be ready as soon
  // as the component exists.
  _device->SetScreenForTests(screen);
  Game& game = Create();
  EXPECT_NEAR(game.S_WIDTH, 640.0f * 2340 / 1080, 1e-3);
  EXPECT_NEAR(_engine->GetScene().ScreenSize().y, 640, 1e-3);
  // 0.3 * 400 / 2.54 is 47.24, and the cast cuts it to 47 pixels.
  EXPECT_EQ(_engine->GetScene().Events().GetDragThresholdPixels(), static_cast<int>(0.3f * 400 / 2.54f));
  EXPECT_TRUE(game.audioSource && game.callingSource && game.bgmSource);
  EXPECT_EQ(game.EVENT_IAP_ID[4], "com.quenvale.corvella.iap.event4");
  EXPECT_EQ(Game::_spriteAtlas, &engine::Resources::Instance());
}

// Settings are stored before Boot(), because its single frame is the one that reads them. isBGM
// and isTokenSent are left unstored, so their expected values are the defaults: true and false.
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
  // No answer is prepared for the server check, so the start stays where it is: one request sent
  // and the loading view still up.
  ASSERT_EQ(_transport.SentRequests().size(), 1u);
  EXPECT_NE(_transport.SentRequests()[0].url.find("/login/checkServer?info="), std::string::npos);
  // The info parameter is decrypted and split into its fields, so both the values and their order
  // are checked.
  EXPECT_EQ(
      InfoFields(_transport.SentRequests()[0].url),
      (std::vector<std::string>{_device->UniqueIdentifier(), "com.quenvale.corvella", "google", "1.1.1"}));
  EXPECT_TRUE(StandInCalls().empty());
  ASSERT_EQ(_notifications->Channels().size(), 1u);
  EXPECT_EQ(_notifications->Channels()[0].id, "default_channel");
  EXPECT_EQ(_notifications->Channels()[0].name, "Default Channel");
}

// Follows the job queue from before the lobby through login to an empty queue. A job's delay
// counts only lobby time, a job runs once its remaining time is zero or less, and it then leaves
// the queue.
TEST_F(GameTest, JobsWaitForTheLobbyAndRunOnce) {
  // The answer is registered before Boot(), as the first frame already sends the server check.
  AnswerNext("/login/checkServer", R"({"result":1})");
  Game& game = Boot();
  std::vector<std::string> ran;
  game._jobs.emplace_back(0.0f, [&] { ran.push_back("now"); });
  game._jobs.emplace_back(0.5f, [&] { ran.push_back("half"); });
  game._jobs.emplace_back(-2.0f, [&] { ran.push_back("overdue"); });
  // Three seconds pass, longer than the longest delay of 0.5 s. If waiting time counted before the
  // lobby, all three jobs would be due here.
  StepFrames(30, 0.1f);
  EXPECT_TRUE(ran.empty());  // nothing runs before the lobby opens

  // The lobby opens with the login answer, in the routine step after this frame's jobs.
  // (The daily bonus is not due: its popup would queue a job of its own.)
  AnswerNext("/login/loginUser",
             R"({"result":1,"user_packet":{"user_id":5,"dailybonus_date":"2026-12-23 19:00:00"}})");
  game.Login("", "", "GUEST", "");
  // The loop is bounded so that a login that never opens the lobby fails the assertion below
  // instead of hanging the test.
  for (int i = 0; i < 10 && !game.isLoaded; ++i) Step(0.1f);
  ASSERT_TRUE(game.isLoaded);
  EXPECT_TRUE(ran.empty());  // not even in the frame that opened it
  // 0.125 has an exact binary form, so four such frames take 0.5 down to exactly zero: 0.375,
  // 0.25, 0.125, 0. With 0.1 the rounding could move the last job by a frame.
  Step(0.125f);
  EXPECT_EQ(ran, (std::vector<std::string>{"overdue", "now"}));  // walked from the last entry
  StepFrames(2, 0.125f);
  EXPECT_EQ(ran.size(), 2u);  // 0.375 s of lobby time
  Step(0.125f);
  EXPECT_EQ(ran, (std::vector<std::string>{"overdue", "now", "half"}));
  EXPECT_TRUE(game._jobs.empty());

  // A job appended by an action is first visited on the next frame; an empty action is dropped.
  game._jobs.emplace_back(0.0f, [&] {
    ran.push_back("outer");
    game._jobs.emplace_back(0.0f, [&] { ran.push_back("inner"); });
  });
  game._jobs.emplace_back(0.0f, nullptr);
  Step(0.1f);
  EXPECT_EQ(ran.back(), "outer");
  // The outer job and the empty one are gone, and the single entry left is the job that the outer
  // action appended.
  EXPECT_EQ(game._jobs.size(), 1u);
  Step(0.1f);
  EXPECT_EQ(ran.back(), "inner");
  EXPECT_TRUE(game._jobs.empty());
}

// Ties jobs to a node: the third argument is the owner, and a job whose owner is gone is dropped
// without running its action. A job given no owner runs regardless.
TEST_F(GameTest, JobsOfADestroyedOwnerNeverRun) {
  Game& game = Boot();
  game.dailyBonus_time = _clock.NowUtc() + std::chrono::hours(1);  // no bonus popup job
  game.OpenGame();
  auto& scene = _engine->GetScene();
  engine::Node& kept = scene.CreateNode("Kept Popup", game.mainView.Get());
  engine::Node& closed = scene.CreateNode("Closed Popup", game.mainView.Get());
  engine::Node& closing = scene.CreateNode("Closing Popup", game.mainView.Get());
  std::vector<std::string> ran;
  game._jobs.emplace_back(
      0.2f, [&] { ran.push_back("kept"); }, kept);
  game._jobs.emplace_back(
      0.2f, [&] { ran.push_back("closed"); }, closed);
  game._jobs.emplace_back(
      0.2f, [&] { ran.push_back("closing"); }, closing);
  game._jobs.emplace_back(0.2f, [&] { ran.push_back("unowned"); });
  closed.DestroyImmediate();
  closing.Destroy();  // queued for the end of the frame: already gone for its jobs
  // Three frames of 0.1 s pass the 0.2 s delay with one to spare. The walk goes from the last
  // entry to the first, so the unowned job runs ahead of the kept one, and the two orphaned jobs
  // leave the queue as well.
  StepFrames(3, 0.1f);
  EXPECT_EQ(ran, (std::vector<std::string>{"unowned", "kept"}));
  EXPECT_TRUE(game._jobs.empty());
}

// Checks when an absence ends a round. The cases fix two strict limits: more than 45 s paused in
// total, or more than 10 s at once when over 100 s have been played. Hence 36 + 9 = 45 goes on and
// 40 + 9 = 49 is lost.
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
      {"10 s away after 115 s: not more than 10", 115, 0, 10, false},
      {"9 s more after 36 s caught up: 45 is not more than 45", 10, 36, 9, false},
      {"9 s more after 40 s caught up", 10, 40, 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case needs a fresh Game, clock and preferences. The first pass drops what the
    // framework set up for the test, and the framework tears down what the last pass leaves.
    TearDown();
    SetUp();
    Game& game = Boot();
    game.OpenGame();
    // The round is put together by hand: the round screen is active and current, and isPlaying is
    // set, without any of the steps that normally start one.
    game.mainView->SetActive(false);
    game.gameView->SetActive(true);
    game.currentView = game.gameView;
    Game::isPlaying = true;
    game.timer_played = c.played;
    game.timer_paused = c.paused_before;
    // Four seconds are left until the next call, 6 - 2. They are the part of the absence that does
    // not count as paused time below.
    game.timer = 2;
    game.timer_until = 6;
    // Pausing is what writes LastOpen, so the check comes before the clock moves.
    _engine->SetPaused(true);
    EXPECT_FALSE(SecurityPlayerPrefs::GetString("LastOpen", "").empty());
    _clock.Advance(std::chrono::seconds(c.away_seconds));
    StandInCalls().clear();
    _engine->SetPaused(false);
    EXPECT_EQ(Game::isPlaying, !c.lost);
    EXPECT_EQ(AlertShown("LOST CONNECTION!"), c.lost);
    EXPECT_TRUE(SecurityPlayerPrefs::GetString("banner", "").empty());  // no banner clock in a round
    if (!c.lost) {
      EXPECT_FLOAT_EQ(game.timer, 6);  // the pending call comes at once
      // Only the time beyond the pending call is kept: 36 + 9 - 4 = 41. The limits apply before
      // this subtraction, as 12 s after 110 s of play is lost although 12 - 4 would be only 8.
      EXPECT_FLOAT_EQ(game.timer_paused, c.paused_before + c.away_seconds - 4);
      EXPECT_TRUE(StandInCalls().empty());
      continue;
    }
    // The alert's only way out stops the round by force, unreported.
    auto alerts = FindAll("Alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->GetParent(), game.gameView.Get());
    EXPECT_EQ(Texts(*alerts[0]),
              (std::vector<std::string>{"LOST CONNECTION!",
                                        "You've leaved CORVELLA too long to continue playing.", "RESTART"}));
    EXPECT_TRUE(StandInCalls().empty());
    // Clicking the button drives the same path as a player's tap, so the change of screen is
    // tested together with the alert.
    alerts[0]->Find("Popup/OK Button")->GetComponent<engine::Button>()->Click();
    // No room to go back to (no catalogue here): the lobby, never the empty round screen.
    EXPECT_FALSE(game.gameView->IsActiveSelf());
    EXPECT_EQ(game.currentView, game.mainView);
    EXPECT_TRUE(game.mainView->IsActiveSelf());
  }
}

// Checks the resume outside a round. The lobby and the room ask for a banner once the stored time
// is more than four hours old; exactly four hours is not enough. A missing or unreadable time is
// replaced by the present one and asks for nothing.
TEST_F(GameTest, ResumingOnTheLobbyRunsTheBannerClock) {
  enum class Screen { Lobby, Room, RoundScreen, Intro };
  struct Case {
    const char* what;
    Screen screen;
    std::optional<std::chrono::seconds> stored_before_resume;  // none: nothing stored
    const char* stored_text;                                   // used when set instead
    bool stores_now;
    bool banner;
  };
  using std::chrono::hours, std::chrono::seconds;
  const Case cases[] = {
      {"lobby, nothing stored: the clock starts now", Screen::Lobby, {}, nullptr, true, false},
      {"lobby, 4 h and 1 s ago", Screen::Lobby, hours(4) + seconds(1), nullptr, false, true},
      {"lobby, exactly 4 h ago", Screen::Lobby, hours(4), nullptr, false, false},
      {"lobby, 1 h ago", Screen::Lobby, hours(1), nullptr, false, false},
      {"room, 5 h ago", Screen::Room, hours(5), nullptr, false, true},
      {"round screen without a round, 5 h ago", Screen::RoundScreen, hours(5), nullptr, false, false},
      {"intro, nothing stored", Screen::Intro, {}, nullptr, false, false},
      {"lobby, unreadable text: starts again now", Screen::Lobby, {}, "not a time", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Game& game = Boot();
    if (c.screen != Screen::Intro) game.OpenGame();
    if (c.screen == Screen::Room) {
      game.themeView = engine::Ref<engine::Node>(game.CreateView("ThemeView", 1));
      game.currentView = game.themeView;
    }
    // The round screen is current while isPlaying stays false, which shows that the screen alone
    // is enough to leave the banner clock untouched.
    if (c.screen == Screen::RoundScreen) game.currentView = game.gameView;
    // A leftover from an earlier pause: resuming without a round has to clear it on every screen,
    // the intro included.
    game.timer_paused = 7;

    // On a whole second, so that the stored text holds the time exactly.
    _clock.Set(std::chrono::floor<std::chrono::seconds>(_clock.NowUtc()) + std::chrono::seconds(1));
    const auto away = std::chrono::seconds(30);
    // Ages are measured back from the moment of resuming, not of pausing. Otherwise the 30 s away
    // would push the exact four-hour case over the limit.
    const auto resume_at = _clock.NowUtc() + away;
    if (c.stored_before_resume)
      SecurityPlayerPrefs::SetString("banner", FormatDateTime(resume_at - *c.stored_before_resume));
    if (c.stored_text) SecurityPlayerPrefs::SetString("banner", c.stored_text);
    // Remembered so that the cases that store nothing can show the text unchanged, whether it was
    // empty or an old time.
    const std::string before = SecurityPlayerPrefs::GetString("banner", "");

    _engine->SetPaused(true);
    _clock.Advance(away);
    StandInCalls().clear();
    _engine->SetPaused(false);

    EXPECT_FLOAT_EQ(game.timer_paused, 0);
    std::string after = SecurityPlayerPrefs::GetString("banner", "");
    if (c.stores_now) {
      auto stored = ParseDateTime(after);
      ASSERT_TRUE(stored);
      EXPECT_LT(std::chrono::abs(*stored - resume_at), std::chrono::microseconds(1));
    } else {
      EXPECT_EQ(after, before);  // kept, not refreshed
    }
    EXPECT_EQ(StandInCalls(),
              c.banner ? std::vector<std::string>{"RequestBannerInfo(true)"} : std::vector<std::string>{});
  }
}

// Every code closes the loading view, but only codes above 100 raise the alert. 100 and 101 sit on
// either side of that limit, and negative codes stay silent.
TEST_F(GameTest, NetworkErrorShowsTheAlertOnlyForTransportCodes) {
  Game& game = Boot();
  for (int32_t code : {0, -1, -300, 100, 101, 200, 300}) {
    SCOPED_TRACE(code);
    // Alerts from the previous code are removed at once, so what is found below belongs to this
    // code alone.
    for (auto* alert : FindAll("Alert")) alert->DestroyImmediate();
    game.StartLoading("Loading " + std::to_string(code));
    EXPECT_TRUE(game.loadingView->IsActiveSelf());
    EXPECT_EQ(Texts(*game.loadingView), (std::vector<std::string>{"Loading " + std::to_string(code)}));
    game.NetworkError(code, "detail that is never shown");
    EXPECT_FALSE(game.loadingView->IsActiveSelf());
    EXPECT_EQ(AlertShown("Connection Error"), code > 100);
    for (auto* alert : FindAll("Alert")) {
      EXPECT_EQ(Texts(*alert),
                (std::vector<std::string>{"Connection Error", "You need to be connected to the internet.",
                                          "CONTINUE"}));
      // The alert hangs under the intro because that is the current screen after Boot().
      EXPECT_EQ(alert->GetParent(), game.introView.Get());
      EXPECT_FALSE(alert->Find("Popup/Close"));  // no close button, no caution picture
      EXPECT_FALSE(alert->Find("Popup/Caution"));
      ASSERT_TRUE(alert->Find("Popup/OK Button"));
    }
  }
  // The search includes inactive nodes, so the view counts although the last error has just hidden
  // it.
  EXPECT_EQ(FindAll("LoadingView").size(), 1u);  // built once, reused by every call
}

// Opens the lobby twice and checks what it shows, resets and counts. Stale registry entries are
// planted first, so a lobby that only appended its own displays would leave two coin texts instead
// of one.
TEST_F(GameTest, OpenGameShowsTheLobby) {
  Game& game = Boot();
  game.texts_coin.emplace_back();
  game.gages_puzzle[2] = {};
  game._productData = {{.product_id = "chips1", .type = 1}};
  game.OpenGame();
  EXPECT_TRUE(game.isLoaded);
  // The registries start again with the lobby's own displays only (no themes: no puzzle gauges).
  ASSERT_EQ(game.texts_coin.size(), 1u);
  EXPECT_TRUE(game.texts_coin[0]);
  EXPECT_TRUE(game.gages_puzzle.empty());
  EXPECT_EQ(game.currentView, game.mainView);
  EXPECT_TRUE(game.mainView && game.mainView->IsActiveSelf());
  EXPECT_TRUE(game.gameView && !game.gameView->IsActiveSelf());
  EXPECT_EQ(game.ticks, ToTicks(_clock.NowUtc()));
  EXPECT_TRUE(game.bgmSource->GetLoop());
  EXPECT_FLOAT_EQ(game.bgmSource->GetVolume(), 0.5f);
  // The intro is gone only after a frame has passed, so its reference is checked after this step.
  Step();
  EXPECT_FALSE(game.introView);
  // The default of -1 tells a counter that was never written from one holding a real count.
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", -1), 1);
  game.OpenGame();
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", -1), 2);
}

// Checks that the lobby asks for the event before the news, and that a waiting daily bonus gives a
// popup while a coming one gives a reminder; no case has both. 3600700 ms ahead schedules the
// reminder at 3600 s, as the fraction is cut.
TEST_F(GameTest, OpenGameStepsInOrderWithTheDailyBonusOrItsReminder) {
  struct Case {
    const char* what;
    bool daily_bonus;
    std::chrono::milliseconds bonus_in;
    bool reminder;  // reminder 1 an hour from now (whole seconds)
  };
  using std::chrono::milliseconds;
  const Case cases[] = {
      {"bonus ready", true, milliseconds(3600700), false},
      {"bonus in an hour and a bit: whole seconds", false, milliseconds(3600700), true},
      // The lobby's countdown has run out as it is built: the bonus is ready at once.
      {"bonus due now", false, milliseconds(0), false},
      {"bonus overdue", false, milliseconds(-5000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Game& game = Boot();
    game.isDailyBonus = c.daily_bonus;
    game.dailyBonus_time = _clock.NowUtc() + c.bonus_in;
    game._userData = protocol::UserData{.user_id = 1};
    Mark();
    game.OpenGame();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"CheckEvent", "CheckNews"}));
    ASSERT_TRUE(Scheduled(201));  // the come-back reminders
    EXPECT_EQ(Scheduled(201)->fire, _clock.NowUtc() + std::chrono::hours(24));
    auto one = Scheduled(1);
    ASSERT_EQ(one.has_value(), c.reminder);
    if (one) {
      EXPECT_EQ(one->fire, _clock.NowUtc() + std::chrono::seconds(3600));
      EXPECT_EQ(one->title, "⭐Daily Bonus is ready!!");
      EXPECT_EQ(one->text, "▶️Come back to Corvella⭐!");
    }
    // A waiting bonus shows its popup a second after the lobby.
    const bool popup = c.daily_bonus || c.bonus_in <= milliseconds(0);
    EXPECT_TRUE(FindAll("Daily Bonus").empty());
    // Enough frames for the popup's delay to run out; the check before it shows that the popup
    // does not come along with the lobby itself.
    StepFrames(70);
    EXPECT_EQ(!FindAll("Daily Bonus").empty(), popup);
  }
}

// The stored count is the number of earlier openings, so 6 means that this is the seventh. From
// then on one draw from 0 to 99 picks the argument: 0 to 32 give true, 33 in 100, and the rest
// give false.
TEST_F(GameTest, BannerFromTheSeventhLobbyOpeningOn) {
  struct Case {
    int32_t open_count;
    std::deque<int32_t> draws;
    std::vector<std::string> banner;
  };
  const Case cases[] = {
      {0, {}, {}},
      {5, {}, {}},  // the sixth opening still asks for nothing
      {6, {32}, {"RequestBannerInfo(true)"}},
      {6, {33}, {"RequestBannerInfo(false)"}},
      {40, {0}, {"RequestBannerInfo(true)"}},
      {40, {99}, {"RequestBannerInfo(false)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "OpenCount " << c.open_count << " draw " << (c.draws.empty() ? -1 : c.draws.front()));
    TearDown();
    SetUp();
    Game& game = Boot();
    game.isNotification = false;  // the greetings draw their hours from the same generator
    SecurityPlayerPrefs::SetInt("OpenCount", c.open_count);
    testing::ScriptedRandom random(c.draws);
    // Installed after SetUp(), which puts in the fixture's own generator, and gone at the end of
    // the pass, before the next TearDown() removes that one.
    platform::ScopedRandom scoped(random);
    StandInCalls().clear();
    game.OpenGame();
    std::vector<std::string> banner;
    for (auto& call : StandInCalls())
      if (call.rfind("RequestBannerInfo", 0) == 0) banner.push_back(call);
    // Comparing the number of draws as well catches a draw whose result is thrown away, which the
    // list of calls would not show.
    EXPECT_EQ(banner, c.banner);
    // No draw at all before the seventh opening.
    EXPECT_EQ(random.ranges.size(), c.draws.size());
    if (!c.draws.empty()) {
      EXPECT_EQ(random.ranges[0], std::make_pair(0, 99));
    }
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", -1), c.open_count + 1);
  }
}

// Fills the round and room screens with extra children, then checks that going back leaves two in
// each, hides both and shows the lobby. The room's second child is one of the four parts added
// here, so the clearing goes by position, not by name.
TEST_F(GameTest, GoBackToMainClearsTheRoomAndRoundScreens) {
  Game& game = Boot();
  game.OpenGame();
  auto& scene = _engine->GetScene();
  game.themeView = engine::Ref<engine::Node>(game.CreateView("ThemeView", 1));
  for (int i = 0; i < 3; ++i) scene.CreateNode("Card", game.gameView.Get());
  for (int i = 0; i < 4; ++i) scene.CreateNode("Room part", game.themeView.Get());
  game.gameView->SetActive(true);
  game.mainView->SetActive(false);
  game.currentView = game.gameView;
  game._userData = protocol::UserData{.user_id = 1, .play_count = 4};
  game.GoBackToMain(-1);
  // Children are counted after a whole frame, when destruction queued for its end has taken place.
  Step();
  EXPECT_EQ(game.gameView->ChildCount(), 2u);
  EXPECT_EQ(game.gameView->GetChild(0).GetName(), "Theme BG");
  EXPECT_FALSE(game.gameView->IsActiveSelf());
  EXPECT_EQ(game.themeView->ChildCount(), 2u);
  EXPECT_EQ(game.themeView->GetChild(1).GetName(), "Room part");
  EXPECT_FALSE(game.themeView->IsActiveSelf());
  EXPECT_TRUE(game.mainView->IsActiveSelf());
  EXPECT_EQ(game.currentView, game.mainView);
}

// A play count above the stored one asks for event and news without a draw and stores the new
// count. Otherwise three draws decide: 0 out of 0 to 1 for the event, the same for the news, and 0
// to 9 out of 0 to 99 for the banner. A lower count, 4 against 9, leaves the 9 stored.
TEST_F(GameTest, GoBackToMainRefreshesEventNewsAndBanner) {
  struct Case {
    const char* what;
    int32_t stored_play_count;
    std::optional<int32_t> play_count;  // none: no account record
    int32_t theme_index;
    bool daily_bonus;
    std::deque<int32_t> draws;
    std::vector<std::string> calls;
    int32_t stored_after;
  };
  const Case cases[] = {
      {"a round was played", 3, 4, -1, false, {}, {"CheckEvent", "CheckNews"}, 4},
      {"no new round, every draw hits",
       4,
       4,
       -1,
       false,
       {0, 0, 9},
       {"CheckEvent", "CheckNews", "RequestBannerInfo(true)"},
       4},
      {"no new round, every draw misses", 4, 4, -1, false, {1, 1, 10}, {}, 4},
      {"no new round, news and banner only",
       4,
       4,
       -1,
       false,
       {1, 0, 0},
       {"CheckNews", "RequestBannerInfo(true)"},
       4},
      {"fewer rounds than stored", 9, 4, -1, false, {1, 1, 99}, {}, 9},
      {"no account record: nothing to ask the server", 0, {}, -1, false, {0, 1, 50}, {}, 0},
      {"to a theme, bonus ready",
       3,
       4,
       2,
       true,
       {},
       {"CheckEvent", "CheckNews"},  // the lobby's page: main_lobby_test
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Game& game = Boot();
    game.OpenGame();
    // Set after OpenGame(), so that only the return to the lobby works with these values.
    SecurityPlayerPrefs::SetInt("PlayCount", c.stored_play_count);
    if (c.play_count)
      game._userData = protocol::UserData{.user_id = 1, .play_count = *c.play_count};
    else
      game._userData.reset();
    game.isDailyBonus = c.daily_bonus;
    testing::ScriptedRandom random(c.draws);
    platform::ScopedRandom scoped(random);
    // Marked this late so that the requests sent by OpenGame() are not taken for those of the
    // return.
    Mark();
    game.GoBackToMain(c.theme_index);
    EXPECT_EQ(Asked(), c.calls);
    // Without an account record the event draw hits and still sends nothing, yet all three draws
    // are made; the count shows that the record does not shorten the sequence.
    EXPECT_EQ(random.ranges.size(), c.draws.size());
    if (c.draws.size() == 3) {
      EXPECT_EQ(random.ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 1}, {0, 99}}));
    }
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), c.stored_after);
    StepFrames(70);
    EXPECT_EQ(!FindAll("Daily Bonus").empty(), c.daily_bonus);
  }
}

// Stores values that differ from the defaults, so that a reset and a plain restart give different
// results. A reset restores the settings and both counters, while the banner and LastOpen times
// survive either way.
TEST_F(GameTest, RestartReturnsToTheIntroAndResetsLocalDataOnlyWhenAsked) {
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "with reset" : "without reset");
    TearDown();
    SetUp();
    Game& game = Boot();
    game.OpenGame();
    game._userData = protocol::UserData{.user_id = 8};
    SecurityPlayerPrefs::SetBool("isSound", false);
    SecurityPlayerPrefs::SetBool("isReview1.1.1", true);
    SecurityPlayerPrefs::SetInt("Theme", 4);
    SecurityPlayerPrefs::SetInt("OpenCount", 9);
    SecurityPlayerPrefs::SetInt("PlayCount", 3);
    SecurityPlayerPrefs::SetString("banner", "2026-01-01T00:00:00.0000000Z");
    SecurityPlayerPrefs::SetString("LastOpen", "2026-01-02T00:00:00.0000000Z");
    // Loads the stored values into the fields first; without this the fields could not show
    // whether Restart() put them back or kept them.
    game.ReadLocalSettings();
    game.Restart(reset);
    EXPECT_EQ(game.isSound, reset);
    EXPECT_EQ(game.isReview, !reset);
    EXPECT_EQ(game._theme, reset ? 0 : 4);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", -1), reset ? 0 : 9);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), reset ? 0 : 3);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), "2026-01-01T00:00:00.0000000Z");  // left alone
    EXPECT_EQ(SecurityPlayerPrefs::GetString("LastOpen", ""), "2026-01-02T00:00:00.0000000Z");
    ASSERT_TRUE(game._userData);
    // The account record is replaced by a blank one rather than removed, so code after a restart
    // finds a record with user id 0. This happens with and without a reset.
    EXPECT_EQ(game._userData->user_id, 0);
    EXPECT_FALSE(game.mainView);
    EXPECT_FALSE(game.gameView);
    EXPECT_TRUE(FindAll("MainView").empty());  // destroyed at once
    EXPECT_TRUE(FindAll("GameView").empty());
    ASSERT_TRUE(game.introView);
    EXPECT_EQ(game.currentView, game.introView);
    EXPECT_FALSE(FindAll("Start Button").empty());  // no methods known: tap to start
  }
}

}  // namespace
}  // namespace game
