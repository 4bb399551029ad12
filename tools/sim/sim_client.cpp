/*
 * Plays the real client without a display, one virtual frame at a time, and compares what each
 * round paid on screen with the account the server holds. The constructor builds the services, the
 * engine and the Game; Login must succeed before PlayRound, which needs the theme and user data it
 * brings. Waits go through RunUntil, which steps the engine until a condition holds or virtual
 * time runs out. PlayRound daubs cards inside one such wait, answers popups inside the next, then
 * fills the record. Data directories, installed preferences and Game::isPlaying are global state,
 * so the destructor resets them.
 */
#include "tools/sim/sim_client.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include "engine/audio/audio_device.h"
#include "engine/button.h"
#include "engine/driver/driver.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "game/core/build_settings.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/round/card.h"
#include "game/round/round_data.h"
#include "game/round/statics.h"
#include "game/round/user_round_data.h"
#include "game/ui/labeled_button.h"
#include "platform/device/device.h"
#include "platform/http/curl_transport.h"
#include "platform/paths.h"
#include "platform/prefs/preference_store.h"
#include "platform/random.h"

namespace sim {

namespace {

// While a request is in flight the frame waits (a little real time) for the network, so the
// virtual clock never outruns the server.
class NetworkWait : public engine::Component {
 public:
  explicit NetworkWait(platform::CurlTransport& transport) : _transport(transport) {}
  void Update(float) override {
    // This is real time, while RunUntil counts virtual time. At 30 frames a second a 20 second
    // timeout is about 600 frames, which leaves a silent server roughly 12 real seconds.
    if (_transport.InFlight() > 0) _transport.WaitForActivity(std::chrono::milliseconds(20));
  }
  const char* TypeName() const override { return "NetworkWait"; }

 private:
  platform::CurlTransport& _transport;
};

// Accepts null, so the result of a node lookup can be passed straight in.
bool Active(engine::Node* node) {
  return node && node->IsActiveInHierarchy() && !node->IsDestroying();
}

// PlayRound takes this sum before and after a round; a difference means a type 0 theme gained a
// tier meanwhile. It is 0 while no theme data is loaded.
int32_t TierSum(const game::Game& game) {
  int32_t sum = 0;
  if (game._themeData)
    for (const auto& theme : *game._themeData)
      if (theme.type == 0) sum += theme.tier;
  return sum;
}

}  // namespace

SimClient::SimClient(int32_t account, const std::string& server_url,
                     std::optional<std::filesystem::path> database, const std::filesystem::path& folder,
                     const PlayerModel& model, uint64_t seed)
    : _account(account), _database(std::move(database)), _model(model), _folder(folder), _rng(seed) {
  // The client's generator and the player's _rng start from the same seed but are separate, so
  // drawing a miss does not shift the client's own random sequence.
  _random = std::make_unique<platform::SeededRandom>(seed);
  _scopedRandom = std::make_unique<platform::ScopedRandom>(*_random);
  std::filesystem::create_directories(_folder / "cache");
  platform::SetDataDirectory(_folder);
  platform::SetCacheDirectory(_folder / "cache");

  std::string error;
  auto settings = game::LoadBuildSettings(std::string(CORVELLA_REPO_DIR) + "/app/dev-settings.json", &error);
  // Settings that cannot be loaded are replaced by defaults, and the server URL from the caller
  // wins in both cases.
  if (!settings) settings.emplace();
  settings->server_url = server_url;
  _store = std::make_unique<platform::PreferenceStore>(_folder);
  game::SecurityPlayerPrefs::Install(
      _store.get(), {settings->prefs_key_password, settings->prefs_cipher_password, settings->prefs_salt});
  engine::AudioDevice::Install(engine::AudioDevice::Open(engine::AudioOutput::Silent));
  engine::Resources::Instance().LoadManifest(std::string(CORVELLA_BINARY_DIR) + "/assets/manifest.json");

  engine::EngineOptions options;
  options.display = engine::DisplayMode::None;
  _engine = engine::Engine::Create(options, &error);
  if (!_engine) _engine = std::make_unique<engine::Engine>();
  _device = std::make_unique<platform::Device>(
      platform::DeviceSettings{game::Game::APP_ID, game::Game::PROJECT_VERSION},
      platform::DeviceMode::Headless);
  platform::ScreenMetrics screen;
  screen.width = 1136, screen.height = 640, screen.safe_area = {0, 0, 1136, 640};
  _device->SetScreenForTests(screen);
  _transport = std::make_unique<platform::CurlTransport>();

  game::GameServices services;
  services.settings = *settings;
  services.transport = _transport.get();
  services.device = _device.get();
  _engine->GetScene().CreateNode("Network Wait").AddComponent<NetworkWait>(*_transport);
  // _game does not own the component: it belongs to the scene and is valid only until _engine is
  // reset. The Game in turn holds raw pointers to the transport and device, which must outlive it.
  _game = &_engine->GetScene().CreateNode("Game").AddComponent<game::Game>(std::move(services));
  _driver = std::make_unique<engine::Driver>(*_engine);
}

// The order matters: the driver refers to the engine, so it goes first, and the preferences are
// uninstalled before the store whose raw pointer they were given.
SimClient::~SimClient() {
  _driver.reset();
  _engine.reset();  // the Game and its routines go before the services they use
  // The flag is static and would outlive this client. Left true, it would make the next client's
  // wait for the round to start succeed at once.
  game::Game::isPlaying = false;
  game::SecurityPlayerPrefs::Uninstall();
  _store.reset();
  platform::SetDataDirectory({});
  platform::SetCacheDirectory({});
}

void SimClient::Step() {
  _engine->Step(_model.frame);
  // The clock moves by exactly what the engine was given, so reaction delays measured in _now
  // match game time.
  _now += _model.frame;
}

// The condition is tested before the first step, so one that already holds costs no frame, and it
// runs again before each further step, which lets callers do work inside it. The timeout is in
// virtual seconds. A condition that is always false makes a plain pause: 0.5 at 30 frames a second
// is about 15 frames.
bool SimClient::RunUntil(const std::function<bool()>& done, float timeout) {
  for (double waited = 0; !done(); waited += _model.frame) {
    if (waited >= timeout) return false;
    Step();
  }
  return true;
}

bool SimClient::Login(std::string* error) {
  auto find = [this](const char* path) { return Active(_driver->Find(path)); };
  if (!RunUntil([&] { return find("IntroView/Login/Guest Button"); }, 20)) {
    *error = "no guest button";
    return false;
  }
  if (auto tap = _driver->Tap("IntroView/Login/Guest Button"); !tap) {
    *error = tap.message;
    return false;
  }
  // The view alone is not enough: Level, ReadServer and PlayRound all depend on the user data.
  if (!RunUntil([&] { return find("MainView") && _game->_userData.has_value(); }, 20)) {
    *error = "no lobby";
    return false;
  }
  // The lobby's own popups (daily bonus and the like) are answered like the results'.
  for (int i = 0; i < 40 && AnswerPopups(); ++i) RunUntil([] { return false; }, 0.5f);
  return true;
}

int32_t SimClient::Level() const {
  return _game->_userData ? _game->_userData->level : 0;
}

// Gives nothing without a local database, before login, when the file cannot be opened or when the
// user has no row.
std::optional<ServerAccount> SimClient::ReadServer() const {
  if (!_database || !_game->_userData) return std::nullopt;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(_database->c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, so it has to be closed here too.
    sqlite3_close(db);
    return std::nullopt;
  }
  // The server may be writing at this moment; waiting up to five seconds avoids failing at once on
  // a lock.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* statement = nullptr;
  std::optional<ServerAccount> account;
  // The column order must match the field order of ServerAccount, which is filled by position.
  if (sqlite3_prepare_v2(db, "SELECT chip, coin, exp, level, key FROM users WHERE user_id = ?", -1,
                         &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(statement, 1, _game->_userData->user_id);
    if (sqlite3_step(statement) == SQLITE_ROW)
      account = ServerAccount{sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                              sqlite3_column_int64(statement, 2), sqlite3_column_int64(statement, 3),
                              sqlite3_column_int64(statement, 4)};
  }
  // Finalizing a null statement does nothing, so this also covers a failed prepare. It must come
  // before the close, which refuses while a statement is still open.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return account;
}

// One frame of the player's attention. An entry in _seen is 0 while the number is uncalled, the
// time it was noticed once called, and -1 when it will be missed. Zero can serve as a mark because
// the clock is already past it when a round runs.
void SimClient::DaubPass() {
  std::uniform_real_distribution<double> chance(0, 1);
  // PlayRound empties _seen before each round, so the first pass with cards on the table lands
  // here and resets both tables.
  if (_seen.size() != _game->_cards.size()) {
    _seen.assign(_game->_cards.size(), std::vector<double>(25, 0));
    _bingoLit.assign(_game->_cards.size(), 0);
  }
  if (!game::Statics::RoundData) return;
  for (size_t k = 0; k < _game->_cards.size(); ++k) {
    game::Card* card = _game->_cards[k].Get();
    // isPlaying is read again for each card and before each press, so a tap that ends the round
    // stops those after it.
    if (!card || !game::Game::isPlaying) continue;
    for (int32_t x = 0; x < 5; ++x)
      for (int32_t y = 0; y < 5; ++y) {
        game::Cell* cell = card->GetCell(x, y);
        // Cells are stored column by column in x: x 2, y 3 is entry 13 of 25.
        double& seen = _seen[k][static_cast<size_t>(5 * x + y)];
        if (!cell || cell->isMarked || seen < 0) continue;
        if (seen == 0) {
          // The miss is drawn once, when the call is first noticed. Drawing it every frame would
          // make nearly every cell a miss in the end.
          if (game::Statics::RoundData->IsNumberCalled(card->Number(x, y)))
            seen = chance(_rng) < _model.miss ? -1 : _now;
          continue;
        }
        // With a reaction of 0.8 and 30 frames a second the tap comes about 24 frames after the
        // call was noticed. A cell that stays unmarked is tapped again on the next pass.
        if (_now - seen >= _model.reaction && game::Game::isPlaying) card->OnCellTap(x, y);
      }
    engine::Button* bingo = card->BingoButton() ? card->BingoButton()->Button() : nullptr;
    if (bingo && bingo->IsInteractable()) {
      if (_bingoLit[k] == 0) _bingoLit[k] = _now;
      if (_now - _bingoLit[k] >= _model.reaction && game::Game::isPlaying) {
        bingo->Click();
        // Clearing the time makes a button that is still lit, or lit again later, wait a full
        // reaction before the next press.
        _bingoLit[k] = 0;
      }
    }
  }
  if (_model.powerups == PowerupPolicy::Use && _game->powerupGage && game::Game::isPlaying)
    if (engine::Node* offer = _game->powerupGage->Find("Powerup"); Active(offer)) {
      auto* image = offer->GetComponent<engine::Image>();
      // An offer showing this sprite is left alone; other active offers are clicked as soon as
      // they are seen.
      const bool shop = image && image->GetSprite() && image->GetSprite()->name == "bt_shop";
      if (!shop)
        if (auto* button = offer->GetComponent<engine::Button>()) button->Click();
    }
}

bool SimClient::AnswerPopups() {
  // The buttons a player presses, best first; only those in the topmost popup count.
  const bool keys = _game->_userData && game::Statics::UserRoundData &&
                    _game->_userData->key >= game::Statics::UserRoundData->earned_chest;
  std::vector<std::string> wanted = {"Collect Button", "Continue Button",  "OK Button",
                                     "Check Button",   "New Theme Button", "Close"};
  // The chest is opened only when the keys cover all chests earned: 2 keys for 3 chests means
  // Skip. Placing pieces, when possible, goes ahead of either.
  wanted.insert(wanted.begin(), keys ? "Open Chest Button" : "Skip Button");
  if (_game->CanPlacePieces(_game->_theme)) wanted.insert(wanted.begin(), "Add Button");
  engine::Node* top = nullptr;
  std::vector<engine::Node*> buttons;
  // Nodes come in draw order, so the last popup visited is the one on top.
  _engine->GetScene().VisitDrawOrder([&](engine::Node& node) {
    if (node.GetName() == "Popup" && !node.IsDestroying()) top = &node;
    if (std::find(wanted.begin(), wanted.end(), node.GetName()) != wanted.end()) buttons.push_back(&node);
  });
  if (!top) return false;
  // Names are the outer loop, so preference decides before draw order does.
  for (const auto& name : wanted)
    for (engine::Node* node : buttons) {
      if (node->GetName() != name || !Active(node)) continue;
      bool inside = false;
      // Climbs the parents to see whether the button belongs to the top popup; one in a popup
      // underneath is passed over.
      for (engine::Node* up = node; up && !inside; up = up->GetParent()) inside = up == top;
      auto* button = node->GetComponent<engine::Button>();
      if (!inside || !button || !button->IsInteractable()) continue;
      button->Click();
      return true;
    }
  return true;  // a popup without a button to press yet (counting up, waiting)
}

// Gives no record if the round cannot be started. Once play has begun there is always a record,
// even when the results never settle or never lead back to the room; mismatch or *error then tells
// so.
std::optional<RoundRecord> SimClient::PlayRound(int32_t round, std::string* error) {
  game::Game& game = *_game;
  if (!game._themeData || !game._userData) {
    *error = "not logged in";
    return std::nullopt;
  }
  std::vector<int32_t> rooms;
  for (size_t i = 0; i < game._themeData->size(); ++i) {
    const auto& theme = (*game._themeData)[i];
    // The positive cost also protects the division by cost below.
    if (theme.type == 0 && theme.open_level <= game._userData->level && theme.cost > 0)
      rooms.push_back(static_cast<int32_t>(i));
  }
  if (rooms.empty()) {
    *error = "no normal room open";
    return std::nullopt;
  }
  // Successive rounds go through the open rooms in turn: with 3 rooms, round 4 takes entry 1.
  const int32_t index = rooms[static_cast<size_t>(round) % rooms.size()];
  const auto& theme = (*game._themeData)[static_cast<size_t>(index)];
  const int64_t cost = theme.cost;
  // With 250 chips, a cost of 100 and 4 cards wanted, 2 cards are bought.
  const auto cards = static_cast<int32_t>(std::min<int64_t>(_model.cards, game._userData->chip / cost));
  if (cards < 1) {
    *error = "out of chips";
    return std::nullopt;
  }

  RoundRecord record;
  record.account = _account, record.round = round, record.theme = theme.theme_name.value_or("");
  record.level_before = game._userData->level, record.cards = cards, record.stake = cost * cards;
  // Everything to compare against is read before the room opens, ahead of the stake being paid.
  const auto before = ReadServer();
  const int32_t tiers_before = TierSum(game);
  const int64_t chip_before = game._userData->chip, coin_before = game._userData->coin,
                exp_before = game._userData->exp;

  game.OpenTheme(index);
  RunUntil([] { return false; }, 0.5f);
  game.OnCard(cards);
  if (!RunUntil([] { return game::Game::isPlaying; }, 40)) {
    *error = "the round never started";
    for (int i = 0; i < 20 && AnswerPopups(); ++i) RunUntil([] { return false; }, 0.5f);
    return std::nullopt;
  }
  _seen.clear();
  RunUntil(
      [&] {
        // The daubing happens inside the condition and so once a frame; isPlaying is tested
        // afterwards because a press may have ended the round.
        DaubPass();
        return !game::Game::isPlaying;
      },
      900);
  // The results and whatever follows them, until the room shows with no popup over it.
  double last_press = -1;
  // Popups are tried first, at most every 0.4 virtual seconds, and the room counts as reached only
  // when none is open. A popup with nothing to press yet also restarts that interval. Starting
  // last_press at -1 lets the first try happen at once.
  const bool back = RunUntil(
      [&] {
        const bool in_room =
            game.currentView && game.currentView == game.themeView && Active(game.themeView.Get());
        if (_now - last_press >= 0.4) {
          if (AnswerPopups())
            last_press = _now;
          else if (in_room && !game.isRoundOver)
            return true;
          else if (in_room)
            return true;
        }
        return false;
      },
      300);
  if (!back) *error = "the results never led back to the room";

  const auto& earned = game::Statics::UserRoundData;
  if (earned) {
    record.chip_won = earned->earned_chip, record.coin_won = earned->earned_coin,
    record.exp_won = earned->earned_exp;
    record.bingos = static_cast<int32_t>(earned->bingo_rank.size());
    record.chests = earned->earned_chest, record.chests_opened = earned->opened_chest;
    record.pieces = earned->earned_piece;
    record.powerups_used = std::accumulate(earned->used_powerups.begin(), earned->used_powerups.end(), 0);
    record.doubled = earned->used_powerups[7] > 0 || earned->used_powerups[8] > 0;
    record.settled = earned->claimed;
  }
  record.tiers = TierSum(game) - tiers_before;
  record.level_after = game._userData->level;
  record.chip_after = game._userData->chip, record.coin_after = game._userData->coin,
  record.exp_after = game._userData->exp;

  // What the client showed against what the server keeps.
  std::string mismatch;
  // Collects every difference in one string, separated by semicolons, instead of stopping at the
  // first.
  auto expect = [&](const char* what, int64_t client, int64_t server) {
    if (client != server)
      mismatch += std::string(mismatch.empty() ? "" : "; ") + what + " client " + std::to_string(client) +
                  " server " + std::to_string(server);
  };
  // Doubling, a level gained or a tier gained changes the account beyond the popup's figures, so
  // those rounds skip the sums on winnings.
  const bool plain = !record.doubled && record.level_after == record.level_before && record.tiers == 0;
  record.checked = record.settled && plain;
  if (!record.settled) {
    mismatch = "not settled";
  } else if (auto after = ReadServer()) {
    // What the screen shows must equal the stored account in any settled round, plain or not.
    expect("chips on screen", record.chip_after, after->chip);
    expect("coins on screen", record.coin_after, after->coin);
    // The popup's figures against the credit, where the server adds nothing of its own (doubling,
    // level-up rewards, puzzle rewards).
    if (before && plain) {
      // For example 1000 chips before, 400 staked and 250 won must leave 850.
      expect("chips won", before->chip - record.stake + record.chip_won, after->chip);
      expect("coins won", before->coin + record.coin_won, after->coin);
      expect("exp won", before->exp + record.exp_won, after->exp);
    }
  } else if (!_database && plain) {
    // A remote server: the account record of its answer is all there is to compare with.
    expect("chips won", chip_before - record.stake + record.chip_won, record.chip_after);
    expect("coins won", coin_before + record.coin_won, record.coin_after);
    expect("exp won", exp_before + record.exp_won, record.exp_after);
  }
  record.mismatch = mismatch;
  return record;
}

}  // namespace sim
