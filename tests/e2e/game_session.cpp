/*
 * Starts a server and, when asked, a store as separate processes, builds a complete game client
 * around them in this process, and drives it frame by frame. The constructor starts the processes
 * once; StartClient and StopClient build and tear down only the client, so Relaunch can repeat
 * them on the same folder. Waiting and login helpers all come down to Step, which advances the
 * engine and then runs the daub pass. Scenarios log in first, since unlocking cards and reading
 * the account need the user's id. The free functions at the end read the catalogue and find lobby
 * tiles.
 */
#include "game_session.h"

#include <sqlite3.h>

#include <fstream>

#include "auto_daub.h"
#include "engine/audio/audio_device.h"
#include "engine/button.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "game/core/build_settings.h"
#include "game/core/security_player_prefs.h"
#include "platform/paths.h"
#include "protocol/requests.h"

namespace e2e_test {

namespace {

// While a request is in flight the frame waits for the network (at most 20 ms of real time), so a
// run of virtual seconds still gives the server the real time it needs to answer.
class NetworkWait : public engine::Component {
 public:
  explicit NetworkWait(platform::CurlTransport& transport) : _transport(transport) {}
  void Update(float) override {
    // With nothing in flight there is no wait at all, so idle virtual time runs as fast as the
    // frames can.
    if (_transport.InFlight() > 0) _transport.WaitForActivity(std::chrono::milliseconds(20));
  }
  const char* TypeName() const override { return "NetworkWait"; }

 private:
  platform::CurlTransport& _transport;
};

}  // namespace

GameSession::GameSession(const std::string& label, GameSessionOptions options)
    : _folder("e2e-" + label), _random(options.seed) {
  // An empty address means the session owns its server, and the database path then comes from its
  // own folder, whatever server_database says.
  if (options.server_url.empty()) {
    _server = std::make_unique<ServerProcess>(DevServerArgs(_folder.Path(), options.server_args));
    _database = _folder / "server.db";
  } else {
    _database = options.server_database;
  }
  // Kept because StartClient takes its settings from here, and Relaunch calls it long after the
  // constructor's argument is gone.
  _options = options;
  // Port 0 lets the system pick a free port, and the client asks Url() for the result. The state
  // file and the process both outlast a Relaunch.
  if (options.store)
    _storeProcess = std::make_unique<ServerProcess>(
        std::vector<std::string>{CORVELLA_STORE_BINARY, "--listen-port", "0", "--catalogue",
                                 std::string(CORVELLA_REPO_DIR) + "/server/catalogue.json", "--key",
                                 std::string(CORVELLA_REPO_DIR) + "/sandbox/dev-store.json", "--state",
                                 (_folder / "store.json").string()});
  StartClient();
}

// Builds the client from the bottom up: folders, settings, preferences, engine and device, then
// the services, and last the Game that uses them. The services are handed over as raw pointers, so
// the session must keep each one alive until the engine is gone.
void GameSession::StartClient() {
  const GameSessionOptions& options = _options;
  _died = false;
  _scopedRandom = std::make_unique<platform::ScopedRandom>(_random);
  platform::SetDataDirectory(_folder / "client");
  platform::SetCacheDirectory(_folder / "client" / "cache");
  std::filesystem::create_directories(_folder / "client" / "cache");

  std::string error;
  auto settings = game::LoadBuildSettings(std::string(CORVELLA_REPO_DIR) + "/app/dev-settings.json", &error);
  if (!settings) {
    // ADD_FAILURE marks the test as failed but does not leave the function, so default settings
    // are put in place to keep the dereferences below valid.
    ADD_FAILURE() << error;
    settings.emplace();
  }
  game::FollowServer(*settings, _server ? _server->Url() : options.server_url);

  _store = std::make_unique<platform::PreferenceStore>(_folder / "client");
  // Installed before the social service and the Game exist, because the token callbacks below go
  // through these preferences.
  EXPECT_TRUE(game::SecurityPlayerPrefs::Install(
      _store.get(), {settings->prefs_key_password, settings->prefs_cipher_password, settings->prefs_salt}));
  engine::AudioDevice::Install(engine::AudioDevice::Open(engine::AudioOutput::Silent));
  EXPECT_TRUE(
      engine::Resources::Instance().LoadManifest(std::string(CORVELLA_BINARY_DIR) + "/assets/manifest.json"))
      << "build the corvella_assets target";

  auto metrics = game::SafeAreaMetrics::Compute(
      static_cast<float>(options.width), static_cast<float>(options.height),
      {0, 0, static_cast<float>(options.width), static_cast<float>(options.height)});
  engine::EngineOptions engine_options;
  engine_options.display = options.display;
  engine_options.width = options.width;
  engine_options.height = options.height;
  engine_options.screen_size = {metrics.S_WIDTH, metrics.S_HEIGHT};
  // Frames are drawn only for a screenshot: software-drawing every frame of a round made a results
  // run take seconds (minutes under the sanitizer) for pictures nobody looks at.
  engine_options.draw = engine::DrawPolicy::OnDemand;
  _engine = engine::Engine::Create(engine_options, &error);
  if (!_engine) {
    ADD_FAILURE() << "no engine: " << error;
    // The scene is used further down even after a failure, so a default engine stands in for the
    // missing one.
    _engine = std::make_unique<engine::Engine>();
  }
  _device = std::make_unique<platform::Device>(
      platform::DeviceSettings{game::Game::APP_ID, game::Game::PROJECT_VERSION},
      platform::DeviceMode::Headless);
  platform::ScreenMetrics screen;
  screen.width = options.width;
  screen.height = options.height;
  screen.safe_area = {0, 0, options.width, options.height};
  _device->SetScreenForTests(screen);

  game::GameServices services;
  services.settings = *settings;
  // Only the game's own requests pass through the lossy wrapper. The store and social services get
  // the curl transport directly, so LoseNextAnswer cannot touch their traffic.
  services.transport = &_lossy;
  services.device = _device.get();
  _notifications =
      std::make_unique<platform::NotificationCenter>(_folder / "client" / "notifications.json", &_shown);
  services.notifications = _notifications.get();
  if (_storeProcess) {
    _sandboxStore = std::make_unique<platform::SandboxStore>(
        _transport, _storeProcess->Url(), _device->UniqueIdentifier(), options.store_outcome);
    // The callback only raises a flag. The client runs on until the caller relaunches it, which
    // clears the flag again.
    _sandboxStore->SetOnDie([this] { _died = true; });
    services.store = _sandboxStore.get();
  }
  platform::SandboxSocialSettings social;
  social.graph_url = settings->graph_url;
  social.scripted_account = options.social_account;
  social.load_token = [] { return game::SecurityPlayerPrefs::GetString("FBAccessToken", ""); };
  social.save_token = [](const std::string& t) { game::SecurityPlayerPrefs::SetString("FBAccessToken", t); };
  _social = std::make_unique<platform::SandboxSocialSdk>(_transport, social);
  services.social = _social.get();
  GetScene().CreateNode("Network Wait").AddComponent<NetworkWait>(_transport);
  // The scene owns the Game; _game is a borrowed pointer that is valid only as long as the engine.
  _game = &GetScene().CreateNode("Game").AddComponent<game::Game>(std::move(services));
  _driver = std::make_unique<engine::Driver>(*_engine);
}

// Matches the path followed by a question mark anywhere in the address: "/play/endRound" matches
// "/play/endRound?a=1" but not "/play/endRounds?a=1", nor an address without a query.
platform::HttpRequestId GameSession::LossyTransport::Get(const std::string& url,
                                                         platform::HttpCompletion done) {
  const size_t at = url.find(lose_path + "?");
  if (lose_path.empty() || at == std::string::npos) return _inner.Get(url, std::move(done));
  // Cleared before sending, so exactly one answer is lost and a retry of the same request gets
  // through.
  lose_path.clear();
  return _inner.Get(url, [done = std::move(done)](platform::HttpResponse) {
    done(platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "the answer was lost"));
  });
}

// The server and store processes end with their members, after the client. _folder is declared
// first and so destroyed last, when nothing writes to it any more.
GameSession::~GameSession() {
  StopClient();
  platform::SetDataDirectory({});
  platform::SetCacheDirectory({});
}

// Takes things down in the reverse order of use: the driver before the engine it refers to, the
// social service before the preferences its callbacks read, and the preferences before the store
// they point to.
void GameSession::StopClient() {
  _driver.reset();
  _engine.reset();  // the Game and its routines go before the services they use
  _game = nullptr;
  _social.reset();
  // This flag is static and outlives the Game, so a client stopped in mid-round would otherwise
  // leave the next one apparently playing.
  game::Game::isPlaying = false;
  game::SecurityPlayerPrefs::Uninstall();
  _store.reset();
  _sandboxStore.reset();
  // Released here so that the old scope has ended before StartClient opens a new one.
  _scopedRandom.reset();
}

// References taken earlier from GetGame, Drive, GetScene, Social or GetDevice are dead afterwards,
// and so is an AutoDaub built on them; fetch them again.
void GameSession::Relaunch() {
  StopClient();
  StartClient();
}

void GameSession::Step(float dt) {
  _engine->Step(dt);
  // A daub pass taps through the driver, which runs frames itself: those frames do not daub again.
  if (_daub && !_daubing) {
    _daubing = true;
    _daub->Pass();
    _daubing = false;
  }
}

void GameSession::Advance(float seconds) {
  // Runs full frames and then a shorter one for the rest: two and a half frames' worth gives two
  // full steps and a half step. The small threshold keeps rounding leftovers from adding another,
  // almost empty frame.
  for (double left = seconds; left > 1e-6; left -= FRAME)
    Step(static_cast<float>(std::min<double>(FRAME, left)));
}

bool GameSession::RunUntil(const std::function<bool()>& done, float timeout) {
  // The condition is tested before the first frame and again after the last, so one that already
  // holds costs no time. A timeout of two frames means three tests and two steps. Frames run
  // inside a daub pass are not counted.
  for (double waited = 0; !done(); waited += FRAME) {
    if (waited >= timeout) return false;
    Step();
  }
  return true;
}

engine::DriverResult GameSession::WaitFor(const std::string& path, float timeout) {
  std::string error;
  // The path is looked up afresh on each test, since the node may not exist yet; one that exists
  // but is inactive keeps the wait going.
  bool found = RunUntil(
      [&] {
        engine::Node* node = _driver->Find(path, &error);
        return node && node->IsActiveInHierarchy();
      },
      timeout);
  if (found) return engine::DriverResult::Ok();
  return engine::DriverResult::Fail("waited " + std::to_string(timeout) + " s for '" + path + "': " + error);
}

engine::DriverResult GameSession::LoginAsGuest() {
  if (auto r = WaitFor("IntroView/Login/Guest Button", 20); !r) return r;
  if (auto r = _driver->Tap("IntroView/Login/Guest Button"); !r) return r;
  if (auto r = WaitFor("MainView", 20); !r) return r;
  CloseAnnouncements();
  return engine::DriverResult::Ok();
}

void GameSession::CloseAnnouncements() {
  // The server's event and news show over the lobby once their pictures arrive: closed here so
  // that the scenarios start on the lobby itself.
  auto shown = [this] {
    std::vector<engine::Node*> found;
    _game->GetScene().VisitDrawOrder([&](engine::Node& node) {
      if (node.GetName() == "Black Screen" && !node.IsDestroying()) found.push_back(&node);
    });
    return found;
  };
  // The result is ignored on purpose: with fewer than two popups after five seconds, whatever is
  // there gets closed.
  RunUntil([&] { return shown().size() >= 2; }, 5);
  for (engine::Node* screen : shown())
    if (engine::Node* close = screen->Find("Image/Close"))
      if (auto* button = close->GetComponent<engine::Button>()) button->Click();
  Step();
}

engine::DriverResult GameSession::UnlockCardCounts(int32_t theme_id) {
  if (!_game->_userData) return engine::DriverResult::Fail("not logged in");
  for (int32_t n = 5; n <= 8; ++n) {
    // -1 stands for no answer yet. Zero is taken as a refusal and a positive result as success,
    // and each count waits for its answer before the next is requested.
    int32_t answered = -1;
    bool sent = _game->SendRequest(protocol::requests::UnlockCard(_game->_userData->user_id, theme_id, n),
                                   [this, &answered](int32_t result, const std::string&) {
                                     _game->EndLoading();  // as the answer's handler does
                                     answered = result;
                                   });
    if (!sent || !RunUntil([&] { return answered >= 0; }, 10))
      return engine::DriverResult::Fail("no answer to unlocking " + std::to_string(n) + " cards");
    if (answered <= 0)
      return engine::DriverResult::Fail("the server refused to unlock " + std::to_string(n) + " cards");
  }
  return engine::DriverResult::Ok();
}

std::optional<GameSession::Account> GameSession::ServerAccount() const {
  if (!_game->_userData) return std::nullopt;
  sqlite3* db = nullptr;
  if (_database.empty()) return std::nullopt;
  std::string path = _database.string();
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
    sqlite3_close(db);
    return std::nullopt;
  }
  // The server may be writing at the same moment, so a locked database is retried for up to five
  // seconds of real time.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* statement = nullptr;
  std::optional<Account> account;
  if (sqlite3_prepare_v2(db, "SELECT chip, coin, level, key, play_count, exp FROM users WHERE user_id = ?",
                         -1, &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(statement, 1, _game->_userData->user_id);
    if (sqlite3_step(statement) == SQLITE_ROW)
      account = Account{sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                        sqlite3_column_int64(statement, 2), sqlite3_column_int64(statement, 3),
                        sqlite3_column_int64(statement, 4), sqlite3_column_int64(statement, 5)};
  }
  // Must come before the close, which SQLite refuses while a statement is open; a null statement
  // is harmless here.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return account;
}

nlohmann::json Catalogue() {
  std::ifstream in(std::string(CORVELLA_REPO_DIR) + "/server/catalogue.json");
  return nlohmann::json::parse(in);
}

std::vector<nlohmann::json> TileOrder(const nlohmann::json& catalogue) {
  std::vector<nlohmann::json> out;
  // One pass per type keeps catalogue order within each group: types 0, 1, 0, 1 come out as the
  // second, fourth, first and third themes. Other types are left out.
  for (int type : {1, 0})
    for (const auto& theme : catalogue["themes"])
      if (theme["type"] == type) out.push_back(theme);
  return out;
}

// With two special themes the index is 2. The catalogue must hold at least one theme.
std::pair<size_t, nlohmann::json> FirstNormalRoom() {
  const auto themes = TileOrder(Catalogue());
  size_t index = 0;
  while (index + 1 < themes.size() && themes[index]["type"] != 0) ++index;
  return {index, themes[index]};
}

bool ButtonReady(engine::Driver& driver, const std::string& path) {
  engine::Node* node = driver.Find(path);
  auto* button = node ? node->GetComponent<engine::Button>() : nullptr;
  if (!button || !button->IsInteractable() || !node->IsActiveInHierarchy()) return false;
  // A popup scales its parent node, not the button, so every ancestor is checked: a button at
  // scale 1 inside a popup at 0.5 is not ready.
  for (engine::Node* n = node; n; n = n->GetParent())
    if (n->GetScale().x < 0.99f) return false;
  return true;
}

engine::DriverResult OpenTile(GameSession& session, size_t index) {
  engine::Driver& driver = session.Drive();
  const std::string path = TILES + "/Theme Button[" + std::to_string(index) + "]";
  engine::Node* tile = driver.Find(path);
  if (!tile) return engine::DriverResult::Fail("no tile " + path);
  // The tile is found once and must stay in the scene while pages turn. Each turn gets 0.6 seconds
  // to slide; after twenty, the tap is tried anyway and its result reported.
  for (int page = 0; page < 20 && !driver.Reachable(*tile); ++page) {
    if (auto r = driver.Tap("MainView/Main Base/Next Button"); !r) return r;
    session.Advance(0.6f);
  }
  return driver.Tap(path);
}

}  // namespace e2e_test
