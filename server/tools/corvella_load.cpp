// corvella-load: N simulated players against a running corvella-server on loopback. Each player logs in
// as a guest and then plays its scenario as fast as it can (or at --rate); a progress line is printed
// every second and throughput and latency percentiles at the end.
// At a --rate the load is open: every request has an intended send time on a fixed schedule, and its
// latency counts from then, so a stall of the server shows in full in every request it held back
// (timing from the actual send would hide it: a blocked player sends nothing it could time).
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "protocol/records.h"
#include "protocol/security_network.h"
#include "server/settings.h"
#include "server/store_receipts.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;
  int clients = 16;
  double seconds = 10;
  double rate = 0;  // total requests per second; 0 = as fast as possible
  std::string scenario = "rounds";
  std::string settings_path = "server/dev-settings.json";
  std::string store_key_path = "sandbox/dev-store.json";
};

const char* const USAGE =
    "usage: corvella-load --port N [--host H] [--clients N] [--seconds S] [--rate R]\n"
    "                     [--scenario rounds|mixed|quest|health] [--settings FILE]\n"
    "                     [--store-key FILE]\n\n"
    "Plays N guest players against a running corvella-server.\n"
    "  --port N        the port corvella-server listens on (required)\n"
    "  --host H        its address (default 127.0.0.1)\n"
    "  --clients N     players, one connection each (default 16)\n"
    "  --seconds S     how long to play (default 10)\n"
    "  --rate R        total requests per second spread over the players (default 0: as fast as possible)\n"
    "  --scenario S    what they play (default rounds):\n"
    "  rounds  start + settle a 1-card round in a normal room, over and over (durable commits)\n"
    "  mixed   rounds plus coin purchases, store purchases, free chips, quest lists and claims\n"
    "  quest   the read-only quest list\n"
    "  health  the bare /health answer (the HTTP layer's ceiling)\n"
    "  --settings FILE the server's settings file, for the cipher key\n"
    "  --store-key FILE the sandbox store's key file, to sign purchase receipts\n"
    "                  (default sandbox/dev-store.json)\n"
    "                  (default server/dev-settings.json)\n"
    "  --version       print the version and exit\n"
    "  --help          this text\n"
    "At a --rate the schedule is fixed and latency counts from each request's intended send time.\n"
    "Limits: --port 1-65535, --clients 1-4096, --seconds 0.1-3600, --rate up to 1000000.\n";

// Run plays rounds for any name it does not test for, so a scenario added here needs its own
// branch there.
const char* const SCENARIOS[] = {"rounds", "mixed", "quest", "health"};

// A whole number or decimal in [low, high]; otherwise a message naming the option as typed.
template <class T>
bool ParseNumber(const std::string& option, const std::string& text, T low, T high, T* out) {
  // stod throws on text that is no number, which leads to the message below. Comparing `used`
  // refuses trailing characters as in "10x", and a NaN fails the range test. The range is checked
  // before the cast to long long, so the cast cannot overflow; for whole-number options "16.5" is
  // refused while "1e3" passes as 1000.
  try {
    size_t used = 0;
    double v = std::stod(text, &used);
    if (used == text.size() && v >= static_cast<double>(low) && v <= static_cast<double>(high) &&
        (std::is_floating_point_v<T> || v == static_cast<double>(static_cast<long long>(v)))) {
      *out = static_cast<T>(v);
      return true;
    }
  } catch (const std::exception&) {
  }
  std::fprintf(stderr, "corvella-load: %s takes %s from %g to %g, not \"%s\"\n", option.c_str(),
               std::is_floating_point_v<T> ? "a number" : "a whole number", static_cast<double>(low),
               static_cast<double>(high), text.c_str());
  return false;
}

// Shared by all players. The counters are atomic because the progress line reads them during the
// run; the latencies are merged under the mutex when a player finishes.
struct Stats {
  std::mutex mutex;
  std::vector<double> latencies;  // milliseconds
  std::atomic<long> requests{0}, errors{0}, refusals{0}, rounds{0};
};

// One simulated player with its own connection, account and latency list. Prepare and Run are
// called from different threads, one after the other with a join between them, so its own members
// need no lock.
class Player {
 public:
  // Options, signer and stats are kept by reference and must outlive the player; the cipher key is
  // copied.
  Player(const Options& o, const server::Settings& s, const server::StoreReceiptSigner& store, int index,
         Stats& stats)
      : _o(o), _key(s.cipher_key), _receipts(store), _index(index), _stats(stats), _http(o.host, o.port) {
    _http.set_keep_alive(true);
    // Turns off the delay TCP may add to small writes, which would otherwise show up as latency.
    _http.set_tcp_nodelay(true);
    _http.set_read_timeout(30, 0);
  }

  // Logs in (and opens the connection) before the measured run starts.
  bool Prepare() {
    if (_o.scenario == "health") return _http.Get("/health") != nullptr;
    bool ok = Login();
    // Login goes through Timed and has recorded its own latency, which must not count in the
    // results.
    _latencies.clear();
    return ok;
  }

  void Run(Clock::time_point until) {
    // Room for the first 100000 samples, so that the list does not have to grow while requests are
    // being timed.
    _latencies.reserve(100000);
    // With 16 players and a rate of 800 the interval is 16 / 800 = 0.02 s, and player 4 starts
    // 4/16 of that, 5 ms, after player 0. A rate of 0 gives interval 0, which Timed takes as no
    // schedule.
    double interval = _o.rate > 0 ? _o.clients / _o.rate : 0;  // seconds between this player's requests
    // Players start spread over one interval, so the schedule does not send in bursts.
    _next = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(interval * _index / _o.clients));
    if (_user == 0 && _o.scenario != "health") return;
    long n = 0;
    // The time is looked at only between turns, so a turn under way at the deadline is finished
    // with all its requests.
    while (Clock::now() < until) {
      if (_o.scenario == "health") {
        Timed(
            [&] {
              auto r = _http.Get("/health");
              return r && r->status == 200 ? 1 : -1;
            },
            interval);
      } else if (_o.scenario == "quest") {
        Send("/user/getQuest", {U()}, "", interval);
      } else {
        // The settlement is sent only when the start succeeded, and a round counts only when both
        // did. Each request takes its own slot in the schedule, so a round uses two intervals.
        if (Send("/play/startRound", {U(), "3", "1"}, "", interval) > 0 &&
            Send("/play/endRound",
                 {U(), "3", "1", "1", "3", "30", "20", "0", "0", "0", "0", "2", "0|0|0|0|0|0|0|0|0|0", "0"},
                 "", interval) > 0) {
          ++_stats.rounds;
        }
        // The extras go by the turn number: in 100 turns 10 coin purchases, 5 store purchases, 20
        // quest lists, 4 free-chip requests and 2 quest claims. At a fixed rate they take slots
        // that rounds would have used.
        if (_o.scenario == "mixed") {
          if (n % 10 == 3)
            Send("/shop/setItemPurchase", {U(), "com.quenvale.corvella.iap.key1"}, "", interval);
          if (n % 20 == 7) {
            // The player index and turn make the id unique within a run, and the device name
            // carries the login's clock reading, so a later run does not repeat a transaction
            // already credited.
            std::string txn = "load-" + std::to_string(_index) + "-" + std::to_string(n) + "-" + _device;
            std::string product = "com.quenvale.corvella.iap.coin1";
            // The receipt is signed over the same product, transaction and time that the plain
            // fields carry.
            Send("/shop/setIAPurchase", {U(), product, "2027-01-10 12:00:00", txn, "google", "app", "1.1.1"},
                 _receipts.Sign({product, txn, "2027-01-10 12:00:00"}), interval);
          }
          if (n % 5 == 1) Send("/user/getQuest", {U()}, "", interval);
          if (n % 25 == 2) Send("/user/collectFreeChip", {U(), "3"}, "", interval);
          // "Warm Up" is done after three rounds; later claims the same day are refused.
          if (n % 50 == 4) Send("/user/claimQuestReward", {U(), "1", "1"}, "", interval);
        }
      }
      ++n;
    }
    // Samples stay with the player until here, so players do not wait for each other's lock
    // between requests.
    std::lock_guard lock(_stats.mutex);
    _stats.latencies.insert(_stats.latencies.end(), _latencies.begin(), _latencies.end());
  }

 private:
  std::string U() const { return std::to_string(_user); }

  // The clock reading in the device name gives each run new guests. Interval 0 sends at once,
  // which matters because _next is not set until Run.
  bool Login() {
    _device = "load-device-" + std::to_string(_index) + "-" +
              std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    protocol::Packet p;
    int r = Send("/login/loginUser", {_device, "load", "Linux", "en", "app", "1.1.1", "", "", "GUEST", ""},
                 "", 0, &p);
    if (r <= 0 || !p.user_packet) return false;
    _user = p.user_packet->user_id;
    return true;
  }

  // Runs one request and records its latency; -1 transport error, 0 refusal, 1 success. On a schedule
  // the latency counts from the intended send time, even when the player is late sending.
  template <class F>
  int Timed(F&& f, double interval) {
    auto t0 = Clock::now();
    if (interval > 0) {
      // The schedule moves on by one interval from the last due time, not from now, so a late
      // player sends back to back until it has caught up. With an interval of 20 ms, a request due
      // at 100 ms but held back until 250 ms and answered at 255 ms counts 155 ms, and the next
      // one is due at 120 ms.
      t0 = _next;
      std::this_thread::sleep_until(_next);
      _next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
    }
    int r = f();
    // Failed and refused requests are recorded too, so their times are part of the percentiles.
    _latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    ++_stats.requests;
    if (r < 0) ++_stats.errors;
    if (r == 0) ++_stats.refusals;
    return r;
  }

  // Joins the fields with "::", encrypts them into the info parameter and adds the receipt, when
  // there is one, as a second parameter outside the encryption. Encryption runs inside the timed
  // part, so its cost counts in the latency.
  int Send(const std::string& path, const std::vector<std::string>& fields, const std::string& receipt,
           double interval, protocol::Packet* out = nullptr) {
    return Timed(
        [&] {
          std::string text;
          // Empty fields keep their place: "a", "" and "b" become "a::::b".
          for (size_t i = 0; i < fields.size(); ++i) text += (i ? "::" : "") + fields[i];
          auto info = protocol::SecurityNetwork::Encrypt(text, _key);
          if (!info) return -1;
          std::string query = path + "?info=" + httplib::detail::encode_query_param(*info);
          if (!receipt.empty()) query += "&receipt=" + httplib::detail::encode_query_param(receipt);
          auto res = _http.Get(query.c_str());
          // No answer within the timeout and any status but 200 count as errors; a refusal is a
          // readable packet whose result is not above 0.
          if (!res || res->status != 200) return -1;
          auto p = protocol::ParsePacket(res->body);
          if (!p) return -1;
          if (out) *out = *p;
          return p->result > 0 ? 1 : 0;
        },
        interval);
  }

  const Options& _o;
  std::string _key;
  const server::StoreReceiptSigner& _receipts;
  int _index;
  Stats& _stats;
  httplib::Client _http;
  // Stays 0 until Login succeeds; Run plays nothing with it except the health scenario.
  int32_t _user = 0;
  std::string _device;
  std::vector<double> _latencies;
  Clock::time_point _next;
};

// Takes the sample at rank p percent, without interpolation: for 1000 samples p = 99 gives index
// 990, the 991st smallest. The min keeps p = 100 inside the list. nth_element reorders v but keeps
// its values, so the same list can be asked again; an empty one gives 0.
double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

}  // namespace

// Reads the options, logs all players in, runs them for the set time and prints the totals. Exit
// code 2 means bad options or files, 1 a failed login or any error during the run, and 0 a run
// without errors.
int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("corvella-load %s\n", CORVELLA_VERSION);
      return 0;
    }
    std::string v;
    size_t eq = a.find('=');
    // Takes both "--port=80" and "--port 80"; the second form uses up the next argument. The value
    // is fetched before the name is checked, so an unknown option at the very end is reported as
    // needing a value.
    if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
      v = a.substr(eq + 1);
      a = a.substr(0, eq);
    } else if (i + 1 < argc) {
      v = argv[++i];
    } else {
      std::fprintf(stderr, "corvella-load: %s needs a value (see --help)\n", a.c_str());
      return 2;
    }
    bool ok = true;
    if (a == "--host") {
      o.host = v;
    } else if (a == "--port") {
      ok = ParseNumber(a, v, 1, 65535, &o.port);
    } else if (a == "--clients") {
      // One thread and one connection each.
      ok = ParseNumber(a, v, 1, 4096, &o.clients);
    } else if (a == "--seconds") {
      ok = ParseNumber(a, v, 0.1, 3600.0, &o.seconds);
    } else if (a == "--rate") {
      ok = ParseNumber(a, v, 0.0, 1e6, &o.rate);
    } else if (a == "--scenario") {
      o.scenario = v;
      ok = std::find(std::begin(SCENARIOS), std::end(SCENARIOS), v) != std::end(SCENARIOS);
      if (!ok)
        std::fprintf(stderr, "corvella-load: --scenario is rounds, mixed, quest or health, not \"%s\"\n",
                     v.c_str());
    } else if (a == "--settings") {
      o.settings_path = v;
    } else if (a == "--store-key") {
      o.store_key_path = v;
    } else {
      std::fprintf(stderr, "corvella-load: unknown option '%s' (corvella-load --help lists the options)\n",
                   a.c_str());
      return 2;
    }
    if (!ok) return 2;
  }
  // Port 0 can only be the default here, since ParseNumber refuses it as a value.
  if (o.port <= 0) {
    std::fprintf(stderr, "corvella-load: --port is required (the port corvella-server listens on)\n");
    return 2;
  }
  server::Settings settings;
  std::string error;
  if (!settings.LoadFile(o.settings_path, &error)) {
    std::fprintf(stderr, "corvella-load: %s (pass --settings with the server's settings file)\n",
                 error.c_str());
    return 2;
  }

  Stats stats;
  std::vector<std::thread> threads;
  // The key file is needed in every scenario, even those that sign nothing, because each player
  // holds a reference to the signer.
  auto store = server::StoreReceiptSigner::FromFile(o.store_key_path, &error);
  if (!store) {
    std::fprintf(stderr, "corvella-load: %s (pass --store-key with the sandbox store's key file)\n",
                 error.c_str());
    return 2;
  }
  // The list is complete before a thread starts and does not change afterwards, so the threads can
  // refer to its elements.
  std::vector<std::unique_ptr<Player>> players;
  for (int i = 0; i < o.clients; ++i)
    players.push_back(std::make_unique<Player>(o, settings, *store, i, stats));
  std::atomic<int> ready{0};
  for (auto& p : players) threads.emplace_back([&p, &ready] { ready += p->Prepare() ? 1 : 0; });
  // All logins are over before `ready` is compared, and no player is still using its connection
  // when Run starts on another thread.
  for (auto& t : threads) t.join();
  threads.clear();
  if (ready != o.clients) {
    std::fprintf(stderr, "corvella-load: only %d of %d players could log in; is the server at port %d?\n",
                 ready.load(), o.clients, o.port);
    return 1;
  }
  // The logins were counted as requests. `rounds` needs no reset, as Prepare plays none.
  stats.requests = 0;
  stats.errors = 0;
  stats.refusals = 0;
  auto start = Clock::now();
  auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  for (auto& p : players) threads.emplace_back([&p, until] { p->Run(until); });
  long last = 0;
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double t = std::chrono::duration<double>(Clock::now() - start).count();
    long n = stats.requests.load();
    // The rate shown is the growth since the previous line, about one second earlier, not the
    // average of the run. The carriage return redraws the same line.
    std::fprintf(stderr, "\r[load] %5.1fs  %8ld requests  %7ld/s  rounds %7ld  errors %ld   ", t, n, n - last,
                 stats.rounds.load(), stats.errors.load());
    last = n;
  }
  // After the join every player has merged its samples, so the list can be read below without the
  // mutex.
  for (auto& t : threads) t.join();
  // Taken after the join, so requests finished past the deadline are divided by the time they
  // really took.
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::fprintf(stderr, "\n");
  auto& l = stats.latencies;
  std::printf("scenario %s, %d clients, %.1f s\n", o.scenario.c_str(), o.clients, elapsed);
  std::printf("requests %ld (errors %ld, refusals %ld): %.0f requests/s\n", stats.requests.load(),
              stats.errors.load(), stats.refusals.load(),
              static_cast<double>(stats.requests.load()) / elapsed);
  if (o.scenario == "rounds" || o.scenario == "mixed")
    std::printf("settled rounds %ld: %.0f rounds/s\n", stats.rounds.load(),
                static_cast<double>(stats.rounds) / elapsed);
  std::printf("latency ms%s: p50 %.2f  p99 %.2f  p99.9 %.2f  max %.2f\n",
              o.rate > 0 ? " (from the intended send time)" : "", Percentile(l, 50), Percentile(l, 99),
              Percentile(l, 99.9), l.empty() ? 0 : *std::max_element(l.begin(), l.end()));
  // Refusals do not fail the run, since the mixed scenario expects some, such as repeated quest
  // claims on one day.
  return stats.errors.load() > 0 ? 1 : 0;
}
