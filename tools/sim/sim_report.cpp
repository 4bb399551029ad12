/*
 * Turns the recorded round rows into a text summary and a CSV. Print first groups the rows by
 * theme and level band and prints means per round, then works out when each account first met each
 * level; notes, failures and mismatches follow in the order they were added. Both outputs only
 * read the report. Fractions are formatted into strings first, so the caller's stream keeps its
 * own precision.
 */
#include "sim_report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

namespace sim {

namespace {

std::string Fixed(double value, int digits = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

}  // namespace

// Integer division drops the remainder: level 7 gives (7 - 1) / 5 * 5 + 1 = 6, so "6-10", while
// level 5 still gives "1-5". Levels below 1 count as level 1.
std::string SimReport::Band(int level) {
  const int low = (std::max(level, 1) - 1) / 5 * 5 + 1;
  return std::to_string(low) + "-" + std::to_string(low + 4);
}

void SimReport::Print(std::ostream& out, double real_seconds, bool interrupted) const {
  out << (interrupted ? "corvella-sim: stopped (Ctrl-C), partial report\n" : "corvella-sim report\n");
  const size_t settled =
      static_cast<size_t>(std::count_if(_rows.begin(), _rows.end(), [](auto& r) { return r.settled; }));
  std::set<int> accounts;
  for (const auto& r : _rows) accounts.insert(r.account);
  out << _rows.size() << " rounds over " << accounts.size() << " accounts in " << Fixed(real_seconds, 1)
      << " s (" << Fixed(real_seconds > 0 ? static_cast<double>(_rows.size()) / real_seconds : 0)
      << " rounds/s); " << settled << " settled\n";
  if (settled < _rows.size())
    out << "note: " << _rows.size() - settled
        << " rounds not settled (the results never reached the server)\n";

  // theme, first level of the band -> rows (bands in level order)
  std::map<std::pair<int32_t, int>, std::vector<const RoundRow*>> groups;
  std::map<int32_t, std::string> names;
  // The groups hold pointers into _rows, which stay valid because nothing in Print adds rows. The
  // key stores the band's index, not its first level: level 7 gives 1, which the heading turns
  // back into level 6 for Band.
  for (const auto& r : _rows) {
    groups[{r.theme, (std::max(r.level, 1) - 1) / 5}].push_back(&r);
    names[r.theme] = r.theme_name;
  }
  for (const auto& [key, rows] : groups) {
    // A group exists only once a row was put in it, so n is at least 1.
    double n = static_cast<double>(rows.size());
    double staked = 0, won = 0, coins = 0, exp = 0, cards = 0, bingos = 0, posted = 0, chests = 0, opened = 0,
           pieces = 0, keys = 0, powerups = 0, tiers = 0, seconds = 0, missed = 0, daubs = 0;
    for (const RoundRow* r : rows) {
      staked += static_cast<double>(r->staked);
      won += static_cast<double>(r->chips_won);
      coins += static_cast<double>(r->coins_won);
      exp += static_cast<double>(r->exp_won);
      cards += r->cards;
      bingos += r->bingos;
      posted += r->bingos_posted;
      chests += r->chests;
      opened += r->chests_opened;
      pieces += r->pieces;
      keys += r->keys;
      powerups += r->powerups_used;
      tiers += r->tiers;
      seconds += r->virtual_seconds;
      missed += r->missed;
      daubs += r->daubs;
    }
    // Rates come from the group's sums, not from averaging each round's rate: 1 of 2 and 1 of 8
    // bingos give 2 / 10 = 0.20, not 0.31. A zero divisor prints as 0. Tiers are a plain total,
    // not a figure per round.
    out << "\ntheme " << key.first << " (" << names[key.first] << "), levels " << Band(key.second * 5 + 1)
        << ": " << rows.size() << " rounds, " << Fixed(cards / n, 1) << " cards a round, "
        << Fixed(seconds / n, 1) << " s of play a round\n"
        << "  chips staked/round " << Fixed(staked / n) << ", won/round " << Fixed(won / n) << "\n"
        << "  coins/round " << Fixed(coins / n) << ", exp/round " << Fixed(exp / n) << "\n"
        << "  bingos/round " << Fixed(bingos / n) << ", bingo rate "
        << Fixed(posted > 0 ? bingos / posted : 0) << " of all bingos claimed at the table, "
        << Fixed(cards > 0 ? bingos / cards : 0) << " a card\n"
        << "  chests " << Fixed(chests / n) << "/round (opened " << Fixed(opened / n) << "), pieces "
        << Fixed(pieces / n) << "/round, keys " << Fixed(keys / n) << "/round, puzzle tiers completed "
        << tiers << "\n"
        << "  power-ups used/round " << Fixed(powerups / n) << "; cells missed " << Fixed(missed / n)
        << "/round of " << Fixed((daubs + missed) / n) << " called\n";
  }

  // Rounds to reach each level: the first round an account started at that level, averaged.
  std::map<int, std::vector<int>> first;  // level -> per account
  std::map<std::pair<int, int>, int> seen;
  // emplace succeeds only at the first sighting of an account at a level, so each account's rows
  // must be in round order. A level held at the start was reached a round earlier: round 1 at
  // level 1 counts 0, and round 4 going from 2 to 3 counts 4 for level 3. A jump from 2 to 4 adds
  // nothing for level 3.
  for (const auto& r : _rows)
    for (int level : {r.level, r.level_after})
      if (seen.emplace(std::make_pair(r.account, level), r.round).second)
        first[level].push_back(level == r.level ? r.round - 1 : r.round);
  out << "\nrounds to reach each level (mean over the accounts that reached it):";
  for (const auto& [level, rounds] : first) {
    double sum = 0;
    for (int k : rounds) sum += k;
    out << " " << level << ": " << Fixed(sum / static_cast<double>(rounds.size()), 1) << " (" << rounds.size()
        << ")";
  }
  out << "\n";

  for (const auto& n : _notes) out << "note: " << n << "\n";
  for (const auto& f : _failures) out << "FAILED: " << f << "\n";
  for (const auto& m : _mismatches)
    out << "MISMATCH account " << m.account << " round " << m.round << ": " << m.what << "\n";
  out << (_mismatches.empty()
              ? "the server's totals agree with the client's after every round\n"
              : std::to_string(_mismatches.size()) + " mismatches between server and client\n");
}

bool SimReport::WriteCsv(const std::filesystem::path& path, std::string* error) const {
  // Opening replaces an existing file. error is written only on failure and must then point to a
  // string.
  std::ofstream out(path);
  if (!out) {
    *error = "cannot write " + path.string();
    return false;
  }
  out << "account,round,theme,theme_name,cards,level,level_after,exp_after,chip_after,staked,chips_won,"
         "coins_won,exp_won,bingos,bingos_posted,chests,chests_opened,pieces,keys,powerups_used,daubs,"
         "missed,tiers,settled,virtual_seconds,real_seconds\n";
  for (const auto& r : _rows)
    out << r.account << ',' << r.round << ',' << r.theme << ',' << r.theme_name << ',' << r.cards << ','
        << r.level << ',' << r.level_after << ',' << r.exp_after << ',' << r.chip_after << ',' << r.staked
        << ',' << r.chips_won << ',' << r.coins_won << ',' << r.exp_won << ',' << r.bingos << ','
        << r.bingos_posted << ',' << r.chests << ',' << r.chests_opened << ',' << r.pieces << ',' << r.keys
        << ',' << r.powerups_used << ',' << r.daubs << ',' << r.missed << ',' << r.tiers << ','
        << (r.settled ? 1 : 0) << ',' << Fixed(r.virtual_seconds, 2) << ',' << Fixed(r.real_seconds, 3)
        << '\n';
  // Rows may still sit in the stream's buffer; flushing lets the check below catch a write error
  // such as a full disk, which the destructor would swallow.
  out.flush();
  if (!out) {
    *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace sim
