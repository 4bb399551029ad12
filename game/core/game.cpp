// Game: creation, first run, the per-frame loop with its job queue, and the pause rule.
#include "game/core/game.h"

#include <algorithm>
#include <cmath>

#include "engine/event_system.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "game/core/security_player_prefs.h"
#include "game/shop/iap_manager.h"
#include "game/social/facebook_script.h"
#include "platform/clock.h"
#include "platform/device/device.h"
#include "platform/device/device_utilities.h"
#include "platform/http/transport.h"
#include "platform/log.h"
#include "protocol/requests.h"

namespace game {

const std::array<engine::Color, 5> Game::COLOR = {
    engine::Color(212 / 255.f, 70 / 255.f, 38 / 255.f), engine::Color(0 / 255.f, 135 / 255.f, 221 / 255.f),
    engine::Color(192 / 255.f, 57 / 255.f, 180 / 255.f), engine::Color(237 / 255.f, 163 / 255.f, 9 / 255.f),
    engine::Color(40 / 255.f, 170 / 255.f, 56 / 255.f)};

SafeAreaMetrics SafeAreaMetrics::Compute(float width, float height, engine::Rect safe) {
  SafeAreaMetrics m;
  if (safe.w <= 0 || safe.h <= 0) safe = {0, 0, width, height};
  // Strictly wider than the design frame: fit the height; otherwise fit the width.
  m.k = safe.w / safe.h > Game::DESIGN_ASPECT ? 640.0f / safe.h : 1136.0f / safe.w;
  m.W_WIDTH = safe.w * m.k;
  m.W_HEIGHT = safe.h * m.k;
  m.S_WIDTH = width * m.k;
  m.S_HEIGHT = height * m.k;
  m.W_POSITION = engine::Vec2(safe.x * m.k, safe.y * m.k) -
                 engine::Vec2((m.S_WIDTH - m.W_WIDTH) / 2, (m.S_HEIGHT - m.W_HEIGHT) / 2);
  return m;
}

Game::Game(GameServices services) : _services(std::move(services)) {
  for (int i = 0; i < 5; ++i) EVENT_IAP_ID[i] = PREFIX + "event" + std::to_string(i);
}

Game::~Game() {
  if (TheGame.Get() == this) TheGame.Reset();
}

void Game::ComputeScreenMetrics() {
  auto screen = Device().Screen();
  engine::Rect safe{static_cast<float>(screen.safe_area.x), static_cast<float>(screen.safe_area.y),
                    static_cast<float>(screen.safe_area.width), static_cast<float>(screen.safe_area.height)};
  auto m =
      SafeAreaMetrics::Compute(static_cast<float>(screen.width), static_cast<float>(screen.height), safe);
  safeAreaScale = m.k;
  W_WIDTH = m.W_WIDTH;
  W_HEIGHT = m.W_HEIGHT;
  S_WIDTH = m.S_WIDTH;
  S_HEIGHT = m.S_HEIGHT;
  W_POSITION = m.W_POSITION;
  // The scene's screen is in design units, which makes one world unit one design unit.
  GetScene().SetScreenSize({S_WIDTH, S_HEIGHT});
}

void Game::SetDragThreshold() {
  GetScene().Events().SetDragThresholdCm(dragThresholdCM, Device().Screen().dpi);
}

void Game::Awake() {
  // Gravity, full screen, the 60 fps target and the 0.005 s fixed step belong to the engine and the
  // app window here.
  ComputeScreenMetrics();
  SetDragThreshold();
  PrepareAudio();
  _spriteAtlas = &engine::Resources::Instance();
  // Answers are taken in by the frame's network step, on the main thread, before the hooks and the
  // routine step that resumes their requests; the pump goes quiet with the controller.
  GetScene().SetNetworkPump([self = engine::Ref<Game>(this)] {
    if (self && self->_services.transport) self->_services.transport->Pump();
  });
  // Escape and the phone's back key, when no input field takes them.
  // The social-network bridge of the scene: the login and the player's own picture. While the
  // SDK's sign-in sheet covers the game, the game's time stands still.
  if (_services.social) {
    _facebookScript =
        engine::Ref<FacebookScript>(GetNode().AddComponent<FacebookScript>().Init(_services.social));
    _services.social->SetAccountPicker(
        [self = engine::Ref<Game>(this)](const std::vector<platform::SocialAccount>& accounts,
                                         platform::SocialSdk::PickDone done) {
          if (self) {
            self->ShowSignInSheet(accounts, std::move(done));
          } else {
            done(std::nullopt);
          }
        });
  }
  GetScene().Events().SetKeyListener([self = engine::Ref<Game>(this)](engine::Key key) {
    if (self && (key == engine::Key::Escape || key == engine::Key::Back)) self->OnBackKey();
  });
}

void Game::ReadLocalSettings() {
  isSound = SecurityPlayerPrefs::GetBool(prefs_keys::IS_SOUND, true);
  isBGM = SecurityPlayerPrefs::GetBool(prefs_keys::IS_BGM, true);
  isCaller = SecurityPlayerPrefs::GetBool(prefs_keys::IS_CALLER, true);
  isNotification = SecurityPlayerPrefs::GetBool(prefs_keys::IS_NOTIFICATION, true);
  isReview = SecurityPlayerPrefs::GetBool(prefs_keys::IS_REVIEW, false);
  isTokenSent = SecurityPlayerPrefs::GetBool(prefs_keys::IS_TOKEN_SENT, false);
  _theme = SecurityPlayerPrefs::GetInt(prefs_keys::THEME, 0);
}

void Game::Start() {
  TheGame = engine::Ref<Game>(this);
  ReadLocalSettings();
  _auths.clear();
  // The store's side of purchasing; ads and push messaging start here once their subsystems exist.
  if (_services.store && !_iapManager)
    _iapManager = engine::Ref<IAPManager>(&GetNode().AddComponent<IAPManager>(_services.store));
  if (_adMob) InitAds();
  RegisterNotificationChannel();
  GetNode().StartRoutine(RequestNotificationPermission());
  _theme = SecurityPlayerPrefs::GetInt(prefs_keys::THEME, 0);

  texts_chip.clear(), texts_coin.clear(), texts_powerup_count.clear();
  texts_key.clear(), texts_exp.clear(), texts_level.clear();
  gages_level.clear();
  texts_tier.clear(), texts_puzzle_sum.clear(), texts_puzzle_cap.clear(), texts_puzzle.clear();
  texts_piece.clear(), texts_powerups.clear();
  gages_puzzle.clear();
  _balls_more.clear(), _balls_pool.clear(), _balls_extra.clear();
  balls.clear(), cards.clear(), cells.clear(), numbers_board.clear();

  isPlaying = false;
  isRoundOver = false;
  isPurchasing = false;
  isLoaded = false;
  _rewardData.clear();
  _jobs.clear();
  _userData.reset();

  OpenIntro();
  SendServerCheck();
}

void Game::Update(float dt) {
  DeliverNotifications();
  if (!isLoaded) return;
  if (isPlaying) timer_played += dt;
  if (timer < timer_until) timer += dt;
  RunJobs(dt);
}

void Game::RunJobs(float dt) {
  // From the end, so that removals need no copying; jobs appended by an action wait for the next frame.
  for (int i = static_cast<int>(_jobs.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(_jobs.size())) continue;  // an action emptied the queue
    if (!_jobs[i].action || _jobs[i].OwnerGone()) {
      _jobs.erase(_jobs.begin() + i);
      continue;
    }
    _jobs[i].timer -= dt;
    if (_jobs[i].timer <= 0) {
      auto action = std::move(_jobs[i].action);
      _jobs.erase(_jobs.begin() + i);
      action();
    }
  }
}

void Game::OnApplicationPause(bool paused) {
  auto now = platform::TheClock().NowUtc();
  if (paused) {
    time_paused = now;
    _pauseRecorded = true;
    SecurityPlayerPrefs::SetString(prefs_keys::LAST_OPEN, FormatDateTime(now));
    return;
  }
  float elapsed = 0;
  if (_pauseRecorded) elapsed = std::chrono::duration<float>(now - time_paused).count();
  _pauseRecorded = false;
  timer_paused += elapsed;

  if (isPlaying) {
    if (timer_paused > 45 || (elapsed > 10 && timer_paused + timer_played > 120)) {
      isPlaying = false;
      ShowAlert(
          currentView, "LOST CONNECTION!", "You've leaved CORVELLA too long to continue playing.", "RESTART",
          [this] { StopRound(true, ""); }, false, false);
    } else {
      // The pending call comes at once; the rest is caught up by shortening the next waits.
      timer_paused -= std::max(timer_until - timer, 0.0f);
      timer = timer_until;
    }
    return;
  }

  timer_paused = 0;
  if (currentView && (currentView == mainView || currentView == themeView)) {
    std::string stored = SecurityPlayerPrefs::GetString(prefs_keys::BANNER, "");
    auto last = ParseDateTime(stored);
    if (!last) {
      // Nothing (or nothing readable) stored: start counting from now.
      SecurityPlayerPrefs::SetString(prefs_keys::BANNER, FormatDateTime(now));
      last = now;
    }
    if (*last + std::chrono::hours(4) < now) GetNode().StartRoutine(RequestBannerInfo(true));
  }
}

}  // namespace game
