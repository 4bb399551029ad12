// corvella-server: reads the settings, opens the database and catalogue, serves until SIGINT/SIGTERM.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include <memory>

#include "server/database_check.h"
#include "server/game_server.h"
#include "server/storage.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("corvella-server %s\n", CORVELLA_VERSION);
      return 0;
    }
  }
  server::Settings settings;
  bool help = false;
  std::string error;
  if (!settings.ApplyArguments(argc, argv, &help, &error)) {
    std::fprintf(stderr, "corvella-server: %s\n", error.c_str());
    return 2;
  }
  if (help) {
    std::cout << server::Settings::HelpText();
    return 0;
  }
  if (auto problem = settings.Validate()) {
    std::fprintf(stderr, "corvella-server: %s\n", problem->c_str());
    return 2;
  }
  auto catalogue = server::Catalogue::Load(settings.catalogue_path, &error);
  if (!catalogue) {
    std::fprintf(stderr, "corvella-server: %s (fix the file or point --catalogue-path at one)\n",
                 error.c_str());
    return 2;
  }
  if (settings.storage == "sqlite") {
    if (auto problem = server::CheckDatabase(settings.database_path, settings.skip_integrity_check == 0)) {
      std::fprintf(stderr, "corvella-server: %s\n", problem->c_str());
      return 2;
    }
  }
  auto storage = server::OpenStorage(settings, &error);
  if (!storage) {
    std::fprintf(stderr, "corvella-server: %s\n", error.c_str());
    return 2;
  }
  std::shared_ptr<server::DatabaseWatch> watch;
  if (settings.storage == "sqlite") watch = std::make_shared<server::DatabaseWatch>(settings.database_path);

  // Each open connection is a file: take what the hard limit allows (the front holds up to 16,384).
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Block the stop signals in every thread; the main thread waits for them and then stops cleanly.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  server::SystemClock clock;
  std::string host = settings.listen_host;
  server::GameServer game(std::move(settings), std::move(*catalogue), std::move(storage), clock);
  if (watch) game.SetStorageGuard([watch] { return watch->Healthy(); });
  if (!game.Start(&error)) {
    std::fprintf(stderr, "corvella-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("corvella-server: listening on %s:%d\n", host.c_str(), game.Port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  std::fprintf(stderr, "corvella-server: stopping (signal %d)\n", signal);
  game.Stop();
  if (watch && !watch->Healthy()) {
    // Closing SQLite would checkpoint through the cut-short WAL index and die of SIGBUS; what was
    // acknowledged is in the WAL already and is recovered at the next start.
    std::fprintf(stderr, "corvella-server: leaving the damaged database files unclosed\n");
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return 0;
}
