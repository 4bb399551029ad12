// Game: operations whose subsystems have not landed yet, kept to the least that lets start-up,
// login and the lobby transitions run. Each one moves to its subsystem's topic file (and leaves
// this file) when that subsystem is built; the comment names where it goes.
#include "engine/node.h"
#include "engine/scene.h"
#include "game/core/game.h"

namespace game {

// Round screen (round/): an empty "GameView" holding its background and base.
void Game::InitGameView() {
  if (gameView) gameView->DestroyImmediate();
  engine::Node& view = CreateView("GameView", 0);
  GetScene().CreateNode("Background", &view);
  GetScene().CreateNode("Base", &view);
  gameView = engine::Ref<engine::Node>(view);
}

// Lobby (progression/): an empty "MainView".
void Game::InitMainView() {
  if (mainView) mainView->DestroyImmediate();
  mainView = engine::Ref<engine::Node>(CreateView("MainView", 10));
}

void Game::MoveThemeList(int32_t) {}                              // lobby (progression/)
void Game::ShowDailyBonus(engine::Ref<engine::Node>, int32_t) {}  // daily bonus (progression/)
void Game::CheckEvent() {}                                        // events (services/)
void Game::CheckNews() {}                                         // news (services/)
engine::Routine Game::RequestBannerInfo(bool) {
  co_return;
}  // banners (services/)
void Game::StopRound(bool, const std::string&) {}                    // round flow (round/)
void Game::InitAds() {}                                              // ads (shop/)
void Game::InitializePurchasing(const std::vector<std::string>&) {}  // store purchasing (shop/)
void Game::FBLogin() {}                                              // social-network bridge (social/)

// Notifications (core/, Part of the notifications topic): scheduling is not built yet.
void Game::SendNotifications() {}
void Game::SendNotification(int32_t, int64_t, const std::string&, const std::string&) {}
void Game::SendNotification(int32_t, const std::string&, const std::string&, const std::string&) {}
void Game::RegisterNotificationChannel() {}
engine::Routine Game::RequestNotificationPermission() {
  co_return;
}

}  // namespace game
