// SimReport: the economy over the simulated rounds, per theme and per level band, the rounds each
// level took, the server checks; written as text, as a CSV of every round and as a plot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tools/sim/sim_client.h"

namespace sim {

class SimReport {
 public:
  void Add(const RoundRecord& record) { _rounds.push_back(record); }
  const std::vector<RoundRecord>& Rounds() const { return _rounds; }
  size_t Mismatches() const;

  // The level band of a level: "1-4", "5-9", "10-19", "20+".
  static std::string Band(int32_t level);
  void Print(std::ostream& out, double seconds, bool partial) const;
  bool WriteCsv(const std::filesystem::path& path) const;
  // Level and chips against the round number, one line per account (PNG).
  bool WritePlot(const std::filesystem::path& path) const;

 private:
  std::vector<RoundRecord> _rounds;
};

}  // namespace sim
