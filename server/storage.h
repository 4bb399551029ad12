// What the game rules need from a database, as plain records. The rules talk only to this interface, so
// another database can stand behind it: SqliteStorage (the default, one process) or PostgresStorage
// (several server processes sharing one database).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/catalogue.h"
#include "server/settings.h"

namespace server {

struct Account {
  int32_t user_id = 0;
  std::string user_code;
  std::string device_id;     // last device that logged in
  std::string guest_device;  // device the guest account belongs to; empty for accounts made by social login
  std::string facebook_id;   // empty until linked
  std::string facebook_name;
  int32_t level = 1;
  int64_t coin = 0;
  int64_t chip = 0;
  int64_t exp = 0;
  int32_t key = 0;
  PowerupCounts powerups{};
  int32_t play_count = 0;
  int32_t total_bingo = 0;
  int32_t total_card = 0;
  int64_t bonus_due = 0;  // UTC seconds when the next daily bonus may be collected
  int64_t created = 0;
  int64_t freechip_day = 0;  // UTC day of `freechip_count`
  int32_t freechip_count = 0;
  std::string push_token;
  int32_t notify = 0;
  int64_t last_login = 0;  // UTC seconds of the last login: requests naming a social id need a recent one
};

// The one round a user may have open: opened by a start, closed by its settlement.
struct OpenRound {
  int32_t theme_id = 0;
  int32_t cards = 0;
  int64_t paid = 0;  // chips charged at the start (normal rooms)
  int64_t started = 0;
};

// The last settlement of a user, kept so that a resend of the same report after a lost answer is
// answered again instead of refused (and never credited twice).
struct SettledRound {
  int32_t play_count = 0;  // the account's play count right after this settlement
  std::string report;      // the report's fields joined with "::"
  int32_t level_chip = 0;  // the level-up reward it paid (0 without a level-up)
  int32_t level_coin = 0;
};

struct PuzzleState {
  int32_t theme_id = 0;
  int32_t tier = 1;
  int32_t piece = 0;
  std::string collected;  // "|3|17|20"
};

struct PuzzleReward {
  int32_t theme_id = 0;
  int32_t tier = 0;
  std::string reward_type;
  int32_t reward_quantity = 0;
};

struct CardUnlock {
  int32_t theme_id = 0;
  int32_t card = 0;
  bool claimed = false;
};

struct QuestProgress {
  int32_t quest_id = 0;
  int64_t day = 0;
  int32_t progress = 0;
  bool received = false;
};

struct Gift {
  int32_t id = 0;
  int32_t to_user = 0;
  std::string from_social;  // "0": from the game
  std::string to_social;
  int32_t coin = 0;
  int32_t chip = 0;
  int32_t powerup = 0;
  int64_t expire = 0;
  std::string message;
};

// One balance change; the ledger's sums per account equal the account's balances.
struct LedgerEntry {
  int32_t user_id = 0;
  int64_t at = 0;
  std::string reason;
  int64_t chip = 0;
  int64_t coin = 0;
  int64_t key = 0;
};

// One connection's view of the database. Not shared between threads; Begin/Commit bracket every
// request that changes state, so a request is applied whole or not at all.
class StorageSession {
 public:
  virtual ~StorageSession() = default;

  virtual void Begin() = 0;  // a write transaction
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

  virtual std::optional<Account> FindAccount(int32_t user_id) = 0;
  virtual std::optional<Account> FindGuest(const std::string& device_id) = 0;
  virtual std::optional<Account> FindBySocial(const std::string& facebook_id) = 0;
  virtual std::optional<Account> FindByCode(const std::string& user_code) = 0;
  virtual std::optional<Account> FindByDevice(const std::string& device_id) = 0;  // latest on that device
  virtual int32_t InsertAccount(const Account& account) = 0;                      // returns the new user_id
  virtual void UpdateAccount(const Account& account) = 0;
  virtual void DeleteAccount(int32_t user_id) = 0;  // and everything filed under it

  virtual std::optional<OpenRound> GetRound(int32_t user_id) = 0;
  virtual void PutRound(int32_t user_id, const OpenRound& round) = 0;
  virtual void DeleteRound(int32_t user_id) = 0;
  virtual std::optional<SettledRound> GetSettled(int32_t user_id) = 0;
  virtual void PutSettled(int32_t user_id, const SettledRound& settled) = 0;

  virtual std::vector<PuzzleState> Puzzles(int32_t user_id) = 0;
  virtual void PutPuzzle(int32_t user_id, const PuzzleState& state) = 0;
  virtual std::vector<PuzzleReward> PuzzleRewards(int32_t user_id) = 0;
  virtual void AddPuzzleReward(int32_t user_id, const PuzzleReward& reward) = 0;

  virtual std::vector<CardUnlock> CardUnlocks(int32_t user_id) = 0;
  virtual void PutCardUnlock(int32_t user_id, const CardUnlock& unlock) = 0;

  virtual std::vector<QuestProgress> Quests(int32_t user_id, int64_t day) = 0;
  virtual void PutQuest(int32_t user_id, const QuestProgress& quest) = 0;
  virtual void PruneQuests(int32_t user_id, int64_t before_day) = 0;

  virtual std::vector<Gift> Inbox(int32_t user_id, int64_t now) = 0;  // gifts not yet expired
  virtual void AddGift(const Gift& gift) = 0;
  virtual void DeleteGift(int32_t gift_id) = 0;
  virtual bool GiftSent(int32_t from_user, const std::string& to_social, int64_t day) = 0;
  virtual void MarkGiftSent(int32_t from_user, const std::string& to_social, int64_t day) = 0;

  // Store transactions already credited (exactly-once crediting).
  // The account that was credited with a transaction; 0 when it was never credited.
  virtual int32_t PurchaseOwner(const std::string& transaction_id) = 0;
  virtual void RecordPurchase(const std::string& transaction_id, int32_t user_id, const std::string& store_id,
                              int64_t at) = 0;

  virtual void AddLedger(const LedgerEntry& entry) = 0;
};

class Storage {
 public:
  virtual ~Storage() = default;
  // A session for the calling thread; give it back by destroying it.
  virtual std::unique_ptr<StorageSession> OpenSession() = 0;
};

// Thrown by a session when the database fails (disk full, corruption, connection lost): the request is
// answered with a failure and its transaction is rolled back.
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The transaction lost a race with another one (another process wrote the same key, a deadlock, a
// serialization failure) and was rolled back whole: the request may be run again from the start.
struct StorageConflict : StorageError {
  using StorageError::StorageError;
};

// The storage the settings name (`storage`: sqlite or postgres), opened and migrated; null with
// `error` on failure.
std::unique_ptr<Storage> OpenStorage(const Settings& settings, std::string* error);

// Power-up counts as stored: the counts in POWERUP order, joined with ','.
std::string JoinPowerups(const PowerupCounts& counts);
PowerupCounts SplitPowerups(const std::string& text);

}  // namespace server
