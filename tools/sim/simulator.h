// Plays an account's rounds: a guest logs in through the intro, opens a normal room and plays
// round after round with the auto-daub player and its player model, as a person at the screen.
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "sim_options.h"
#include "sim_report.h"

namespace sim {

class Simulator {
 public:
  Simulator(const SimOptions& options, std::string server_url, std::filesystem::path database,
            SimReport& report, const volatile std::sig_atomic_t& stop)
      : _options(options),
        _url(std::move(server_url)),
        _database(std::move(database)),
        _report(report),
        _stop(stop) {}

  // Plays up to `rounds` rounds on a new guest account; `on_round` after each one recorded. Returns
  // the rounds played: fewer when the account ran out of chips for its cards (noted in the report),
  // when stopped, or after a failure (reported).
  int PlayAccount(int account, int rounds, const std::function<void()>& on_round);

 private:
  const SimOptions& _options;
  std::string _url;
  std::filesystem::path _database;
  SimReport& _report;
  const volatile std::sig_atomic_t& _stop;
};

}  // namespace sim
