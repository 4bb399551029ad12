// SimClient: one simulated player. The real client (Game on a headless engine, the curl transport,
// a settings store in a folder of its own) logs in as a guest and plays rounds on the virtual clock:
// it taps called numbers after a reaction delay, misses some, presses BINGO!, uses the power-ups
// it is offered by its policy, and answers the results popups (chests, puzzle, level-up) as a
// plain player would. Each round gives one RoundRecord; the server's account is read back after
// the settlement to check what the client showed against what was credited.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace engine {
class Engine;
class Driver;
}  // namespace engine
namespace platform {
class CurlTransport;
class Device;
class PreferenceStore;
class SeededRandom;
class ScopedRandom;
}  // namespace platform
namespace game {
class Game;
}

namespace sim {

enum class PowerupPolicy { Use, Never };

struct PlayerModel {
  float reaction = 0.8f;  // seconds from a call to the tap (and from a lit BINGO! to the press)
  float miss = 0.05f;     // chance a called number on a card is never tapped
  int32_t cards = 4;      // cards a round, fewer when the chips do not cover them
  PowerupPolicy powerups = PowerupPolicy::Use;
  float frame = 1.0f / 30;  // virtual seconds a frame
};

// The server's account as kept in its database (none with a remote server).
struct ServerAccount {
  int64_t chip = 0, coin = 0, exp = 0, level = 0, key = 0;
};

struct RoundRecord {
  int32_t account = 0, round = 0;
  std::string theme;
  int32_t level_before = 0, level_after = 0, cards = 0;
  int64_t stake = 0;
  int64_t chip_won = 0, coin_won = 0, exp_won = 0;  // what the results popup counted
  int32_t bingos = 0, chests = 0, chests_opened = 0, pieces = 0, tiers = 0, powerups_used = 0;
  bool doubled = false;  // a DOUBLE_EXP or DOUBLE_PAYOUT use: the server pays more than shown
  bool settled = false;
  bool checked = false;  // the popup's figures were checked against the credit
  int64_t chip_after = 0, coin_after = 0, exp_after = 0;
  std::string mismatch;  // empty when the server's account agrees with the client's
};

class SimClient {
 public:
  // `server_url` the server; `database` its SQLite file when local (for the account check).
  SimClient(int32_t account, const std::string& server_url, std::optional<std::filesystem::path> database,
            const std::filesystem::path& folder, const PlayerModel& model, uint64_t seed);
  ~SimClient();
  SimClient(const SimClient&) = delete;
  SimClient& operator=(const SimClient&) = delete;

  bool Login(std::string* error);
  // One round in a normal room open at the account's level; none when no room can be played (no
  // chips for one card) or the round never settled.
  std::optional<RoundRecord> PlayRound(int32_t round, std::string* error);
  int32_t Level() const;

 private:
  void Step();
  bool RunUntil(const std::function<bool()>& done, float timeout);
  void DaubPass();
  bool AnswerPopups();  // one press on the topmost popup; false when none was open
  std::optional<ServerAccount> ReadServer() const;

  int32_t _account;
  std::optional<std::filesystem::path> _database;
  PlayerModel _model;
  std::filesystem::path _folder;
  std::mt19937_64 _rng;
  std::unique_ptr<platform::SeededRandom> _random;
  std::unique_ptr<platform::ScopedRandom> _scopedRandom;
  std::unique_ptr<platform::PreferenceStore> _store;
  std::unique_ptr<platform::Device> _device;
  std::unique_ptr<platform::CurlTransport> _transport;
  std::unique_ptr<engine::Engine> _engine;
  std::unique_ptr<engine::Driver> _driver;
  game::Game* _game = nullptr;
  double _now = 0;
  // Per card and cell: the virtual time its number was seen called, or -1 (a miss: never tapped).
  std::vector<std::vector<double>> _seen;
  std::vector<double> _bingoLit;
};

}  // namespace sim
