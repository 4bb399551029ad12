// What corvella-sim measured: one row a round, the summary per theme and level band, the CSV.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

struct RoundRow {
  int account = 0;  // 0-based
  int round = 0;    // 1-based, within the account
  int32_t theme = 0;
  std::string theme_name;
  int cards = 0;
  int level = 0;  // the account's level when the round started
  int level_after = 0;
  int64_t exp_after = 0;
  int64_t chip_after = 0;  // the server's balance after the round
  // The client's own figures of the round.
  int64_t staked = 0, chips_won = 0, coins_won = 0, exp_won = 0;
  int bingos = 0, bingos_posted = 0;  // the player's claims; all claims of the table
  int chests = 0, chests_opened = 0, pieces = 0, keys = 0, powerups_used = 0, tiers = 0;
  int daubs = 0, missed = 0;
  bool settled = false;  // the results were sent and the server's answer taken
  double virtual_seconds = 0, real_seconds = 0;
};

// A disagreement between the server's totals and the client's.
struct Mismatch {
  int account = 0, round = 0;
  std::string what;
};

class SimReport {
 public:
  void Add(const RoundRow& row) { _rows.push_back(row); }
  void AddMismatch(Mismatch m) { _mismatches.push_back(std::move(m)); }
  void AddFailure(std::string failure) { _failures.push_back(std::move(failure)); }
  void AddNote(std::string note) { _notes.push_back(std::move(note)); }
  const std::vector<RoundRow>& Rows() const { return _rows; }
  const std::vector<Mismatch>& Mismatches() const { return _mismatches; }
  const std::vector<std::string>& Failures() const { return _failures; }

  // The level band a level falls in: 1-5, 6-10, ...
  static std::string Band(int level);
  // The summary, per theme and level band, then the levels reached and every mismatch.
  void Print(std::ostream& out, double real_seconds, bool interrupted) const;
  bool WriteCsv(const std::filesystem::path& path, std::string* error) const;

 private:
  std::vector<RoundRow> _rows;
  std::vector<Mismatch> _mismatches;
  std::vector<std::string> _failures;
  std::vector<std::string> _notes;
};

}  // namespace sim
