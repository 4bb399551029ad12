// corvella-sim: plays rounds through the real client, headless on the virtual clock, against a real
// corvella-server and reports the economy (see --help and the README).
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"
#include "server_process.h"
#include "sim_options.h"
#include "sim_plot.h"
#include "sim_report.h"
#include "simulator.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void OnInterrupt(int) {
  stop_requested = 1;
}

void Progress(int done, int total, double seconds) {
  constexpr int WIDTH = 30;
  const int filled = total > 0 ? done * WIDTH / total : 0;
  std::fprintf(stderr, "\r[%s%s] %d/%d rounds, %.1f s, %.2f rounds/s ", std::string(filled, '#').c_str(),
               std::string(WIDTH - filled, '.').c_str(), done, total, seconds,
               seconds > 0 ? done / seconds : 0.0);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  bool help = false;
  std::string error;
  auto options = sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &help, &error);
  if (help) {
    std::cout << sim::USAGE;
    return 0;
  }
  if (!options) {
    std::cerr << "corvella-sim: " << error << "\n(corvella-sim --help lists the options)\n";
    return 2;
  }

  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  // A server of its own on a free loopback port, with a fresh database, unless one was named.
  std::unique_ptr<platform::testing::TempFolder> folder;
  std::unique_ptr<e2e_test::ServerProcess> server;
  std::string url = options->server_url;
  std::filesystem::path database = options->server_database;
  if (url.empty()) {
    folder = std::make_unique<platform::testing::TempFolder>("sim-server");
    // Ctrl-C on the terminal reaches the whole process group: the server ignores it and is stopped
    // (SIGTERM) once the partial report is out.
    std::signal(SIGINT, SIG_IGN);
    server = std::make_unique<e2e_test::ServerProcess>(e2e_test::DevServerArgs(folder->Path(), {}));
    sigaction(SIGINT, &action, nullptr);
    if (server->port == 0) {
      std::cerr << "corvella-sim: the server did not start\n";
      return 1;
    }
    url = server->Url();
    database = *folder / "server.db";
  }

  sim::SimReport report;
  sim::Simulator simulator(*options, url, database, report, stop_requested);
  const bool bar = options->progress && isatty(STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  int done = 0;
  if (bar) Progress(0, options->rounds, 0);
  // The rounds are shared out over the accounts; an account out of chips hands the rest of its
  // share to a fresh account.
  int carried = 0;
  for (int account = 0; !stop_requested; ++account) {
    int share = carried;
    if (account < options->accounts)
      share += options->rounds / options->accounts + (account < options->rounds % options->accounts);
    if (share == 0) break;
    const size_t failures = report.Failures().size();
    const int played = simulator.PlayAccount(account, share, [&] {
      ++done;
      if (bar) Progress(done, options->rounds, elapsed());
    });
    if (report.Failures().size() > failures || played == 0) break;  // a fault, or no round affordable
    carried = share - played;
  }
  if (bar) std::fputc('\n', stderr);

  const bool interrupted = stop_requested != 0;
  report.Print(std::cout, elapsed(), interrupted);
  int status = report.Failures().empty() && report.Mismatches().empty() ? 0 : 1;
  if (!report.WriteCsv(options->csv, &error) || !sim::WritePlot(report, options->plot, &error)) {
    std::cerr << "corvella-sim: " << error << "\n";
    status = 1;
  } else {
    std::cout << "wrote " << options->csv.string() << " and " << options->plot.string() << "\n";
  }
  if (server) server->Stop();
  return interrupted ? 130 : status;
}
