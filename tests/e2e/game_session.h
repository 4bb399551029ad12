// The real client in process against a real corvella-server on loopback: the Game on a headless
// engine with the virtual clock, the curl transport, a seeded random generator, a settings store in
// a folder of its own and the automation driver. Time moves only through Step and the Run helpers;
// while a request is in flight each frame waits (a little real time) for the network, so the
// virtual clock never outruns the server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/driver/driver.h"
#include "engine/engine.h"
#include "game/core/game.h"
#include "platform/device/device.h"
#include "platform/http/curl_transport.h"
#include "platform/notify/notification_center.h"
#include "platform/prefs/preference_store.h"
#include "platform/random.h"
#include "platform/social/social_sdk.h"
#include "platform/store/sandbox_store.h"
#include "platform/testing/temp_folder.h"
#include "server_process.h"

namespace e2e_test {

class AutoDaub;

struct GameSessionOptions {
  int width = 1136, height = 640;  // the screen (and safe area) in pixels
  uint64_t seed = 7;
  // Drawing costs most of a frame; only runs that take screenshots need it.
  engine::DisplayMode display = engine::DisplayMode::None;
  std::vector<std::string> server_args;  // appended to the development server's
  // A sandbox store (corvella-store) beside the server, and what the player answers it.
  bool store = false;
  platform::StoreOutcome store_outcome = platform::StoreOutcome::Buy;
  // A server already running (its base address; another session's, or one of the caller's): none
  // is started then. Its database, when given, is where ServerAccount reads the account (read-only).
  std::string server_url;
  std::filesystem::path server_database;
  // The sandbox social account a Facebook login picks (none: the sign-in sheet asks).
  std::optional<std::string> social_account;
};

class GameSession {
 public:
  static constexpr float FRAME = engine::Driver::FRAME;

  explicit GameSession(const std::string& label, GameSessionOptions options = {});
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  game::Game& GetGame() { return *_game; }
  platform::SandboxSocialSdk& Social() { return *_social; }
  platform::Device& GetDevice() { return *_device; }
  engine::Driver& Drive() { return *_driver; }
  engine::Scene& GetScene() { return _engine->GetScene(); }
  const std::filesystem::path& Dir() const { return _folder.Path(); }

  // The client killed and started again on the same data folder, server and store (at the intro).
  void Relaunch();
  // The sandbox store the game buys from (with GameSessionOptions::store), else none.
  platform::SandboxStore* Store() { return _sandboxStore.get(); }
  // Whether a purchase with the Die outcome has completed at the store since the last launch.
  bool Died() const { return _died; }

  // One frame; then, when auto-daubing is on, one daub pass (which may run frames of its own).
  void Step(float dt = FRAME);
  void Advance(float seconds);
  // Frames until `done` holds, at most `timeout` seconds of virtual time; whether it held.
  bool RunUntil(const std::function<bool()>& done, float timeout);
  // Frames until `path` names one active node; the driver's message when it never does.
  engine::DriverResult WaitFor(const std::string& path, float timeout);

  // The intro's guest button, then the lobby.
  engine::DriverResult LoginAsGuest();
  // Closes the event and news popups the lobby shows after a login.
  void CloseAnnouncements();

  // Claims the card counts 5 to 8 of a normal room that the account's level opened, sending the
  // request the room's tap-to-unlock buttons send (without their reward popups).
  engine::DriverResult UnlockCardCounts(int32_t theme_id);

  // The answer to the next request for `path` ("/play/endRound") is lost on its way back: the server
  // gets the request and applies it, the client sees a connection error.
  void LoseNextAnswer(const std::string& path) { _lossy.lose_path = path; }

  // The auto-daub helper runs after every frame while set (nullptr stops it).
  void SetAutoDaub(AutoDaub* daub) { _daub = daub; }

  // The account as the server keeps it (read from its database), by the logged-in user's id.
  struct Account {
    int64_t chip = 0, coin = 0, level = 0, key = 0, play_count = 0, exp = 0;
  };
  std::optional<Account> ServerAccount() const;

  // The client's local-notification service (kept in its data folder) and what it showed.
  platform::NotificationCenter& Notifications() { return *_notifications; }
  platform::RecordingPresenter& ShownNotifications() { return _shown; }

 private:
  platform::testing::TempFolder _folder;
  std::unique_ptr<ServerProcess> _server;  // none when the session plays on a server of another
  std::filesystem::path _database;
  void StartClient();
  void StopClient();

  GameSessionOptions _options;
  std::unique_ptr<ServerProcess> _storeProcess;
  std::unique_ptr<platform::SandboxStore> _sandboxStore;
  bool _died = false;
  platform::SeededRandom _random;
  std::unique_ptr<platform::ScopedRandom> _scopedRandom;
  std::unique_ptr<platform::PreferenceStore> _store;
  std::unique_ptr<platform::Device> _device;
  platform::CurlTransport _transport;
  // The game's transport: the curl one, losing an answer when asked to.
  class LossyTransport final : public platform::Transport {
   public:
    explicit LossyTransport(platform::Transport& inner) : _inner(inner) {}
    platform::HttpRequestId Get(const std::string& url, platform::HttpCompletion done) override;
    void Cancel(platform::HttpRequestId id) override { _inner.Cancel(id); }
    void Pump() override { _inner.Pump(); }
    size_t InFlight() const override { return _inner.InFlight(); }
    std::string lose_path;

   private:
    platform::Transport& _inner;
  };
  LossyTransport _lossy{_transport};
  std::unique_ptr<platform::SandboxSocialSdk> _social;
  platform::RecordingPresenter _shown;
  std::unique_ptr<platform::NotificationCenter> _notifications;
  std::unique_ptr<engine::Engine> _engine;
  std::unique_ptr<engine::Driver> _driver;
  game::Game* _game = nullptr;
  AutoDaub* _daub = nullptr;
  bool _daubing = false;
};

// The server's catalogue file, which the lobby and rooms are checked against.
nlohmann::json Catalogue();
// The themes the lobby lists, in tile order: the special ones, then the normal ones, each in
// catalogue order.
std::vector<nlohmann::json> TileOrder(const nlohmann::json& catalogue);
// The first normal room of the catalogue: its tile index in the lobby and its record.
std::pair<size_t, nlohmann::json> FirstNormalRoom();

// A button that has grown in, with its popup, and takes presses.
bool ButtonReady(engine::Driver& driver, const std::string& path);

// The lobby's theme tiles.
inline const std::string TILES = "MainView/Main Base/Mask/Content";
// Pages the lobby with its arrows until tile `index` is in view, then taps it.
engine::DriverResult OpenTile(GameSession& session, size_t index);

}  // namespace e2e_test
