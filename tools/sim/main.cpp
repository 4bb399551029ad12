// corvella-sim: plays rounds through the real client, headless on the virtual clock, against a real
// server (one it starts on loopback, or --server URL), and reports the economy.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/server_process.h"
#include "tools/sim/sim_client.h"
#include "tools/sim/sim_report.h"

namespace {

std::atomic<bool> g_stop{false};

void OnInterrupt(int) {
  g_stop = true;
}

struct Options {
  int rounds = 100, accounts = 4;
  std::string server_url, server_binary = CORVELLA_SERVER_BINARY;
  std::string csv = "corvella-sim.csv", plot = "corvella-sim.png";
  uint64_t seed = 1;
  bool progress = true;
  sim::PlayerModel model;
};

void Usage(std::ostream& out) {
  out << "usage: corvella-sim [options]\n"
         "  --rounds N         rounds in all (default 100)\n"
         "  --accounts M       guest accounts, each playing its share in turn (default 4)\n"
         "  --server URL       a running server (default: a loopback corvella-server of its own)\n"
         "  --server-binary P  the server to start (default: the one built with this tool)\n"
         "  --reaction S       seconds from a call to the tap (default 0.8)\n"
         "  --miss P           chance a called number is never tapped (default 0.05)\n"
         "  --cards K          cards a round, 1 to 4 (default 4)\n"
         "  --powerups use|never   what the player does with an offered power-up (default use)\n"
         "  --seed S           the random seed (default 1)\n"
         "  --csv PATH --plot PATH   outputs (default corvella-sim.csv, corvella-sim.png)\n"
         "  --no-progress      no progress bar\n";
}

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    try {
      if (arg == "--no-progress") {
        o.progress = false;
        continue;
      }
      if (arg == "--help" || arg == "-h") return std::nullopt;
      if (!(v = value())) {
        std::cerr << "corvella-sim: " << arg << " needs a value\n";
        return std::nullopt;
      }
      if (arg == "--rounds")
        o.rounds = std::stoi(*v);
      else if (arg == "--accounts")
        o.accounts = std::stoi(*v);
      else if (arg == "--server")
        o.server_url = *v;
      else if (arg == "--server-binary")
        o.server_binary = *v;
      else if (arg == "--reaction")
        o.model.reaction = std::stof(*v);
      else if (arg == "--miss")
        o.model.miss = std::stof(*v);
      else if (arg == "--cards")
        o.model.cards = std::stoi(*v);
      else if (arg == "--seed")
        o.seed = std::stoull(*v);
      else if (arg == "--csv")
        o.csv = *v;
      else if (arg == "--plot")
        o.plot = *v;
      else if (arg == "--powerups" && (*v == "use" || *v == "never"))
        o.model.powerups = *v == "use" ? sim::PowerupPolicy::Use : sim::PowerupPolicy::Never;
      else {
        std::cerr << "corvella-sim: unknown option " << arg << "\n";
        return std::nullopt;
      }
    } catch (const std::exception&) {
      std::cerr << "corvella-sim: bad value for " << arg << "\n";
      return std::nullopt;
    }
  }
  if (o.rounds < 1 || o.accounts < 1 || o.model.cards < 1 || o.model.cards > 4 || o.model.miss < 0 ||
      o.model.miss > 1 || o.model.reaction < 0) {
    std::cerr << "corvella-sim: rounds and accounts from 1, cards 1 to 4, miss 0 to 1, reaction from 0\n";
    return std::nullopt;
  }
  return o;
}

// A corvella-server of its own on a loopback port the kernel picks, in its own process group (a
// Ctrl-C reaches the simulator only, which then stops the server).
struct Server {
  pid_t pid = -1;
  std::string url;
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
};

bool StartServer(const std::string& binary, const std::filesystem::path& dir, Server& server) {
  std::vector<std::string> args = e2e_test::DevServerArgs(dir, {});
  args[0] = binary;
  int out[2];
  if (pipe(out) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  server.pid = pid;
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  auto colon = line.rfind(':');
  if (colon == std::string::npos) {
    std::cerr << "corvella-sim: the server said: " << line << "\n";
    return false;
  }
  server.url = "http://127.0.0.1:" + line.substr(colon + 1);
  return true;
}

void Progress(int done, int total, double seconds) {
  const int width = 40, filled = total > 0 ? done * width / total : 0;
  std::fprintf(stderr, "\r[%s%s] %d/%d rounds  %.2f rounds/s ",
               std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(width - filled), '.').c_str(), done, total,
               seconds > 0 ? done / seconds : 0);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  auto options = Parse(argc, argv);
  if (!options) {
    Usage(std::cerr);
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  std::random_device rd;
  const auto dir = std::filesystem::temp_directory_path() / ("corvella-sim-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  int rc = 0;
  {
    Server server;
    std::optional<std::filesystem::path> database;
    std::string url = options->server_url;
    if (url.empty()) {
      if (!StartServer(options->server_binary, dir, server)) {
        std::filesystem::remove_all(dir);
        return 1;
      }
      url = server.url;
      database = dir / "server.db";
    }

    sim::SimReport report;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const int share = (options->rounds + options->accounts - 1) / options->accounts;
    int played = 0;
    for (int a = 0; a < options->accounts && played < options->rounds && !g_stop; ++a) {
      sim::SimClient client(a, url, database, dir / ("client-" + std::to_string(a)), options->model,
                            options->seed * 1000003ULL + static_cast<uint64_t>(a));
      std::string error;
      if (!client.Login(&error)) {
        std::cerr << "\ncorvella-sim: account " << a << " could not log in: " << error << "\n";
        rc = 1;
        continue;
      }
      for (int r = 0; r < share && played < options->rounds && !g_stop; ++r) {
        auto record = client.PlayRound(r, &error);
        if (!record) {
          std::cerr << "\ncorvella-sim: account " << a << " stops after " << r << " rounds: " << error
                    << "\n";
          break;
        }
        if (!error.empty())
          std::cerr << "\ncorvella-sim: account " << a << " round " << r << ": " << error << "\n";
        error.clear();
        report.Add(*record);
        ++played;
        if (options->progress) Progress(played, options->rounds, elapsed());
      }
    }
    if (options->progress) std::fprintf(stderr, "\n");
    report.Print(std::cout, elapsed(), g_stop.load());
    if (!report.WriteCsv(options->csv)) std::cerr << "corvella-sim: cannot write " << options->csv << "\n";
    if (!report.WritePlot(options->plot)) std::cerr << "corvella-sim: cannot write " << options->plot << "\n";
    std::cout << "wrote " << options->csv << " and " << options->plot << "\n";
    if (report.Mismatches() > 0) rc = 3;
    if (report.Rounds().empty()) rc = 1;
  }
  std::filesystem::remove_all(dir);
  return rc;
}
