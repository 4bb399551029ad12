/*
 * Runs the actual game headless on a given scene, with network answers, settings and random
 * numbers under the benchmark's control. World sets up the services, the constructor starts the
 * game on them and enters a room, and StartRound queues the server's answer before asking for
 * cards. Step then moves everything on by one frame of virtual time, so the loops never wait for a
 * real clock. End destroys the game before World, because the game was given plain pointers into
 * it.
 */
#include "real_round.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/resources.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/round/card.h"
#include "game/round/cell.h"
#include "game/round/round_data.h"
#include "game/round/round_scenario.h"
#include "game/round/statics.h"
#include "game/round/user_round_data.h"
#include "game/ui/labeled_button.h"
#include "platform/device/device.h"
#include "platform/http/scripted_transport.h"
#include "platform/paths.h"
#include "platform/prefs/preference_store.h"
#include "platform/random.h"

namespace bench {

namespace {
constexpr const char* SERVER = "http://bench.test";
constexpr int64_t CHIPS = 1'000'000;
}  // namespace

struct RealRound::World {
  std::filesystem::path dir;
  platform::SeededRandom random{6};
  std::unique_ptr<platform::ScopedRandom> scoped_random;
  std::unique_ptr<platform::PreferenceStore> store;
  std::unique_ptr<platform::Device> device;
  platform::ScriptedTransport transport;

  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvella-bench-XXXXXX").string();
    // mkdtemp replaces the X letters in place. If it fails, dir stays empty, and the destructor
    // then has no folder to remove.
    if (mkdtemp(pattern.data())) dir = pattern;
    platform::SetDataDirectory(dir);
    platform::SetCacheDirectory(dir / "cache");
    scoped_random = std::make_unique<platform::ScopedRandom>(random);
    store = std::make_unique<platform::PreferenceStore>(dir / "prefs");
    game::SecurityPlayerPrefs::Install(
        store.get(),
        {"0123456789abcdefghijklmnopqrstuvw", "zyxwvutsrqponmlkjihgfedcba9876543", {1, 2, 3, 4, 5, 6, 7, 8}});
    device = std::make_unique<platform::Device>(platform::DeviceSettings{}, platform::DeviceMode::Headless);
    engine::Resources::Instance().LoadManifest(std::string(CORVELLA_BINARY_DIR) + "/assets/manifest.json");
  }
  ~World() {
    // The prefs were installed with a plain pointer to the store, so they are detached before it
    // is destroyed. The folder goes after the store that was opened in it.
    game::SecurityPlayerPrefs::Uninstall();
    store.reset();
    platform::SetDataDirectory({});
    platform::SetCacheDirectory({});
    // With an error code, remove_all reports a failed deletion instead of throwing, which would
    // end the process from a destructor.
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
};

namespace {
// The live real round, ended by an exit handler registered after the game's audio device came to
// be: handlers run before the statics built earlier are destroyed, so the game goes while its device
// still stands (a benchmark keeps its scene in a static that outlives the device).
RealRound* g_live = nullptr;
void EndLiveRound() {
  if (g_live) g_live->End();
}
}  // namespace

RealRound::RealRound(engine::Scene& scene) : _world(std::make_unique<World>()), _scene(scene) {
  game::GameServices services;
  services.settings.server_url = SERVER;
  services.settings.cipher_key = "q7w8e9r0t1y2u3i4o5p6a7s8d9f0g1h2";
  services.transport = &_world->transport;
  services.device = _world->device.get();
  _game = &scene.CreateNode("Game").AddComponent<game::Game>(std::move(services));
  Step(1.0f / 60);  // the first run; its server check stays unanswered
  game::testing::EnterRoom(*_game, 1, CHIPS);
  Step(1.0f / 60);
  g_live = this;
  std::atexit(EndLiveRound);
}

RealRound::~RealRound() {
  End();
}

// Clearing g_live makes the exit handler do nothing after an explicit End. Roots are taken from
// the last to the first, so that removing one leaves the indices still to visit unchanged, and
// roots already dead are skipped.
void RealRound::End() {
  if (g_live == this) g_live = nullptr;
  game::Game::isPlaying = false;
  // Every root the game made goes with it (views, popups, the loading overlay).
  for (size_t i = _scene.RootCount(); i-- > 0;)
    if (_scene.GetRoot(i).IsAlive()) _scene.DestroyImmediate(_scene.GetRoot(i));
  _scene.ReleaseDestroyed();
  _game = nullptr;
  _world.reset();
}

void RealRound::Step(float dt) {
  _world->transport.Advance(dt);
  _scene.BeginFrame(dt);
  _scene.ReleaseDestroyed();
  _scene.RunNetworkPump();
  _scene.RunFixedSteps();
  _scene.RunUpdates();
  _scene.RunRoutines();
  _scene.RunTweens();
  _scene.RunDestroyQueue();
  if (_daub) Daub();
  if (_keep && game::Game::isPlaying) {
    // The count is raised again as soon as it drops below 1000, well before it could reach 0.
    if (game::Statics::RoundData && game::Statics::RoundData->CountBingosLeft < 1000)
      game::Statics::RoundData->CountBingosLeft = 1'000'000;
    // Multiplying by 37 modulo 75 reaches every remainder once, so the new pool holds 1 to 75
    // without repeats, beginning 38, 75, 37.
    if (_game->_balls_pool.empty())
      for (int32_t n = 1; n <= 75; ++n) _game->_balls_pool.push_back((n * 37) % 75 + 1);
  }
}

bool RealRound::StartRound(int32_t cards) {
  const auto& theme = (*game::Statics::ThemeData)[_game->_theme];
  // The answer is queued before OnCard asks for the round. It carries the balance after the
  // purchase: 8 cards at a cost of, say, 500 take 4000 off the chips. The cast makes the product
  // 64 bits wide.
  _world->transport.Expect(std::string(SERVER) + "/play/startRound",
                           platform::HttpResponse::Ok(game::testing::StartRoundAnswer(
                               _game->_userData->chip - static_cast<int64_t>(cards) * theme.cost)));
  _game->OnCard(cards);
  // The start gets at most 1800 frames, or 30 virtual seconds; after that the result is false.
  for (int frame = 0; frame < 60 * 30 && !game::Game::isPlaying; ++frame) Step(1.0f / 60);
  return game::Game::isPlaying;
}

// A round that is not running at the time of the call gives true without a step.
bool RealRound::RunUntilOver(float seconds) {
  for (float t = 0; t < seconds && game::Game::isPlaying; t += 1.0f / 60) Step(1.0f / 60);
  return !game::Game::isPlaying;
}

bool RealRound::RunUntilRoom(float seconds) {
  for (float t = 0; t < seconds && _game->currentView != _game->themeView; t += 1.0f / 60) Step(1.0f / 60);
  return _game->currentView == _game->themeView;
}

void RealRound::KeepPlaying() {
  _keep = true;
}

void RealRound::Daub() {
  if (!game::Game::isPlaying || !game::Statics::RoundData) return;
  // The loop walks a copy because taps and clicks run game code that may change the list. For the
  // same reason card is tested again for each cell and before its button is used.
  const auto cards = _game->_cards;
  for (const auto& card : cards) {
    if (!card || card->IsFullBingo()) continue;
    for (int32_t x = 0; x < game::Game::BOARD_X; ++x)
      for (int32_t y = 0; y < game::Game::BOARD_Y; ++y) {
        game::Cell* cell = card ? card->GetCell(x, y) : nullptr;
        if (cell && !cell->isMarked && game::Statics::RoundData->IsNumberCalled(card->Number(x, y)))
          card->OnCellTap(x, y);
      }
    if (!_claim || !card) continue;
    if (game::LabeledButton* bingo = card->BingoButton())
      if (engine::Button* button = bingo->Button(); button && button->IsInteractable()) button->Click();
  }
}

}  // namespace bench
