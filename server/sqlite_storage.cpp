/*
 * Stores accounts and their game data in an SQLite database, with many readers and one shared
 * writer. A session reads through its own connection inside one snapshot; Begin takes the write
 * mutex and moves the session to the writer, where each request is a savepoint inside a larger
 * transaction. Commit releases the savepoint and waits while a background thread commits the whole
 * batch, so concurrent requests share one disk sync. Open migrates the schema and starts that
 * thread before any session exists. Failed steps and commits throw StorageError, while Open
 * returns null and fills the error text.
 */
#include "server/sqlite_storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

namespace server {

// Each entry moves the schema one version up; never edit a released entry, append a new one.
static const char* const MIGRATIONS[] = {
    // 1: accounts and everything filed under them.
    R"sql(
CREATE TABLE users (
  user_id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_code TEXT NOT NULL UNIQUE,
  device_id TEXT NOT NULL,
  guest_device TEXT UNIQUE,
  facebook_id TEXT UNIQUE,
  facebook_name TEXT NOT NULL DEFAULT '',
  level INTEGER NOT NULL,
  coin INTEGER NOT NULL,
  chip INTEGER NOT NULL,
  exp INTEGER NOT NULL,
  key INTEGER NOT NULL,
  powerups TEXT NOT NULL,
  play_count INTEGER NOT NULL DEFAULT 0,
  total_bingo INTEGER NOT NULL DEFAULT 0,
  total_card INTEGER NOT NULL DEFAULT 0,
  bonus_due INTEGER NOT NULL,
  created INTEGER NOT NULL,
  freechip_day INTEGER NOT NULL DEFAULT 0,
  freechip_count INTEGER NOT NULL DEFAULT 0,
  push_token TEXT NOT NULL DEFAULT '',
  notify INTEGER NOT NULL DEFAULT 0,
  CHECK (coin >= 0 AND chip >= 0 AND key >= 0)
);
CREATE INDEX users_device ON users(device_id);
CREATE TABLE rounds (
  user_id INTEGER PRIMARY KEY REFERENCES users(user_id) ON DELETE CASCADE,
  theme_id INTEGER NOT NULL,
  cards INTEGER NOT NULL,
  paid INTEGER NOT NULL,
  started INTEGER NOT NULL
);
CREATE TABLE puzzles (
  user_id INTEGER NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
  theme_id INTEGER NOT NULL,
  tier INTEGER NOT NULL,
  piece INTEGER NOT NULL,
  collected TEXT NOT NULL,
  PRIMARY KEY (user_id, theme_id)
);
CREATE TABLE puzzle_rewards (
  user_id INTEGER NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
  theme_id INTEGER NOT NULL,
  tier INTEGER NOT NULL,
  reward_type TEXT NOT NULL,
  reward_quantity INTEGER NOT NULL,
  PRIMARY KEY (user_id, theme_id, tier)
);
CREATE TABLE card_unlocks (
  user_id INTEGER NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
  theme_id INTEGER NOT NULL,
  card INTEGER NOT NULL,
  claimed INTEGER NOT NULL,
  PRIMARY KEY (user_id, theme_id, card)
);
CREATE TABLE quests (
  user_id INTEGER NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
  quest_id INTEGER NOT NULL,
  day INTEGER NOT NULL,
  progress INTEGER NOT NULL,
  received INTEGER NOT NULL,
  PRIMARY KEY (user_id, quest_id, day)
);
CREATE TABLE inbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  to_user INTEGER NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
  from_social TEXT NOT NULL,
  to_social TEXT NOT NULL,
  coin INTEGER NOT NULL,
  chip INTEGER NOT NULL,
  powerup INTEGER NOT NULL,
  expire INTEGER NOT NULL,
  message TEXT NOT NULL
);
CREATE INDEX inbox_to_user ON inbox(to_user);
CREATE TABLE gifts_sent (
  from_user INTEGER NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
  to_social TEXT NOT NULL,
  day INTEGER NOT NULL,
  PRIMARY KEY (from_user, to_social, day)
);
CREATE TABLE purchases (
  transaction_id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL,
  store_id TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE TABLE ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
  at INTEGER NOT NULL,
  reason TEXT NOT NULL,
  chip INTEGER NOT NULL,
  coin INTEGER NOT NULL,
  key INTEGER NOT NULL
);
CREATE INDEX ledger_user ON ledger(user_id);
)sql",
    // 2: the last login, kept with the account so that every server process sees it.
    "ALTER TABLE users ADD COLUMN last_login INTEGER NOT NULL DEFAULT 0;",
    // 3: the last settlement of each user, for answering its resend.
    R"sql(
CREATE TABLE settled_rounds (
  user_id INTEGER PRIMARY KEY REFERENCES users(user_id) ON DELETE CASCADE,
  play_count INTEGER NOT NULL,
  report TEXT NOT NULL,
  level_chip INTEGER NOT NULL,
  level_coin INTEGER NOT NULL
);
)sql",
};

// Owns one database handle and the statements prepared on it. It has no lock of its own, so one
// thread at a time may use it: a reader belongs to a single session, and the writer is used under
// _write once the storage is open.
class SqliteConnection {
 public:
  explicit SqliteConnection(sqlite3* db) : _db(db) {}
  ~SqliteConnection() {
    // Statements go first, because sqlite3_close refuses to close a handle that still has
    // unfinalized ones.
    for (auto& [sql, stmt] : _statements) sqlite3_finalize(stmt);
    sqlite3_close(_db);
  }
  sqlite3* db() const { return _db; }

  // A prepared statement, reset and with its bindings cleared, cached per connection.
  sqlite3_stmt* Prepare(const char* sql) {
    // The lookup compares pointers, not text, so callers must pass string literals; the buffer of
    // a temporary could be reused for other SQL and would then find the wrong statement.
    auto it = _statements.find(sql);
    if (it != _statements.end()) {
      sqlite3_reset(it->second);
      sqlite3_clear_bindings(it->second);
      return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      throw StorageError(std::string("prepare failed: ") + sqlite3_errmsg(_db));
    }
    _statements.emplace(sql, stmt);
    return stmt;
  }

  // A read transaction over several statements: one snapshot, and one shared-lock round trip instead
  // of one per statement. The statement opens lazily, at the first read.
  void BeginRead() { RunCached("BEGIN"); }
  void EndRead() { RunCached("COMMIT"); }
  bool OutsideTransaction() const { return sqlite3_get_autocommit(_db) != 0; }

  void Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "unknown";
      sqlite3_free(message);
      throw StorageError(text);
    }
  }

 private:
  void RunCached(const char* sql) {
    sqlite3_stmt* stmt = Prepare(sql);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) throw StorageError(std::string(sql) + " failed: " + sqlite3_errmsg(_db));
  }

  sqlite3* _db;
  std::unordered_map<const char*, sqlite3_stmt*> _statements;  // keyed by the literal's address
};

namespace {

// A bound statement; steps throw on failure so that a failed write never looks like success.
class Query {
 public:
  // The statement belongs to the connection's cache, so two live Query objects with the same
  // literal on one connection would share it: building the second resets the first and clears its
  // bindings.
  Query(SqliteConnection& c, const char* sql) : _c(c), _stmt(c.Prepare(sql)) {}
  ~Query() { sqlite3_reset(_stmt); }
  // Parameters fill from left to right: each Bind moves on to the next placeholder, starting at 1,
  // so the chain must follow the order in the SQL.
  Query& Bind(int64_t v) {
    sqlite3_bind_int64(_stmt, ++_index, v);
    return *this;
  }
  Query& Bind(const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as the result of
    // JoinPowerups may be gone before the statement runs.
    sqlite3_bind_text(_stmt, ++_index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Query& BindNull() {
    sqlite3_bind_null(_stmt, ++_index);
    return *this;
  }
  // Empty text becomes NULL because guest_device and facebook_id are UNIQUE: SQLite lets NULL
  // repeat, while two accounts with an empty string would collide.
  Query& BindNullable(const std::string& v) {
    if (v.empty()) {
      sqlite3_bind_null(_stmt, ++_index);
      return *this;
    }
    return Bind(v);
  }
  bool Step() {
    int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StorageError(std::string("step failed: ") + sqlite3_errmsg(_c.db()));
  }
  void Run() {
    while (Step()) {
    }
  }
  int64_t Int(int col) const { return sqlite3_column_int64(_stmt, col); }
  int32_t Int32(int col) const { return static_cast<int32_t>(sqlite3_column_int64(_stmt, col)); }
  std::string Text(int col) const {
    const unsigned char* t = sqlite3_column_text(_stmt, col);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(_stmt, col))
             : std::string();
  }

 private:
  SqliteConnection& _c;
  sqlite3_stmt* _stmt;
  int _index = 0;
};

// ReadAccount picks columns by position, from 0 for user_id to 21 for last_login, so a change to
// this list must be matched there. COALESCE turns the NULLs written by BindNullable back into
// empty strings.
#define ACCOUNT_COLUMNS                                                                                   \
  "user_id, user_code, device_id, COALESCE(guest_device, ''), COALESCE(facebook_id, ''), facebook_name, " \
  "level, coin, chip, exp, key, powerups, play_count, total_bingo, total_card, bonus_due, created, "      \
  "freechip_day, freechip_count, push_token, notify, last_login"

Account ReadAccount(const Query& q) {
  Account a;
  a.user_id = q.Int32(0);
  a.user_code = q.Text(1);
  a.device_id = q.Text(2);
  a.guest_device = q.Text(3);
  a.facebook_id = q.Text(4);
  a.facebook_name = q.Text(5);
  a.level = q.Int32(6);
  a.coin = q.Int(7);
  a.chip = q.Int(8);
  a.exp = q.Int(9);
  a.key = q.Int32(10);
  a.powerups = SplitPowerups(q.Text(11));
  a.play_count = q.Int32(12);
  a.total_bingo = q.Int32(13);
  a.total_card = q.Int32(14);
  a.bonus_due = q.Int(15);
  a.created = q.Int(16);
  a.freechip_day = q.Int(17);
  a.freechip_count = q.Int32(18);
  a.push_token = q.Text(19);
  a.notify = q.Int32(20);
  a.last_login = q.Int(21);
  return a;
}

// A view of the storage in one of two states: while _writing owns the mutex, calls use the shared
// writer, otherwise a private reader. Changes belong between Begin and Commit, since only the
// writer's work is committed with the batch. The storage must outlive its sessions.
class SqliteSession : public StorageSession {
 public:
  explicit SqliteSession(SqliteStorage& owner) : _owner(owner) {}
  ~SqliteSession() override {
    if (_writing.owns_lock()) {
      try {
        _owner.RollbackWrite(_writing);
      } catch (...) {
      }
    }
    if (_reader) {
      try {
        EndRead();
        // EndRead does nothing if an earlier attempt already threw, so the connection itself is
        // asked whether it has left its transaction before it joins the pool.
        if (_reader->OutsideTransaction()) _owner.GiveBack(std::move(_reader));
      } catch (...) {
        // A connection whose read would not end is not handed to the next request; it closes here.
      }
    }
  }

  // A write ends the session's read snapshot, so that reads after the commit see what it wrote.
  void Begin() override {
    EndRead();
    // Blocks until other writers let go of the mutex. A second Begin before Commit or Rollback
    // would wait on the mutex this session already holds.
    _writing = _owner.BeginWrite();
  }
  // Needs a preceding Begin. It returns only once the batch is committed, and _writing no longer
  // owns the mutex afterwards, so the next read opens a new snapshot on the reader.
  void Commit() override { _owner.CommitWrite(_writing); }
  void Rollback() override {
    if (_writing.owns_lock()) _owner.RollbackWrite(_writing);
  }

  std::optional<Account> FindAccount(int32_t user_id) override {
    Query q(C(), "SELECT " ACCOUNT_COLUMNS " FROM users WHERE user_id = ?");
    q.Bind(user_id);
    if (!q.Step()) return std::nullopt;
    return ReadAccount(q);
  }
  std::optional<Account> FindGuest(const std::string& device_id) override {
    Query q(C(), "SELECT " ACCOUNT_COLUMNS " FROM users WHERE guest_device = ?");
    q.Bind(device_id);
    if (!q.Step()) return std::nullopt;
    return ReadAccount(q);
  }
  std::optional<Account> FindBySocial(const std::string& facebook_id) override {
    Query q(C(), "SELECT " ACCOUNT_COLUMNS " FROM users WHERE facebook_id = ?");
    q.Bind(facebook_id);
    if (!q.Step()) return std::nullopt;
    return ReadAccount(q);
  }
  std::optional<Account> FindByCode(const std::string& user_code) override {
    Query q(C(), "SELECT " ACCOUNT_COLUMNS " FROM users WHERE user_code = ?");
    q.Bind(user_code);
    if (!q.Step()) return std::nullopt;
    return ReadAccount(q);
  }
  std::optional<Account> FindByDevice(const std::string& device_id) override {
    // device_id is indexed but not unique, so several accounts may match; the one with the highest
    // user_id wins.
    Query q(C(), "SELECT " ACCOUNT_COLUMNS " FROM users WHERE device_id = ? ORDER BY user_id DESC LIMIT 1");
    q.Bind(device_id);
    if (!q.Step()) return std::nullopt;
    return ReadAccount(q);
  }
  int32_t InsertAccount(const Account& a) override {
    Query q(
        C(),
        "INSERT INTO users (user_id, user_code, device_id, guest_device, facebook_id, facebook_name, level, "
        "coin, "
        "chip, exp, key, powerups, play_count, total_bingo, total_card, bonus_due, created, freechip_day, "
        "freechip_count, push_token, notify, last_login) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (a.user_id > 0) {
      q.Bind(a.user_id);
    } else {
      q.BindNull();
    }
    q.Bind(a.user_code).Bind(a.device_id).BindNullable(a.guest_device).BindNullable(a.facebook_id);
    q.Bind(a.facebook_name).Bind(a.level).Bind(a.coin).Bind(a.chip).Bind(a.exp).Bind(a.key);
    q.Bind(JoinPowerups(a.powerups)).Bind(a.play_count).Bind(a.total_bingo).Bind(a.total_card);
    q.Bind(a.bonus_due).Bind(a.created).Bind(a.freechip_day).Bind(a.freechip_count).Bind(a.push_token);
    q.Bind(a.notify).Bind(a.last_login);
    q.Run();
    // The rowid is that of the connection's last insert; within a write the mutex is held, so no
    // other session can insert in between.
    return static_cast<int32_t>(sqlite3_last_insert_rowid(C().db()));
  }
  // user_code and created are not in the list, so changes to them in the Account are not stored.
  // An unknown user_id matches no row and raises no error.
  void UpdateAccount(const Account& a) override {
    Query q(
        C(),
        "UPDATE users SET device_id = ?, guest_device = ?, facebook_id = ?, facebook_name = ?, level = ?, "
        "coin = ?, chip = ?, exp = ?, key = ?, powerups = ?, play_count = ?, total_bingo = ?, "
        "total_card = ?, bonus_due = ?, freechip_day = ?, freechip_count = ?, push_token = ?, notify = ?, "
        "last_login = ? WHERE user_id = ?");
    q.Bind(a.device_id).BindNullable(a.guest_device).BindNullable(a.facebook_id).Bind(a.facebook_name);
    q.Bind(a.level).Bind(a.coin).Bind(a.chip).Bind(a.exp).Bind(a.key).Bind(JoinPowerups(a.powerups));
    q.Bind(a.play_count).Bind(a.total_bingo).Bind(a.total_card).Bind(a.bonus_due).Bind(a.freechip_day);
    q.Bind(a.freechip_count).Bind(a.push_token).Bind(a.notify).Bind(a.last_login).Bind(a.user_id);
    q.Run();
  }
  void DeleteAccount(int32_t user_id) override {
    // Foreign keys cascade; gifts the account sent stay with their recipients.
    Query(C(), "DELETE FROM users WHERE user_id = ?").Bind(user_id).Run();
  }

  std::optional<OpenRound> GetRound(int32_t user_id) override {
    Query q(C(), "SELECT theme_id, cards, paid, started FROM rounds WHERE user_id = ?");
    q.Bind(user_id);
    if (!q.Step()) return std::nullopt;
    return OpenRound{q.Int32(0), q.Int32(1), q.Int(2), q.Int(3)};
  }
  // user_id is the primary key, so storing a round replaces the one already open: a user has at
  // most one.
  void PutRound(int32_t user_id, const OpenRound& r) override {
    Query(C(), "INSERT OR REPLACE INTO rounds (user_id, theme_id, cards, paid, started) VALUES (?,?,?,?,?)")
        .Bind(user_id)
        .Bind(r.theme_id)
        .Bind(r.cards)
        .Bind(r.paid)
        .Bind(r.started)
        .Run();
  }
  void DeleteRound(int32_t user_id) override {
    Query(C(), "DELETE FROM rounds WHERE user_id = ?").Bind(user_id).Run();
  }
  std::optional<SettledRound> GetSettled(int32_t user_id) override {
    Query q(C(), "SELECT play_count, report, level_chip, level_coin FROM settled_rounds WHERE user_id = ?");
    q.Bind(user_id);
    if (!q.Step()) return std::nullopt;
    return SettledRound{q.Int32(0), q.Text(1), q.Int32(2), q.Int32(3)};
  }
  void PutSettled(int32_t user_id, const SettledRound& r) override {
    Query(C(),
          "INSERT OR REPLACE INTO settled_rounds (user_id, play_count, report, level_chip, level_coin) "
          "VALUES (?,?,?,?,?)")
        .Bind(user_id)
        .Bind(r.play_count)
        .Bind(r.report)
        .Bind(r.level_chip)
        .Bind(r.level_coin)
        .Run();
  }

  std::vector<PuzzleState> Puzzles(int32_t user_id) override {
    Query q(C(), "SELECT theme_id, tier, piece, collected FROM puzzles WHERE user_id = ? ORDER BY theme_id");
    q.Bind(user_id);
    std::vector<PuzzleState> out;
    while (q.Step()) out.push_back({q.Int32(0), q.Int32(1), q.Int32(2), q.Text(3)});
    return out;
  }
  void PutPuzzle(int32_t user_id, const PuzzleState& p) override {
    Query(C(),
          "INSERT OR REPLACE INTO puzzles (user_id, theme_id, tier, piece, collected) VALUES (?,?,?,?,?)")
        .Bind(user_id)
        .Bind(p.theme_id)
        .Bind(p.tier)
        .Bind(p.piece)
        .Bind(p.collected)
        .Run();
  }
  std::vector<PuzzleReward> PuzzleRewards(int32_t user_id) override {
    Query q(C(),
            "SELECT theme_id, tier, reward_type, reward_quantity FROM puzzle_rewards WHERE user_id = ? "
            "ORDER BY theme_id, tier");
    q.Bind(user_id);
    std::vector<PuzzleReward> out;
    while (q.Step()) out.push_back({q.Int32(0), q.Int32(1), q.Text(2), q.Int32(3)});
    return out;
  }
  void AddPuzzleReward(int32_t user_id, const PuzzleReward& r) override {
    Query(C(),
          "INSERT INTO puzzle_rewards (user_id, theme_id, tier, reward_type, reward_quantity) VALUES "
          "(?,?,?,?,?)")
        .Bind(user_id)
        .Bind(r.theme_id)
        .Bind(r.tier)
        .Bind(r.reward_type)
        .Bind(r.reward_quantity)
        .Run();
  }

  std::vector<CardUnlock> CardUnlocks(int32_t user_id) override {
    Query q(C(),
            "SELECT theme_id, card, claimed FROM card_unlocks WHERE user_id = ? ORDER BY theme_id, card");
    q.Bind(user_id);
    std::vector<CardUnlock> out;
    while (q.Step()) out.push_back({q.Int32(0), q.Int32(1), q.Int(2) != 0});
    return out;
  }
  void PutCardUnlock(int32_t user_id, const CardUnlock& u) override {
    Query(C(), "INSERT OR REPLACE INTO card_unlocks (user_id, theme_id, card, claimed) VALUES (?,?,?,?)")
        .Bind(user_id)
        .Bind(u.theme_id)
        .Bind(u.card)
        .Bind(u.claimed ? 1 : 0)
        .Run();
  }

  std::vector<QuestProgress> Quests(int32_t user_id, int64_t day) override {
    Query q(C(), "SELECT quest_id, day, progress, received FROM quests WHERE user_id = ? AND day = ?");
    q.Bind(user_id).Bind(day);
    std::vector<QuestProgress> out;
    while (q.Step()) out.push_back({q.Int32(0), q.Int(1), q.Int32(2), q.Int(3) != 0});
    return out;
  }
  void PutQuest(int32_t user_id, const QuestProgress& p) override {
    Query(C(),
          "INSERT OR REPLACE INTO quests (user_id, quest_id, day, progress, received) VALUES (?,?,?,?,?)")
        .Bind(user_id)
        .Bind(p.quest_id)
        .Bind(p.day)
        .Bind(p.progress)
        .Bind(p.received ? 1 : 0)
        .Run();
  }
  // before_day itself is kept: with 20, rows for day 19 and earlier go and those for day 20 stay.
  void PruneQuests(int32_t user_id, int64_t before_day) override {
    Query(C(), "DELETE FROM quests WHERE user_id = ? AND day < ?").Bind(user_id).Bind(before_day).Run();
  }

  // A gift whose expire equals now is already left out. Expired rows are only hidden here, not
  // deleted.
  std::vector<Gift> Inbox(int32_t user_id, int64_t now) override {
    Query q(C(),
            "SELECT id, to_user, from_social, to_social, coin, chip, powerup, expire, message FROM inbox "
            "WHERE to_user = ? AND expire > ? ORDER BY id");
    q.Bind(user_id).Bind(now);
    std::vector<Gift> out;
    while (q.Step()) {
      out.push_back({q.Int32(0), q.Int32(1), q.Text(2), q.Text(3), q.Int32(4), q.Int32(5), q.Int32(6),
                     q.Int(7), q.Text(8)});
    }
    return out;
  }
  void AddGift(const Gift& g) override {
    Query(C(),
          "INSERT INTO inbox (to_user, from_social, to_social, coin, chip, powerup, expire, message) "
          "VALUES (?,?,?,?,?,?,?,?)")
        .Bind(g.to_user)
        .Bind(g.from_social)
        .Bind(g.to_social)
        .Bind(g.coin)
        .Bind(g.chip)
        .Bind(g.powerup)
        .Bind(g.expire)
        .Bind(g.message)
        .Run();
  }
  void DeleteGift(int32_t gift_id) override {
    Query(C(), "DELETE FROM inbox WHERE id = ?").Bind(gift_id).Run();
  }
  bool GiftSent(int32_t from_user, const std::string& to_social, int64_t day) override {
    Query q(C(), "SELECT 1 FROM gifts_sent WHERE from_user = ? AND to_social = ? AND day = ?");
    q.Bind(from_user).Bind(to_social).Bind(day);
    return q.Step();
  }
  void MarkGiftSent(int32_t from_user, const std::string& to_social, int64_t day) override {
    Query(C(), "INSERT OR IGNORE INTO gifts_sent (from_user, to_social, day) VALUES (?,?,?)")
        .Bind(from_user)
        .Bind(to_social)
        .Bind(day)
        .Run();
    // Marking day 20 drops this sender's rows up to day 19, so GiftSent then answers false for
    // those days.
    Query(C(), "DELETE FROM gifts_sent WHERE from_user = ? AND day < ?").Bind(from_user).Bind(day).Run();
  }

  // Returns 0 for a transaction that is not recorded. The purchases table has no foreign key to
  // users, so a record outlasts its account and the transaction still counts as taken.
  int32_t PurchaseOwner(const std::string& transaction_id) override {
    Query q(C(), "SELECT user_id FROM purchases WHERE transaction_id = ?");
    q.Bind(transaction_id);
    return q.Step() ? static_cast<int32_t>(q.Int(0)) : 0;
  }
  // A repeated transaction_id violates the primary key and throws, so a purchase cannot be
  // recorded twice even if the caller skipped PurchaseOwner.
  void RecordPurchase(const std::string& transaction_id, int32_t user_id, const std::string& store_id,
                      int64_t at) override {
    Query(C(), "INSERT INTO purchases (transaction_id, user_id, store_id, at) VALUES (?,?,?,?)")
        .Bind(transaction_id)
        .Bind(user_id)
        .Bind(store_id)
        .Bind(at)
        .Run();
  }

  void AddLedger(const LedgerEntry& e) override {
    Query(C(), "INSERT INTO ledger (user_id, at, reason, chip, coin, key) VALUES (?,?,?,?,?,?)")
        .Bind(e.user_id)
        .Bind(e.at)
        .Bind(e.reason)
        .Bind(e.chip)
        .Bind(e.coin)
        .Bind(e.key)
        .Run();
  }

 private:
  // Inside a write, everything goes through the writer (and sees this batch); otherwise a reader.
  // Reads outside a write share one read transaction on the session's reader.
  SqliteConnection& C() {
    // The writer also shows changes of other requests in the batch that are not committed yet.
    // Their fate is shared: if the COMMIT fails, this request fails with them.
    if (_writing.owns_lock()) return _owner.Writer();
    if (!_reader) _reader = _owner.TakeReader();
    if (!_reading) {
      _reader->BeginRead();
      _reading = true;
    }
    return *_reader;
  }
  void EndRead() {
    if (!_reading) return;
    // Cleared before the COMMIT, so a failed attempt is not repeated by the destructor.
    _reading = false;
    _reader->EndRead();
  }

  SqliteStorage& _owner;
  std::unique_ptr<SqliteConnection> _reader;
  bool _reading = false;
  std::unique_lock<std::mutex> _writing;
};

std::unique_ptr<SqliteConnection> Connect(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's own locking per connection, which relies on callers never using one
  // from two threads at the same time.
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  auto c = std::make_unique<SqliteConnection>(db);
  try {
    sqlite3_busy_timeout(db, 5000);
    c->Exec("PRAGMA journal_mode=WAL");
    // In WAL mode FULL syncs the log at each commit, which is what lets CommitWrite report a
    // change as durable.
    c->Exec("PRAGMA synchronous=FULL");
    // This setting belongs to the connection, not the file; without it the ON DELETE CASCADE
    // clauses would not run.
    c->Exec("PRAGMA foreign_keys=ON");
  } catch (const StorageError& e) {
    *error = std::string("cannot set up database: ") + e.what();
    return nullptr;
  }
  return c;
}

}  // namespace

int SqliteStorage::SchemaVersion() {
  return static_cast<int>(sizeof MIGRATIONS / sizeof MIGRATIONS[0]);
}

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path, std::string* error) {
  auto c = Connect(path, error);
  if (!c) return nullptr;
  try {
    // The write lock is taken before the version is read, so two servers starting together cannot
    // both migrate: the second waits and then finds the new version.
    c->Exec("BEGIN IMMEDIATE");
    int version = 0;
    {
      Query q(*c, "PRAGMA user_version");
      if (q.Step()) version = q.Int32(0);
    }
    if (version > SchemaVersion()) {
      c->Exec("ROLLBACK");
      *error = "database " + path + " has schema version " + std::to_string(version) +
               ", newer than this server (" + std::to_string(SchemaVersion()) + "); use a newer server";
      return nullptr;
    }
    // The version is the index of the next entry: a file at version 1 runs entries 1 and 2 and
    // ends at 3, while a new one starts at 0 and runs them all.
    for (int v = version; v < SchemaVersion(); ++v) {
      c->Exec(MIGRATIONS[v]);
      // The version is part of the same transaction, so a failure undoes it together with the
      // tables when the connection closes.
      c->Exec(("PRAGMA user_version = " + std::to_string(v + 1)).c_str());
    }
    c->Exec("COMMIT");
  } catch (const StorageError& e) {
    *error = "migrating " + path + " failed: " + e.what();
    return nullptr;
  }
  std::unique_ptr<SqliteStorage> storage(new SqliteStorage(path));
  // The writer has to be in place before the thread starts, because CommitLoop uses it. The thread
  // keeps a raw pointer, which stays good when the unique_ptr moves, and the destructor joins it.
  storage->_writer = std::move(c);
  storage->_committer = std::thread([s = storage.get()] { s->CommitLoop(); });
  return storage;
}

SqliteStorage::SqliteStorage(std::string path) : _path(std::move(path)) {}

SqliteStorage::~SqliteStorage() {
  {
    std::lock_guard lock(_write);
    // Setting the flag under the mutex keeps CommitLoop from missing it between testing its
    // condition and going to sleep.
    _stop = true;
  }
  _wake.notify_all();
  if (_committer.joinable()) _committer.join();
}

std::unique_ptr<StorageSession> SqliteStorage::OpenSession() {
  return std::make_unique<SqliteSession>(*this);
}

// Reuses an idle connection or opens one, outside _mutex so that slow opens do not hold up other
// sessions. The pool has no limit and grows with the number of readers in use at once.
std::unique_ptr<SqliteConnection> SqliteStorage::TakeReader() {
  {
    std::lock_guard lock(_mutex);
    if (!_idle.empty()) {
      auto c = std::move(_idle.back());
      _idle.pop_back();
      return c;
    }
  }
  std::string error;
  auto c = Connect(_path, &error);
  if (!c) throw StorageError(error);
  return c;
}

void SqliteStorage::GiveBack(std::unique_ptr<SqliteConnection> connection) {
  std::lock_guard lock(_mutex);
  _idle.push_back(std::move(connection));
}

// The returned lock is kept until CommitWrite or RollbackWrite, so writing requests run one after
// another. The first request of a batch opens the transaction, later ones join it.
std::unique_lock<std::mutex> SqliteStorage::BeginWrite() {
  std::unique_lock lock(_write);
  if (!_in_batch) {
    _writer->Exec("BEGIN IMMEDIATE");
    _in_batch = true;
  }
  // Undoing to this point drops one request's changes and leaves the rest of the batch alone.
  _writer->Exec("SAVEPOINT request");
  return lock;
}

void SqliteStorage::CommitWrite(std::unique_lock<std::mutex>& lock) {
  try {
    _writer->Exec("RELEASE request");
  } catch (...) {
    RollbackWrite(lock);
    throw;
  }
  int64_t mine = _batch;
  ++_pending;
  _wake.notify_one();
  // The wait gives up the mutex, which lets more requests join the batch before CommitLoop gets
  // hold of it. If batch 5 holds three requests, all three wake once _committed is 5; a late one
  // may already see 6, hence the comparison with >=.
  _durable.wait(lock, [&] { return _committed >= mine; });
  // _committed counts finished batches, failed ones included, so the outcome is looked up
  // separately.
  bool failed = std::find(_failed.begin(), _failed.end(), mine) != _failed.end();
  lock.unlock();
  if (failed) throw StorageError("commit failed");
}

// Gives the mutex back on both paths, also when it throws.
void SqliteStorage::RollbackWrite(std::unique_lock<std::mutex>& lock) {
  try {
    _writer->Exec("ROLLBACK TO request");
    // ROLLBACK TO leaves the savepoint itself in place, so it still has to be released.
    _writer->Exec("RELEASE request");
    if (_pending == 0 && _in_batch) {  // nothing else in the batch: end the empty transaction
      // CommitLoop wakes only for pending requests or shutdown, so an empty transaction left open
      // here would keep the database write lock from other processes.
      _writer->Exec("COMMIT");
      _in_batch = false;
    }
  } catch (...) {
    lock.unlock();
    throw;
  }
  lock.unlock();
}

// Commits one batch per round. It holds the mutex during the COMMIT, and requests hold it from
// SAVEPOINT to RELEASE, so no half-done request is included.
void SqliteStorage::CommitLoop() {
  std::unique_lock lock(_write);
  for (;;) {
    _wake.wait(lock, [&] { return _pending > 0 || _stop; });
    // A batch still pending at shutdown is committed first; the loop then comes back here and
    // leaves.
    if (_pending == 0) break;  // stopping with nothing left
    bool ok = true;
    try {
      _writer->Exec("COMMIT");
    } catch (const StorageError&) {
      ok = false;
      try {
        // Some failures make SQLite roll back by itself, in which case this statement fails too
        // and the error can be ignored.
        _writer->Exec("ROLLBACK");
      } catch (...) {
      }
    }
    if (!ok) {
      _failed.push_back(_batch);
      if (_failed.size() > 64) _failed.erase(_failed.begin());
    }
    // Also runs after a failure, so that waiting requests wake up and report it. With _batch at 5,
    // _committed becomes 5 and new requests count towards 6.
    _committed = _batch++;
    _pending = 0;
    _in_batch = false;
    _durable.notify_all();
  }
}

}  // namespace server
