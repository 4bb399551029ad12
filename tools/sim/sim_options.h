// corvella-sim's command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct SimOptions {
  int rounds = 20;           // rounds in all, shared out over the accounts
  int accounts = 1;          // guest accounts, played one after the other
  int cards = 4;             // cards a round (1 to 4: the counts a new account has)
  int32_t theme = 0;         // a normal room's theme id; 0: the first normal room
  float reaction = 0.6f;     // seconds from a call to the daub
  double miss_rate = 0.05;   // share of called cells never daubed
  bool use_powerups = true;  // take every power-up offer
  uint64_t seed = 1;
  std::string server_url;                 // a running server; empty: start one on loopback
  std::filesystem::path server_database;  // that server's SQLite database (read-only)
  std::filesystem::path csv = "corvella-sim.csv";
  std::filesystem::path plot = "corvella-sim.png";
  bool progress = true;  // the progress bar (only on a terminal)
};

extern const char* const USAGE;

// The options, or nullopt with *error naming the option at fault. *help is set for --help.
std::optional<SimOptions> ParseOptions(const std::vector<std::string>& args, bool* help, std::string* error);

}  // namespace sim
