#include "jigsaw.h"

#include <cmath>
#include <numbers>
#include <set>

namespace assets {

std::string PieceCode(int i, int n) {
  const int c = i / n, r = i % n;
  std::string code;
  code += r == n - 1 ? '1' : (i % 2 ? '2' : '0');
  code += c == n - 1 ? '1' : (i % 2 ? '2' : '0');
  code += r == 0 ? '1' : (i % 2 ? '2' : '0');
  code += c == 0 ? '1' : ((n + i) % 2 == 0 ? '2' : '0');
  return code;
}

std::vector<std::string> PieceCodes(int min_side, int max_side) {
  std::set<std::string> codes;
  for (int n = min_side; n <= max_side; ++n)
    for (int i = 0; i < n * n; ++i) codes.insert(PieceCode(i, n));
  return {codes.begin(), codes.end()};
}

namespace {

// One edge from local (0, 0) to (len, 0); outward is -y. The profile is symmetric about the middle,
// so a tab traced one way matches the blank of the neighbour traced the other way.
void Edge(cairo_t* cr, char digit, double len) {
  if (digit == '1') {
    cairo_line_to(cr, len, 0);
    return;
  }
  const double s = digit == '2' ? 1.0 : -1.0;
  const double cy = -0.17 * len * s, r = 0.13 * len;
  cairo_line_to(cr, 0.37 * len, 0);
  cairo_curve_to(cr, 0.42 * len, 0, 0.45 * len, -0.03 * len * s, 0.43 * len, -0.06 * len * s);
  const double a0 = std::atan2(0.11 * s, -0.07), a1 = std::atan2(0.11 * s, 0.07);
  if (s > 0)
    cairo_arc(cr, 0.5 * len, cy, r, a0, a1);
  else
    cairo_arc_negative(cr, 0.5 * len, cy, r, a0, a1);
  cairo_curve_to(cr, 0.55 * len, -0.03 * len * s, 0.58 * len, 0, 0.63 * len, 0);
  cairo_line_to(cr, len, 0);
}

}  // namespace

void PiecePath(cairo_t* cr, const std::string& code, double x, double y, double cell) {
  // Clockwise on screen: top left->right, right top->bottom, bottom right->left, left bottom->top.
  const double corners[4][2] = {{x, y}, {x + cell, y}, {x + cell, y + cell}, {x, y + cell}};
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x, y);
  for (int e = 0; e < 4; ++e) {
    cairo_save(cr);
    cairo_translate(cr, corners[e][0], corners[e][1]);
    cairo_rotate(cr, e * std::numbers::pi / 2);
    Edge(cr, code.size() == 4 ? code[size_t(e)] : '1', cell);
    cairo_restore(cr);
  }
  cairo_close_path(cr);
}

}  // namespace assets
