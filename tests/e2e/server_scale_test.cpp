// Several corvella-server processes on one PostgreSQL database: the same request reaching two processes
// at once is credited once, a process killed under load loses nothing it acknowledged while the others
// go on, and a database stopped under load yields failures (never a false success) and then recovery
// without restarting the servers.
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "server_harness.h"
#include "server_process.h"

namespace server_test {
namespace {

using e2e_test::ServerProcess;
using Clock = std::chrono::steady_clock;

const std::string CHIP_PACK = "com.quenvale.corvella.iap.chip3";
const std::vector<std::string> SETTLEMENT = {
    "3", "1", "1", "3", "30", "20", "0", "0", "0", "0", "2", "0|0|0|0|0|0|0|0|0|0", "0"};

class ServerScale : public ::testing::Test {
 public:
  void SetUp() override {
    std::string why;
    if (!cluster.Start(&why)) GTEST_SKIP() << "PostgreSQL cannot run here (" << why << ")";
    _dir = TempDir();
    nlohmann::json file = nlohmann::json::parse(std::ifstream(RepoDir() + "/server/dev-settings.json"));
    file["catalogue_path"] = RepoDir() + "/server/catalogue.json";
    _settings_path = _dir + "/settings.json";
    std::ofstream(_settings_path) << file.dump();
  }
  void TearDown() override {
    servers.clear();
    if (!_dir.empty()) std::filesystem::remove_all(_dir);
  }

  void StartServers(int n) {
    for (int i = 0; i < n; ++i) {
      servers.push_back(std::make_unique<ServerProcess>(
          std::vector<std::string>{CORVELLA_SERVER_BINARY, "--settings", _settings_path, "--listen-port", "0",
                                   "--access-log-path", "off", "--threads", "128", "--storage", "postgres",
                                   "--postgres-url", cluster.Url(), "--postgres-connections", "8",
                                   // the races' losers are refused by design, all from one address
                                   "--refusals-per-minute", "0"}));
      ASSERT_GT(servers.back()->port, 0);
    }
  }
  static std::unique_ptr<httplib::Client> Connect(int port) {
    auto http = std::make_unique<httplib::Client>("127.0.0.1", port);
    http->set_keep_alive(true);
    http->set_tcp_nodelay(true);
    http->set_read_timeout(20, 0);
    return http;
  }
  protocol::Packet Send(httplib::Client& http, const std::string& path,
                        const std::vector<std::string>& fields, bool* ok, const std::string& receipt = "") {
    return server_test::Send(http, key, path, fields, receipt, ok);
  }
  std::vector<std::string> Purchase(int32_t user, const std::string& txn) const {
    return {S(user), CHIP_PACK, "2027-01-10 12:00:00", txn, "google", "app", "1.1.1"};
  }
  std::string Receipt(const std::string& txn) const {
    return receipts.Sign({CHIP_PACK, txn, "2027-01-10 12:00:00"});
  }
  int32_t Guest(httplib::Client& http, const std::string& device) {
    bool ok = false;
    auto p =
        Send(http, "/login/loginUser", {device, "m", "os", "en", "app", "1.1.1", "", "", "GUEST", ""}, &ok);
    EXPECT_TRUE(ok && p.result == 1) << p.message.value_or("no answer");
    return p.user_packet ? p.user_packet->user_id : 0;
  }
  int64_t Sql(const std::string& sql) { return PostgresScalar(cluster.Url(), sql); }
  // Accounts whose balances differ from the sums of their ledger.
  int64_t LedgerMismatches() {
    return Sql(
        "SELECT COUNT(*) FROM users u LEFT JOIN (SELECT user_id, SUM(chip) AS chip, SUM(coin) AS coin, "
        "SUM(key) AS "
        "key FROM ledger GROUP BY user_id) l ON l.user_id = u.user_id WHERE u.chip <> COALESCE(l.chip, 0) OR "
        "u.coin <> COALESCE(l.coin, 0) OR u.key <> COALESCE(l.key, 0)");
  }

  e2e_test::PostgresCluster cluster;
  std::vector<std::unique_ptr<ServerProcess>> servers;
  std::string key = DevSettings().cipher_key;
  server::StoreReceiptSigner receipts = DevStoreSigner();

 private:
  std::string _dir, _settings_path;
};

// Runs `send(0)` and `send(1)` on two threads released at the same moment.
template <typename F>
void AtOnce(F send) {
  std::atomic<int> ready{0};
  auto run = [&](int side) {
    ++ready;
    while (ready < 2) {
    }
    send(side);
  };
  std::thread other(run, 1);
  run(0);
  other.join();
}

TEST_F(ServerScale, SameRequestAtTwoProcessesCreditsOnce) {
  StartServers(2);
  constexpr int WORKERS = 4, TRIES = 50;  // per worker and kind: 600 races in all
  std::atomic<int> claimed_twice{0}, unsettled{0}, unclaimed{0}, purchase_refused{0};
  std::vector<int32_t> users(WORKERS);
  std::vector<std::thread> workers;
  for (int w = 0; w < WORKERS; ++w) {
    workers.emplace_back([&, w] {
      std::unique_ptr<httplib::Client> http[2] = {Connect(servers[0]->port), Connect(servers[1]->port)};
      int32_t user = users[w] = Guest(*http[0], "twice-" + S(w));
      if (!user) return;
      for (int n = 0; n < TRIES; ++n) {
        bool ok = false;
        // A settlement of one open round: both may answer success, the later one as the resend of a
        // settled round, which credits nothing (the play count and the ledger below).
        ASSERT_EQ(Send(*http[n % 2], "/play/startRound", {S(user), "3", "1"}, &ok).result, 1);
        std::vector<std::string> report = {S(user)};
        report.insert(report.end(), SETTLEMENT.begin(), SETTLEMENT.end());
        int results[2] = {0, 0};
        AtOnce([&](int side) {
          bool sent = false;
          results[side] = Send(*http[side], "/play/endRound", report, &sent).result;
        });
        int wins = results[0] + results[1];
        if (wins == 0) ++unsettled;
        // A store receipt: both may answer success, the second without a credit.
        std::string txn = "twice-" + S(w) + "-" + S(n);
        AtOnce([&](int side) {
          bool sent = false;
          if (Send(*http[side], "/shop/setIAPurchase", Purchase(user, txn), &sent, Receipt(txn)).result != 1)
            ++purchase_refused;
        });
        // A completed quest's reward (completed here by writing its progress).
        int64_t day = server::UtcDay(std::time(nullptr));
        for (int64_t d : {day, day + 1}) {
          Sql("INSERT INTO quests (user_id, quest_id, day, progress, received) VALUES (" + S(user) + ", 1, " +
              S(d) + ", 3, 0) ON CONFLICT (user_id, quest_id, day) DO UPDATE SET progress = 3, received = 0");
        }
        AtOnce([&](int side) {
          bool sent = false;
          results[side] = Send(*http[side], "/user/claimQuestReward", {S(user), "1", "1"}, &sent).result;
        });
        wins = results[0] + results[1];
        if (wins > 1) ++claimed_twice;
        if (wins == 0) ++unclaimed;
      }
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(unsettled, 0);
  EXPECT_EQ(claimed_twice, 0);
  EXPECT_EQ(unclaimed, 0);
  EXPECT_EQ(purchase_refused, 0);
  for (int32_t user : users) {
    ASSERT_GT(user, 0);
    std::string u = S(user);
    EXPECT_EQ(Sql("SELECT play_count FROM users WHERE user_id = " + u), TRIES);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ledger WHERE reason = 'round' AND user_id = " + u), TRIES);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM purchases WHERE user_id = " + u), TRIES);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ledger WHERE reason = 'store purchase' AND user_id = " + u), TRIES);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ledger WHERE reason = 'quest' AND user_id = " + u), TRIES);
  }
  EXPECT_EQ(LedgerMismatches(), 0);
}

TEST_F(ServerScale, ALoginOnOneProcessCountsOnTheOthers) {
  StartServers(2);
  auto first = Connect(servers[0]->port), second = Connect(servers[1]->port);
  for (auto [device, id] : {std::pair{"dev-ada", "1001"}, std::pair{"dev-bram", "1002"}}) {
    auto res = first->Get(("/graph/login/token?id=" + std::string(id)).c_str());
    ASSERT_TRUE(res && res->status == 200);
    std::string token = nlohmann::json::parse(res->body)["access_token"].get<std::string>();
    bool ok = false;
    auto login =
        Send(*first, "/login/loginUser", {device, "m", "os", "en", "app", "1.1.1", id, token, "FB", ""}, &ok);
    ASSERT_EQ(login.result, 1) << login.message.value_or("");
  }
  // Gift requests name the player by social id and need a recent login: the one made on the other process.
  bool ok = false;
  auto sent = Send(*second, "/user/sendGift", {"1001", "1002"}, &ok);
  EXPECT_EQ(sent.result, 1) << sent.message.value_or("");
  auto inbox = Send(*second, "/user/openGift", {"1002", ""}, &ok);
  EXPECT_EQ(inbox.result, 1) << inbox.message.value_or("");
  ASSERT_TRUE(inbox.inbox_packet);
  EXPECT_EQ(inbox.inbox_packet->size(), 1u);
}

// One player's load: rounds and store purchases in turn, each request sent again (to the next process
// when its own is gone) until it is answered with success; what was acknowledged is kept for the checks.
struct Player {
  int32_t user = 0;
  std::string name;
  size_t process = 0;  // the process it talks to
  int64_t acked_chip = -1, acked_coin = -1;
  int acked_settlements = 0, lost_answers = 0;  // lost: a settlement sent but never answered
  std::set<std::string> acked_purchases;
  Clock::time_point last_ack;
};

class Load {
 public:
  Load(ServerScale& test, std::vector<int> ports, int players) : _test(test), _ports(std::move(ports)) {
    _players.resize(players);
    for (int i = 0; i < players; ++i) {
      _players[i].name = "load-" + S(i);
      _players[i].process = i % _ports.size();
    }
    for (auto& p : _players) _threads.emplace_back([this, &p] { Play(p); });
  }
  ~Load() { Stop(); }
  // Each player stops once its last request was acknowledged (so the stored balance is the last one seen).
  void Stop() {
    _stop = true;
    for (auto& t : _threads) {
      if (t.joinable()) t.join();
    }
  }
  // Waits (bounded) until every player has had an answer acknowledged after `since`.
  bool AllAckedSince(Clock::time_point since, std::chrono::seconds limit) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      bool all = true;
      {
        std::lock_guard lock(_mutex);
        for (auto& p : _players) all = all && p.user > 0 && p.last_ack > since;
      }
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  int Acked() const { return _acked; }
  int Failures() const { return _failures; }
  int Unanswered() const { return _unanswered; }
  int FalseSuccesses() const { return _false_successes; }
  const std::vector<Player>& players() const { return _players; }
  std::atomic<bool> database_down{false};

 private:
  void Play(Player& me) {
    std::vector<std::unique_ptr<httplib::Client>> http;
    for (int port : _ports) http.push_back(ServerScale::Connect(port));
    bool open = false, clean = true;
    std::string txn;
    auto give_up = Clock::now() + std::chrono::seconds(60);
    for (int n = 0; !(_stop && clean) && Clock::now() < give_up;) {
      bool down = database_down, ok = false;
      protocol::Packet p;
      std::string what;
      if (me.user == 0) {
        what = "login";
        p = _test.Send(*http[me.process], "/login/loginUser",
                       {me.name, "m", "os", "en", "app", "1.1.1", "", "", "GUEST", ""}, &ok);
      } else if (n % 3 == 2) {
        what = "purchase";
        if (txn.empty()) txn = me.name + "-" + S(n);
        p = _test.Send(*http[me.process], "/shop/setIAPurchase", _test.Purchase(me.user, txn), &ok,
                       _test.Receipt(txn));
      } else if (!open) {
        what = "start";
        p = _test.Send(*http[me.process], "/play/startRound", {S(me.user), "3", "1"}, &ok);
      } else {
        what = "settle";
        std::vector<std::string> report = {S(me.user)};
        report.insert(report.end(), SETTLEMENT.begin(), SETTLEMENT.end());
        p = _test.Send(*http[me.process], "/play/endRound", report, &ok);
      }
      clean = ok && p.result == 1;
      if (!ok) {  // the process is gone: go on with the next one
        ++_unanswered;
        me.process = (me.process + 1) % _ports.size();
        http[me.process] = ServerScale::Connect(_ports[me.process]);
        if (what == "settle") ++me.lost_answers;
        continue;
      }
      if (p.result != 1) {
        ++_failures;
        if (what == "settle" && p.message == "No round to settle.") {
          open = false;  // an attempt whose answer was lost had been applied
          ++n;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // Sent and answered while the database was stopped: a success that cannot be true.
      if (down && database_down) ++_false_successes;
      std::lock_guard lock(_mutex);
      if (what == "login") me.user = p.user_packet->user_id;
      if (what == "purchase") me.acked_purchases.insert(txn), txn.clear();
      if (what == "start") open = true;
      if (what == "settle") open = false, ++me.acked_settlements;
      if (p.user_packet) me.acked_chip = p.user_packet->chip, me.acked_coin = p.user_packet->coin;
      me.last_ack = Clock::now();
      ++_acked;
      if (what != "login") ++n;
    }
  }

  ServerScale& _test;
  std::vector<int> _ports;
  std::vector<Player> _players;
  std::vector<std::thread> _threads;
  std::mutex _mutex;
  std::atomic<bool> _stop{false};
  std::atomic<int> _acked{0}, _failures{0}, _false_successes{0}, _unanswered{0};
};

// Everything a player had acknowledged is in the database, the last acknowledged balance is the stored one,
// and the ledger adds up to the balances.
void CheckBooks(ServerScale& test, Load& load) {
  for (const Player& p : load.players()) {
    ASSERT_GT(p.user, 0) << p.name;
    std::string u = S(p.user);
    EXPECT_EQ(test.Sql("SELECT chip FROM users WHERE user_id = " + u), p.acked_chip) << p.name;
    EXPECT_EQ(test.Sql("SELECT coin FROM users WHERE user_id = " + u), p.acked_coin) << p.name;
    int64_t played = test.Sql("SELECT play_count FROM users WHERE user_id = " + u);
    EXPECT_GE(played, p.acked_settlements) << p.name;
    EXPECT_LE(played, p.acked_settlements + p.lost_answers) << p.name;
    std::string listed;
    for (const auto& txn : p.acked_purchases) listed += (listed.empty() ? "'" : ", '") + txn + "'";
    if (!listed.empty()) {
      EXPECT_EQ(test.Sql("SELECT COUNT(*) FROM purchases WHERE transaction_id IN (" + listed + ")"),
                static_cast<int64_t>(p.acked_purchases.size()))
          << p.name;
    }
  }
  EXPECT_EQ(test.LedgerMismatches(), 0);
}

TEST_F(ServerScale, KilledProcessLosesNothingAndTheOthersGoOn) {
  StartServers(3);
  Load load(*this, {servers[0]->port, servers[1]->port, servers[2]->port}, 6);
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (load.Acked() < 150 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(load.Acked(), 150);
  servers[1]->Kill(SIGKILL);  // mid-flight: its players have requests in progress
  auto killed = Clock::now();
  int before = load.Acked();
  EXPECT_TRUE(load.AllAckedSince(killed, std::chrono::seconds(20)));
  while (load.Acked() < before + 150 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  load.Stop();
  EXPECT_GE(load.Acked(), before + 150);
  CheckBooks(*this, load);
}

TEST_F(ServerScale, DatabaseStoppedUnderLoadFailsAndRecoversWithoutRestart) {
  StartServers(2);
  Load load(*this, {servers[0]->port, servers[1]->port}, 4);
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (load.Acked() < 100 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(load.Acked(), 100);
  ASSERT_TRUE(cluster.Stop(true));  // a crash stop, in the middle of transactions
  load.database_down = true;
  int failures_before = load.Failures();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the servers face a database that is gone
  load.database_down = false;
  EXPECT_GT(load.Failures(), failures_before + 20);  // answered, as failures, while it was down
  auto restarted = Clock::now();
  ASSERT_TRUE(cluster.Restart());
  EXPECT_TRUE(load.AllAckedSince(restarted, std::chrono::seconds(20)));
  load.Stop();
  EXPECT_EQ(load.FalseSuccesses(), 0);
  for (auto& s : servers) EXPECT_TRUE(s->Running());
  CheckBooks(*this, load);
}

// HAProxy with the repository's configuration in front of `ports`, on a free port; stopped on destruction.
class Balancer {
 public:
  Balancer(const std::string& dir, const std::vector<int>& ports) {
    std::ifstream in(RepoDir() + "/server/deploy/haproxy.cfg");
    std::stringstream text;
    text << in.rdbuf();
    // A port another test took between the pick and the bind makes HAProxy exit: then another port.
    for (int attempt = 0; attempt < 5 && !ready; ++attempt) {
      port = e2e_test::FreeLoopbackPort();
      std::string config = std::regex_replace(text.str(), std::regex("bind 127\\.0\\.0\\.1:8600"),
                                              "bind 127.0.0.1:" + std::to_string(port));
      config = std::regex_replace(config, std::regex("\\n  server game[^\\n]*"), "");
      for (size_t i = 0; i < ports.size(); ++i)
        config += "  server game" + std::to_string(i + 1) + " 127.0.0.1:" + std::to_string(ports[i]) + "\n";
      std::string path = dir + "/haproxy.cfg";
      std::ofstream(path) << config;
      _pid = fork();
      if (_pid == 0) {
        execlp("haproxy", "haproxy", "-q", "-f", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      httplib::Client http("127.0.0.1", port);
      for (int i = 0; i < 100 && !ready; ++i) {
        if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
          _pid = -1;  // exited: the port was taken
          break;
        }
        auto res = http.Get("/health");
        ready = res && res->status == 200;
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }
  ~Balancer() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
  }
  static bool Installed() { return std::system("command -v haproxy >/dev/null 2>&1") == 0; }
  int port = 0;
  bool ready = false;

 private:
  pid_t _pid = -1;
};

TEST_F(ServerScale, BalancerGoesOnWhenAProcessDies) {
  if (!Balancer::Installed()) GTEST_SKIP() << "haproxy is not installed (./dev setup installs it)";
  StartServers(2);
  Balancer balancer(cluster.dir, {servers[0]->port, servers[1]->port});
  ASSERT_TRUE(balancer.ready);
  Load load(*this, {balancer.port}, 4);
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (load.Acked() < 100 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(load.Acked(), 100);
  servers[0]->Kill(SIGKILL);
  auto killed = Clock::now();
  EXPECT_TRUE(load.AllAckedSince(killed, std::chrono::seconds(20)));
  // Once the balancer knows (health checks every 500 ms, two misses), nothing goes unanswered.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int unanswered = load.Unanswered(), acked = load.Acked();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(load.Unanswered(), unanswered);
  EXPECT_GT(load.Acked(), acked + 20);
  load.Stop();
  CheckBooks(*this, load);
}

}  // namespace
}  // namespace server_test
