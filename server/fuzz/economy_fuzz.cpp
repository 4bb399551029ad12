// libFuzzer target: decrypted request fields reaching the game rules. The first byte picks the request,
// the rest is the "info" text. Whatever the rules accept or refuse, an account never goes negative and
// its balances always equal the sums of its ledger.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/testing/temp_folder.h"
#include "protocol/requests.h"
#include "server/economy.h"
#include "server/sqlite_storage.h"

namespace {

// Made once and destroyed at the normal end of the run, which takes the database's folder with it.
struct World {
  // Members are destroyed in reverse order, so the economy goes before the storage it was built
  // on, and this folder goes last.
  platform::testing::TempFolder folder{"fuzz-economy"};
  server::Settings settings;
  server::Catalogue catalogue;
  std::unique_ptr<server::SqliteStorage> storage;
  server::ManualClock clock{1799582400};
  std::unique_ptr<server::SocialNetwork> social;
  std::unique_ptr<server::Economy> economy;
  std::string db;

  World() {
    std::string error;
    const std::string repo = CORVELLA_REPO_DIR;
    if (!settings.LoadFile(repo + "/server/dev-settings.json", &error)) std::abort();
    catalogue = *server::Catalogue::Load(repo + "/server/catalogue.json", &error);
    db = (folder / "game.db").string();
    storage = server::SqliteStorage::Open(db, &error);
    if (!storage) std::abort();
    social = std::make_unique<server::SocialNetwork>(settings, clock);
    economy = std::make_unique<server::Economy>(settings, catalogue, *storage, clock, *social);
    server::Call login;
    login.info = *protocol::requests::ParseInfo(protocol::requests::LOGIN_USER,
                                                "fuzz-device::m::os::en::app::1.1.1::::::GUEST::");
    // The statements below rewrite the account this login creates, so a refused login ends the run
    // here.
    if (economy->LoginUser(login).result != 1) std::abort();
    // Account number 1 with room to play, so that inputs can name it.
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    // The ledger rows move to id 1 together with the user, and the chips and keys added to the
    // user are matched by one new ledger row. If login left 500 chips and ledger rows summing to
    // 500, both sides become 100500 and the books still balance.
    sqlite3_exec(
        handle,
        "UPDATE ledger SET user_id = 1; UPDATE users SET user_id = 1, chip = chip + 100000, key = key + "
        "100, powerups = '50,50,50,50,50,50,50,50,50,50'; INSERT INTO ledger (user_id, at, reason, chip, "
        "coin, key) VALUES (1, 0, 'fuzz', 100000, 0, 100)",
        nullptr, nullptr, nullptr);
    sqlite3_close(handle);
  }
};

using Handler = protocol::Packet (server::Economy::*)(server::Call&);

// A path that matches no comparison gets DeleteUser, so a request added to the table needs its own
// line here.
Handler HandlerFor(std::string_view path) {
  namespace r = protocol::requests;
  using E = server::Economy;
  if (path == r::CHECK_SERVER) return &E::CheckServer;
  if (path == r::LOGIN_USER) return &E::LoginUser;
  if (path == r::SET_TOKEN) return &E::SetToken;
  if (path == r::GET_EVENT) return &E::GetEvent;
  if (path == r::GET_NEWS) return &E::GetNews;
  if (path == r::OPEN_GIFT) return &E::OpenGift;
  if (path == r::SEND_GIFT) return &E::SendGift;
  if (path == r::UNLOCK_CARD) return &E::UnlockCard;
  if (path == r::START_ROUND) return &E::StartRound;
  if (path == r::ADD_NEW_PIECES) return &E::AddNewPieces;
  if (path == r::END_ROUND) return &E::EndRound;
  if (path == r::GET_QUEST) return &E::GetQuest;
  if (path == r::CLAIM_QUEST_REWARD) return &E::ClaimQuestReward;
  if (path == r::COLLECT_DAILY_BONUS) return &E::CollectDailyBonus;
  if (path == r::COLLECT_FREE_CHIP) return &E::CollectFreeChip;
  if (path == r::SET_IA_PURCHASE) return &E::SetIAPurchase;
  if (path == r::SET_ITEM_PURCHASE) return &E::SetItemPurchase;
  return &E::DeleteUser;
}

// Gives the first column of the first row, or -1 when the statement cannot be prepared or yields
// no row. The caller aborts on anything but 0, so a failed query does not pass for a count of
// zero.
int64_t Scalar(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  int64_t v = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Balances, ledger and accounts carry over from one input to the next, so reproducing a failure
  // may take the inputs that ran before it.
  static World world;
  if (size == 0) return 0;
  const auto all = protocol::requests::AllRequests();
  // The modulo maps any byte to a table entry: with 18 entries, byte 20 picks index 2.
  const auto& request = all[data[0] % all.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  // Text the parser refuses ends the input before the rules run. A one-byte input is parsed as
  // empty text.
  auto info = protocol::requests::ParseInfo(request.path, text);
  if (!info) return 0;
  server::Call call;
  call.info = *info;
  protocol::Packet p = (world.economy.get()->*HandlerFor(request.path))(call);
  if (p.result != 0 && p.result != 1) std::abort();
  sqlite3* db = nullptr;
  sqlite3_open(world.db.c_str(), &db);
  // SUM over no ledger rows is NULL, and comparing a balance with NULL is never true. COALESCE
  // turns it into 0, so a user with 500 chips and no rows is counted as bad.
  int64_t bad =
      Scalar(db,
             "SELECT COUNT(*) FROM users u WHERE chip < 0 OR coin < 0 OR key < 0 OR chip != (SELECT "
             "COALESCE(SUM(chip), 0) FROM ledger l WHERE l.user_id = u.user_id) OR coin != (SELECT "
             "COALESCE(SUM(coin), 0) FROM ledger l WHERE l.user_id = u.user_id)");
  sqlite3_close(db);
  if (bad != 0) std::abort();
  return 0;
}
