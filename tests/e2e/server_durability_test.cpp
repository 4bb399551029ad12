// Kills the server (SIGKILL) in the middle of a load of settlements and store purchases, restarts it on
// the same database, and checks that nothing acknowledged was lost and that the books still balance.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "server_harness.h"
#include "server_process.h"

namespace server_test {
namespace {

using e2e_test::ServerProcess;

// One thread per cycle writes a player, and the main thread reads it only after the joins, so the
// fields need no lock.
struct Player {
  std::string device;
  int32_t user = 0;
  // The play count in the last settlement answer that arrived. It is a lower bound, since the
  // server may have stored one more without the answer getting out.
  int32_t acked_play_count = 0;
  std::set<std::string> acked_purchases;
};

TEST(ServerDurability, KilledDuringLoadLosesNothingAcknowledged) {
  std::string dir = TempDir();
  std::string db = dir + "/game.db";
  server::Settings settings = DevSettings();
  nlohmann::json file = nlohmann::json::parse(std::ifstream(RepoDir() + "/server/dev-settings.json"));
  file["catalogue_path"] = RepoDir() + "/server/catalogue.json";
  std::string settings_path = dir + "/settings.json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any server reads it.
  std::ofstream(settings_path) << file.dump();
  server::StoreReceiptSigner receipts = DevStoreSigner();

  // Sized once, because the threads hold references to the elements.
  std::vector<Player> players(6);
  for (size_t i = 0; i < players.size(); ++i) players[i].device = "durable-" + std::to_string(i);

  for (int cycle = 0; cycle < 6; ++cycle) {
    ServerProcess process({CORVELLA_SERVER_BINARY, "--settings", settings_path, "--listen-port", "0",
                           "--database-path", db, "--access-log-path", "off"});
    ASSERT_GT(process.port, 0);
    // Starts at zero in each cycle, so the kill comes after 150 settlements in the first cycle and
    // 900 in the sixth, with the database in a different state each time.
    std::atomic<int> settled{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < players.size(); ++i) {
      // The index is copied because the loop moves on. The rest is captured by reference, which
      // holds because the threads are joined inside the same cycle.
      threads.emplace_back([&, i] {
        Player& me = players[i];
        httplib::Client http("127.0.0.1", process.port);
        http.set_keep_alive(true);
        http.set_tcp_nodelay(true);
        bool ok = false;
        auto login = Send(http, settings.cipher_key, "/login/loginUser",
                          {me.device, "m", "os", "en", "app", "1.1.1", "", "", "GUEST", ""}, "", &ok);
        if (!ok || login.result != 1) return;
        me.user = login.user_packet->user_id;
        // What the restarted server shows must include everything acknowledged before.
        EXPECT_GE(login.user_packet->play_count, me.acked_play_count);
        std::string u = std::to_string(me.user);
        for (int n = 0; !stop; ++n) {
          auto start = Send(http, settings.cipher_key, "/play/startRound", {u, "3", "1"}, "", &ok);
          // No readable answer means the outcome is unknown, so the thread ends and records
          // nothing.
          if (!ok) return;
          auto end =
              Send(http, settings.cipher_key, "/play/endRound",
                   {u, "3", "1", "1", "3", "30", "20", "0", "0", "0", "0", "2", "0|0|0|0|0|0|0|0|0|0", "0"},
                   "", &ok);
          if (!ok) return;
          if (end.result == 1) {
            me.acked_play_count = end.user_packet->play_count;
            ++settled;
          }
          if (n % 4 == 0) {
            // The round number starts again at 0 after each restart, so the cycle is part of the
            // id: durable-2 in cycle 3, round 8 gives durable-2-3-8.
            std::string txn = me.device + "-" + std::to_string(cycle) + "-" + std::to_string(n);
            std::string product = "com.quenvale.corvella.iap.coin2";
            auto buy = Send(http, settings.cipher_key, "/shop/setIAPurchase",
                            {u, product, "2027-01-10 12:00:00", txn, "google", "app", "1.1.1"},
                            receipts.Sign({product, txn, "2027-01-10 12:00:00"}), &ok);
            if (!ok) return;
            if (buy.result == 1) me.acked_purchases.insert(txn);
          }
        }
      });
    }
    while (settled < 150 * (cycle + 1)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Killing before setting the stop flag matters: the other way round the threads could finish
    // their rounds and leave an idle server. Kill also reaps the process, so the next one never
    // shares the database with it.
    process.Kill(SIGKILL);  // mid-flight: requests are in progress on every thread
    stop = true;
    for (auto& t : threads) t.join();
  }

  // Restart once more and read the books.
  ServerProcess process({CORVELLA_SERVER_BINARY, "--settings", settings_path, "--listen-port", "0",
                         "--database-path", db, "--access-log-path", "off"});
  ASSERT_GT(process.port, 0);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  // Gives the first column of the first row, or an empty string on an error or no row, which
  // matches none of the expected values. The text is copied before the finalize call frees it.
  auto text = [&](const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string v;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return v;
  };
  EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
  for (const Player& p : players) {
    // Still 0 if the player never managed to log in.
    ASSERT_GT(p.user, 0);
    int64_t played =
        std::stoll(text("SELECT play_count FROM users WHERE user_id = " + std::to_string(p.user)));
    // With 41 acknowledged, 41 or 42 passes: 40 is a lost settlement, 43 is one nobody sent.
    EXPECT_GE(played, p.acked_play_count) << p.device;
    EXPECT_LE(played, p.acked_play_count + 1) << p.device;  // at most the one settlement in flight
    for (const auto& txn : p.acked_purchases) {
      // A count of 0 is a lost purchase, and 2 is one booked twice.
      EXPECT_EQ(text("SELECT COUNT(*) FROM purchases WHERE transaction_id = '" + txn + "'"), "1") << txn;
    }
  }
  // Counts users with a balance that differs from the sum of their ledger rows: chip 500 against
  // rows of 300 and 150 counts as one. Without COALESCE a user with no rows would compare with
  // NULL and never be counted.
  EXPECT_EQ(
      text("SELECT COUNT(*) FROM users u WHERE chip != (SELECT COALESCE(SUM(chip), 0) FROM ledger l "
           "WHERE l.user_id = u.user_id) OR coin != (SELECT COALESCE(SUM(coin), 0) FROM ledger l WHERE "
           "l.user_id = u.user_id) OR key != (SELECT COALESCE(SUM(key), 0) FROM ledger l WHERE l.user_id = "
           "u.user_id)"),
      "0");
  EXPECT_EQ(
      text("SELECT COUNT(*) FROM purchases p WHERE NOT EXISTS (SELECT 1 FROM ledger l WHERE l.user_id = "
           "p.user_id AND l.reason = 'store purchase')"),
      "0");
  sqlite3_close(handle);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace server_test
