#include "tools/sim/sim_report.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace sim {

namespace {

struct Totals {
  int64_t rounds = 0, cards = 0, staked = 0, chips = 0, coins = 0, exp = 0;
  int64_t bingos = 0, chests = 0, opened = 0, pieces = 0, tiers = 0, powerups = 0;
  void Add(const RoundRecord& r) {
    ++rounds, cards += r.cards, staked += r.stake, chips += r.chip_won, coins += r.coin_won, exp += r.exp_won;
    bingos += r.bingos, chests += r.chests, opened += r.chests_opened, pieces += r.pieces, tiers += r.tiers;
    powerups += r.powerups_used;
  }
};

void Row(std::ostream& out, const std::string& name, const Totals& t) {
  const double n = t.rounds > 0 ? static_cast<double>(t.rounds) : 1;
  char line[320];
  std::snprintf(line, sizeof line,
                "  %-10s %6lld %8.1f %8.1f %8.1f %8.1f %7.3f %6.2f %6.2f %6.2f %5lld %6.2f\n", name.c_str(),
                static_cast<long long>(t.rounds), t.staked / n, t.chips / n, t.coins / n, t.exp / n,
                t.cards > 0 ? static_cast<double>(t.bingos) / static_cast<double>(t.cards) : 0, t.chests / n,
                t.opened / n, t.pieces / n, static_cast<long long>(t.tiers), t.powerups / n);
  out << line;
}

void Header(std::ostream& out, const char* what) {
  char line[320];
  std::snprintf(line, sizeof line, "  %-10s %6s %8s %8s %8s %8s %7s %6s %6s %6s %5s %6s\n", what, "rounds",
                "staked", "chips", "coins", "exp", "bingo/c", "chests", "opened", "pieces", "tiers",
                "pwrups");
  out << line;
}

}  // namespace

std::string SimReport::Band(int32_t level) {
  if (level < 5) return "1-4";
  if (level < 10) return "5-9";
  if (level < 20) return "10-19";
  return "20+";
}

size_t SimReport::Mismatches() const {
  return static_cast<size_t>(std::count_if(_rounds.begin(), _rounds.end(),
                                           [](const RoundRecord& r) { return !r.mismatch.empty(); }));
}

void SimReport::Print(std::ostream& out, double seconds, bool partial) const {
  std::set<int32_t> accounts;
  for (const auto& r : _rounds) accounts.insert(r.account);
  char line[320];
  std::snprintf(line, sizeof line, "corvella-sim%s: %zu rounds over %zu accounts in %.1f s (%.2f rounds/s)\n",
                partial ? " (stopped, partial report)" : "", _rounds.size(), accounts.size(), seconds,
                seconds > 0 ? static_cast<double>(_rounds.size()) / seconds : 0);
  out << line << "  per round: chips staked and won, coins, exp; bingos per card; chests earned and opened;\n"
      << "  pieces; puzzle tiers completed (total); power-ups used\n";

  std::map<std::string, Totals> themes, bands;
  Totals all;
  for (const auto& r : _rounds) themes[r.theme].Add(r), bands[Band(r.level_before)].Add(r), all.Add(r);
  out << "by theme\n";
  Header(out, "theme");
  for (const auto& [name, t] : themes) Row(out, name, t);
  Row(out, "all", all);
  out << "by level band (level at the round's start)\n";
  Header(out, "levels");
  for (const char* band : {"1-4", "5-9", "10-19", "20+"})
    if (auto it = bands.find(band); it != bands.end()) Row(out, band, it->second);

  // Rounds to reach each level: per account the first round after which it held the level.
  std::map<int32_t, std::vector<int32_t>> reached;
  std::map<int32_t, int32_t> count, top;
  for (const auto& r : _rounds) {
    const int32_t played = ++count[r.account];
    for (int32_t level = std::max(top[r.account], r.level_before) + 1; level <= r.level_after; ++level)
      reached[level].push_back(played);
    top[r.account] = std::max(top[r.account], r.level_after);
  }
  out << "rounds to reach a level (mean over the accounts that reached it)\n";
  for (const auto& [level, rounds] : reached) {
    double mean = 0;
    for (int32_t n : rounds) mean += n;
    mean /= static_cast<double>(rounds.size());
    std::snprintf(line, sizeof line, "  level %-3d %7.1f rounds  (%zu of %zu accounts)\n", level, mean,
                  rounds.size(), accounts.size());
    out << line;
  }

  const auto settled =
      std::count_if(_rounds.begin(), _rounds.end(), [](const RoundRecord& r) { return r.settled; });
  const auto checked =
      std::count_if(_rounds.begin(), _rounds.end(), [](const RoundRecord& r) { return r.checked; });
  std::snprintf(line, sizeof line,
                "server check: %lld settled, %lld with the popup's figures checked against the credit "
                "(the others doubled, levelled up or completed a tier), %zu mismatches\n",
                static_cast<long long>(settled), static_cast<long long>(checked), Mismatches());
  out << line;
  for (const auto& r : _rounds)
    if (!r.mismatch.empty())
      out << "  BUG account " << r.account << " round " << r.round << " (" << r.theme << "): " << r.mismatch
          << "\n";
}

bool SimReport::WriteCsv(const std::filesystem::path& path) const {
  std::ofstream out(path);
  if (!out) return false;
  out << "account,round,theme,level_before,level_after,cards,stake,chips_won,coins_won,exp_won,bingos,chests,"
         "chests_opened,pieces,tiers,powerups_used,doubled,settled,chip_after,coin_after,exp_after,"
         "mismatch\n";
  for (const auto& r : _rounds)
    out << r.account << ',' << r.round << ',' << r.theme << ',' << r.level_before << ',' << r.level_after
        << ',' << r.cards << ',' << r.stake << ',' << r.chip_won << ',' << r.coin_won << ',' << r.exp_won
        << ',' << r.bingos << ',' << r.chests << ',' << r.chests_opened << ',' << r.pieces << ',' << r.tiers
        << ',' << r.powerups_used << ',' << r.doubled << ',' << r.settled << ',' << r.chip_after << ','
        << r.coin_after << ',' << r.exp_after << ",\"" << r.mismatch << "\"\n";
  return static_cast<bool>(out);
}

bool SimReport::WritePlot(const std::filesystem::path& path) const {
  const int width = 960, height = 600, margin = 60;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  std::map<int32_t, std::vector<const RoundRecord*>> by_account;
  for (const auto& r : _rounds) by_account[r.account].push_back(&r);
  size_t most = 1;
  int32_t top_level = 1;
  int64_t top_chip = 1;
  for (const auto& [account, rounds] : by_account) {
    most = std::max(most, rounds.size());
    for (const auto* r : rounds)
      top_level = std::max(top_level, r->level_after), top_chip = std::max(top_chip, r->chip_after);
  }
  // Two panels: level (top) and chips (bottom) against the account's round number.
  const double panel = (height - 3.0 * margin / 2) / 2;
  auto frame = [&](double top, const char* title) {
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, margin, top, width - 1.5 * margin, panel - margin / 2.0);
    cairo_stroke(cr);
    cairo_move_to(cr, margin, top - 6);
    cairo_set_font_size(cr, 14);
    cairo_show_text(cr, title);
  };
  frame(margin / 2.0 + 10, "level after each round");
  frame(margin / 2.0 + panel + 20, "chips after each round");
  const double plot_w = width - 1.5 * margin, plot_h = panel - margin / 2.0;
  int colour = 0;
  for (const auto& [account, rounds] : by_account) {
    const double hue = (colour++ % 8) / 8.0;
    cairo_set_source_rgb(cr, 0.3 + 0.6 * hue, 0.5 * (1 - hue), 0.9 - 0.7 * hue);
    cairo_set_line_width(cr, 1.5);
    for (int part = 0; part < 2; ++part) {
      const double top = part == 0 ? margin / 2.0 + 10 : margin / 2.0 + panel + 20;
      for (size_t i = 0; i < rounds.size(); ++i) {
        const double v = part == 0
                             ? static_cast<double>(rounds[i]->level_after) / top_level
                             : static_cast<double>(rounds[i]->chip_after) / static_cast<double>(top_chip);
        const double x = margin + plot_w * static_cast<double>(i + 1) / static_cast<double>(most);
        const double y = top + plot_h * (1 - std::clamp(v, 0.0, 1.0));
        if (i == 0)
          cairo_move_to(cr, x, y);
        else
          cairo_line_to(cr, x, y);
      }
      cairo_stroke(cr);
    }
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_font_size(cr, 12);
  char label[64];
  std::snprintf(label, sizeof label, "max level %d", top_level);
  cairo_move_to(cr, width - 1.5 * margin - 80, margin / 2.0 + 26);
  cairo_show_text(cr, label);
  std::snprintf(label, sizeof label, "max %lld chips", static_cast<long long>(top_chip));
  cairo_move_to(cr, width - 1.5 * margin - 80, margin / 2.0 + panel + 36);
  cairo_show_text(cr, label);
  std::snprintf(label, sizeof label, "rounds played (1 .. %zu)", most);
  cairo_move_to(cr, width / 2.0 - 60, height - 12);
  cairo_show_text(cr, label);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace sim
