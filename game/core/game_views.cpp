// Game: the intro, the loading overlay, opening the lobby, going back to it, restarting and the
// network error alert.
#include <algorithm>

#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/ui/labeled_image.h"
#include "game/ui/top_bar.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace game {

void Game::OpenIntro() {
  if (introView) introView->DestroyImmediate();
  engine::Node& view = CreateView("IntroView", 20);
  introView = engine::Ref<engine::Node>(view);

  engine::Node& background = CreateImage("Intro BG", "Images/intro", {0, 0}, 0);
  background.SetParent(&view, engine::Placement::KeepLocal);
  engine::Vec2 size = background.GetSize();
  if (size.x > 0 && size.y > 0) background.SetScale(std::max(S_WIDTH / size.x, S_HEIGHT / size.y));

  // The login buttons are built in this container (the view's second child).
  engine::Node& container = GetScene().CreateNode("Login", &view);
  container.SetSizeDelta({0, 0});
  container.SetLocalPosition(W_POSITION);
  currentView = introView;
}

void Game::StartLoading(const std::string& message) {
  if (!loadingView) {
    engine::Node& view = CreateView("LoadingView", 100);
    loadingView = engine::Ref<engine::Node>(view);
    // Fully transparent, and it takes every tap while the overlay shows.
    engine::Node& blocker = CreateImage("", "", {W_WIDTH, W_HEIGHT}, engine::Color::Clear(), 0);
    blocker.SetParent(&view, engine::Placement::KeepLocal);
    blocker.SetLocalPosition(W_POSITION);
    engine::Node& label =
        CreateLabel("Loading", BUTTON_FONT, message, 50, engine::Color::White(), {500, 100}, 4, 1.0f);
    label.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, 0.5f), {1, -1}});
    label.SetParent(&view, engine::Placement::KeepLocal);
    label.SetLocalPosition(W_POSITION);
  }
  loadingView->SetActive(true);
  if (auto* label = loadingView->Find("Loading")) label->GetComponent<engine::Text>()->SetText(message);
}

void Game::EndLoading() {
  if (loadingView) loadingView->SetActive(false);
}

void Game::NetworkError(int32_t error_code, const std::string& message) {
  (void)message;  // the client's error text is for the log, never for the player
  EndLoading();
  // A start that failed charged nothing: the chip counter shows the account again.
  if (_startRoundPending) RestoreChips();
  // A piece placement that failed placed nothing on the server: its board goes back.
  RestorePuzzle();
  if (error_code <= 100) return;
  // A settlement without an answer: the results popup offers to send it again or to leave.
  if (_settling) {
    SettlementFailed();
    return;
  }
  // A lost server check would leave the intro without buttons: CONTINUE asks again.
  std::function<void()> retry;
  if (_serverCheckUnanswered) {
    _serverCheckUnanswered = false;
    retry = [this] { SendServerCheck(); };
  }
  ShowAlert(currentView, "Connection Error", "You need to be connected to the internet.", "CONTINUE",
            std::move(retry), false, false);
}

void Game::OpenGame() {
  SendNotifications();
  texts_chip.clear(), texts_coin.clear(), texts_key.clear(), texts_tier.clear();
  texts_puzzle_sum.clear(), texts_puzzle_cap.clear(), texts_puzzle.clear(), texts_piece.clear();
  texts_exp.clear(), texts_level.clear(), gages_level.clear(), texts_powerup_count.clear();
  texts_powerups.clear(), gages_puzzle.clear();
  isLoaded = true;

  std::vector<std::string> ids;
  for (const auto& product : _productData)
    if (product.type == 1 || product.type == 2) ids.push_back(PREFIX + product.product_id.value_or(""));
  for (const auto& id : EVENT_IAP_ID) ids.push_back(id);
  if (_iapManager) InitializePurchasing(ids);

  auto now = platform::TheClock().NowUtc();
  ticks = ToTicks(now);
  InitGameView();
  InitMainView();
  if (introView) introView->Destroy();
  introView.Reset();

  SetTopBarView(mainView, true);
  if (gameView) gameView->SetActive(false);
  if (mainView) mainView->SetActive(true);
  currentView = mainView;

  int32_t count = SecurityPlayerPrefs::GetInt(prefs_keys::OPEN_COUNT, 0);
  if (count > 5) GetNode().StartRoutine(RequestBannerInfo(platform::TheRandom().Range(0, 99) < 33));
  SecurityPlayerPrefs::SetInt(prefs_keys::OPEN_COUNT, count + 1);

  PlayBackgroundMusic();
  CheckEvent();
  if (isDailyBonus) {
    PlaySound(buttonSound, 1, 0);
    ShowDailyBonus(mainView, 1);
  } else {
    int64_t s = std::chrono::duration_cast<std::chrono::seconds>(dailyBonus_time - FromTicks(ticks)).count();
    if (s > 0) SendNotification(1, s, "⭐Daily Bonus is ready!!", "▶️Come back to Corvella⭐!");
  }
  CheckNews();
}

void Game::GoBackToMain(int32_t theme_index) {
  CancelRound();  // a round still counting down goes with the room it was started from
  SetTopBarView(mainView, true);
  // The first two children (the background and its base) stay; the rest is the last screen's.
  for (engine::Ref<engine::Node> view : {gameView, themeView}) {
    if (!view) continue;
    for (size_t i = view->ChildCount(); i > 2; --i) view->GetChild(i - 1).Destroy();
    view->SetActive(false);
  }
  if (mainView) mainView->SetActive(true);
  if (theme_index >= 0) MoveThemeList(theme_index);
  currentView = mainView;
  if (isDailyBonus) {
    PlaySound(buttonSound, 1, 0);
    ShowDailyBonus(mainView, 1);
  }

  int32_t play_count = _userData ? _userData->play_count : 0;
  if (SecurityPlayerPrefs::GetInt(prefs_keys::PLAY_COUNT, 0) < play_count) {
    CheckEvent();
    CheckNews();
    SecurityPlayerPrefs::SetInt(prefs_keys::PLAY_COUNT, play_count);
  } else {
    auto& random = platform::TheRandom();
    if (random.Range(0, 1) == 0) CheckEvent();
    if (random.Range(0, 1) == 0) CheckNews();
    if (random.Range(0, 99) <= 9) GetNode().StartRoutine(RequestBannerInfo(true));
  }
}

void Game::Restart(bool reset_local_data) {
  if (reset_local_data) ResetLocalData();
  _userData = protocol::UserData{};
  OpenIntro();
  ShowLoginButtons();
  if (gameView) gameView->DestroyImmediate();
  gameView.Reset();
  if (mainView) mainView->DestroyImmediate();
  mainView.Reset();
  // The room belongs to the account that left: the next login builds its own.
  if (themeView) themeView->DestroyImmediate();
  themeView.Reset();
}

void Game::SetTopBarView(engine::Ref<engine::Node> view, bool profileEnabled) {
  if (_topBar) _topBar->SetView(view.Get(), profileEnabled);
}

void Game::UpdateQuestBadge() {
  if (!questNews) return;
  questNews->SetEnable(_questNews > 0);
  if (auto* label = questNews->Label()) label->SetText(std::to_string(_questNews));
}

void Game::ResetLocalData() {
  for (const char* key :
       {prefs_keys::IS_SOUND, prefs_keys::IS_BGM, prefs_keys::IS_CALLER, prefs_keys::IS_NOTIFICATION})
    SecurityPlayerPrefs::SetBool(key, true);
  SecurityPlayerPrefs::SetBool(prefs_keys::IS_REVIEW, false);
  SecurityPlayerPrefs::SetBool(prefs_keys::IS_TOKEN_SENT, false);
  SecurityPlayerPrefs::SetInt(prefs_keys::THEME, 0);
  SecurityPlayerPrefs::SetString(prefs_keys::FB_TOKEN, "");
  SecurityPlayerPrefs::SetInt(prefs_keys::OPEN_COUNT, 0);
  SecurityPlayerPrefs::SetInt(prefs_keys::PLAY_COUNT, 0);
  ReadLocalSettings();
}

}  // namespace game
