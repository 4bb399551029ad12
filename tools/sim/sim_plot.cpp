/*
 * Draws the progression of each account as a PNG with three panels side by side: chips, experience
 * and level after each round. WritePlot groups the report's rows by account, DrawPanel scales one
 * figure over all accounts and draws a line for each, and a legend goes underneath. An account has
 * the same colour in all panels and in the legend.
 */
#include "sim_plot.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace sim {

namespace {

constexpr int WIDTH = 1200, HEIGHT = 420, PANELS = 3;

// The function picks the figure to plot from a row, so one drawing routine serves all panels.
struct Panel {
  const char* title;
  std::function<double(const RoundRow&)> value;
};

// Colours repeat after six accounts: accounts 0 and 6 look alike.
void Colour(cairo_t* cr, int account) {
  static const double palette[][3] = {{0.12, 0.47, 0.71}, {1.0, 0.5, 0.05},  {0.17, 0.63, 0.17},
                                      {0.84, 0.15, 0.16}, {0.58, 0.4, 0.74}, {0.55, 0.34, 0.29}};
  const auto& c = palette[account % 6];
  cairo_set_source_rgb(cr, c[0], c[1], c[2]);
}

void Label(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

std::string Short(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

void DrawPanel(cairo_t* cr, const Panel& panel, const std::map<int, std::vector<const RoundRow*>>& accounts,
               double left, double top, double width, double height) {
  double lo = 1e300, hi = -1e300;
  int rounds = 1;
  for (const auto& [account, rows] : accounts)
    for (const RoundRow* r : rows) {
      lo = std::min(lo, panel.value(*r));
      hi = std::max(hi, panel.value(*r));
      rounds = std::max(rounds, r->round);
    }
  // The bounds are still crossed only when there were no rows at all.
  if (lo > hi) lo = hi = 0;
  // Keeps the span at 1 or more, so a flat curve does not divide by zero; it runs along the bottom
  // edge.
  if (hi - lo < 1) hi = lo + 1;
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, left, top, width, height);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 13);
  Label(cr, left, top - 8, panel.title);
  cairo_set_font_size(cr, 11);
  Label(cr, left - 44, top + 10, Short(hi));
  Label(cr, left - 44, top + height, Short(lo));
  Label(cr, left, top + height + 16, "round 1");
  Label(cr, left + width - 50, top + height + 16, "round " + std::to_string(rounds));
  // Round 1 sits on the left edge and the last on the right: of 5 rounds, the third is halfway.
  // When the highest round is 1 its point goes in the middle, avoiding a division by zero.
  auto x = [&](int round) { return left + width * (rounds > 1 ? (round - 1.0) / (rounds - 1.0) : 0.5); };
  // Cairo's y grows downwards, so the value is subtracted from the bottom edge.
  auto y = [&](double v) { return top + height - height * (v - lo) / (hi - lo); };
  cairo_set_line_width(cr, 2);
  for (const auto& [account, rows] : accounts) {
    Colour(cr, account);
    for (size_t k = 0; k < rows.size(); ++k) {
      const double px = x(rows[k]->round), py = y(panel.value(*rows[k]));
      if (k == 0)
        cairo_move_to(cr, px, py);
      else
        cairo_line_to(cr, px, py);
    }
    // A lone point is only a move and would leave no ink; a two unit stroke makes it visible.
    if (rows.size() == 1) cairo_rel_line_to(cr, 2, 0);
    cairo_stroke(cr);
  }
}

}  // namespace

bool WritePlot(const SimReport& report, const std::filesystem::path& path, std::string* error) {
  std::map<int, std::vector<const RoundRow*>> accounts;
  // Rows are pointed to, not copied, and the map orders the accounts by number.
  for (const auto& r : report.Rows()) accounts[r.account].push_back(&r);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, WIDTH, HEIGHT);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const Panel panels[PANELS] = {
      {"chips (server, after the round)",
       [](const RoundRow& r) { return static_cast<double>(r.chip_after); }},
      {"exp (after the round)", [](const RoundRow& r) { return static_cast<double>(r.exp_after); }},
      {"level (after the round)", [](const RoundRow& r) { return static_cast<double>(r.level_after); }}};
  const double margin = 60, gap = 70;
  // Comes to (1200 - 120 - 140) / 3, about 313 units for each panel.
  const double width = (WIDTH - 2 * margin - gap * (PANELS - 1)) / PANELS;
  for (int p = 0; p < PANELS; ++p)
    DrawPanel(cr, panels[p], accounts, margin + p * (width + gap), 50, width, HEIGHT - 120);
  cairo_set_font_size(cr, 11);
  int k = 0;
  for (const auto& [account, rows] : accounts) {
    // Twelve entries at 80 units each take 960 and fit the width; further accounts are drawn but
    // not named.
    if (k >= 12) break;
    Colour(cr, account);
    // Accounts count from 0 inside and from 1 for the reader.
    Label(cr, margin + k++ * 80, HEIGHT - 20, "account " + std::to_string(account + 1));
  }
  cairo_destroy(cr);
  // Cairo remembers an earlier drawing error on its objects instead of reporting it at each call,
  // so the result is checked once, here.
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = "cannot write " + path.string() + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace sim
