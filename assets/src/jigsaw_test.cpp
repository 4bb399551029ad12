/*
 * Checks the jigsaw codes and outlines at two levels. The first tests compare the digits from
 * PieceCode with a fixed list and between neighbouring cells. The later ones rasterise PiecePath
 * through Coverage and count pixels, so they also catch a curve that disagrees with its code.
 */
#include "jigsaw.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace assets {
namespace {

TEST(Jigsaw, CodesOfAThreeByThreeBoard) {
  // Cells are listed column by column, each from the bottom up: index 1 is the middle of the left
  // column, hence a flat left edge and "2221".
  const std::vector<std::string> want = {"0011", "2221", "1001", "2212", "0000",
                                         "1222", "0110", "2122", "1100"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(PieceCode(i, 3), want[size_t(i)]) << i;
}

TEST(Jigsaw, NeighboursAlwaysMeetTabAgainstBlank) {
  for (int n = 2; n <= 7; ++n)
    for (int i = 0; i < n * n; ++i) {
      // Adding n moves one column right and adding 1 moves one row up: on a side of 3, cell 4 has
      // 7 to its right and 5 above.
      const int c = i / n, r = i % n;
      const std::string a = PieceCode(i, n);
      if (c + 1 < n) {
        EXPECT_EQ(a[1] + PieceCode(i + n, n)[3], '2' + '0') << "n=" << n << " i=" << i;  // right/left
      }
      if (r + 1 < n) {
        EXPECT_EQ(a[0] + PieceCode(i + 1, n)[2], '2' + '0') << "n=" << n << " i=" << i;  // top/bottom
      }
      if (c == 0) {
        EXPECT_EQ(a[3], '1');
      }
      if (r == 0) {
        EXPECT_EQ(a[2], '1');
      }
    }
}

// Coverage (0..255) of a piece drawn with its cell at (x, y) on a w x h canvas, 2 px per unit.
std::vector<int> Coverage(const std::string& code, double x, double y, int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w * 2, h * 2);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, 2, 2);
  PiecePath(cr, code, x, y, PIECE_CELL);
  cairo_fill(cr);
  cairo_surface_flush(s);
  std::vector<int> out(size_t(w * 2 * h * 2));
  const unsigned char* d = cairo_image_surface_get_data(s);
  // Rows may be padded, so pixels are copied by stride into a tightly packed vector.
  const int stride = cairo_image_surface_get_stride(s);
  for (int j = 0; j < h * 2; ++j)
    for (int i = 0; i < w * 2; ++i) out[size_t(j * w * 2 + i)] = d[j * stride + i];
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return out;
}

TEST(Jigsaw, NeighbouringPiecesFitWithoutGapOrOverlap) {
  // Left/right pairs and (rotated by the code) bottom/top pairs of every board side.
  const int margin = 30, cell = int(PIECE_CELL);
  for (int n = 2; n <= 7; ++n) {
    for (int i = 0; i + n < n * n; ++i) {
      SCOPED_TRACE("n=" + std::to_string(n) + " i=" + std::to_string(i));
      // Each piece gets its own canvas in shared coordinates, with the common edge at x = 110,
      // pixel 220. A tab reaches 0.3 of the cell, 24 units, so a band of 25 on each side holds it.
      const int W = 2 * cell + 2 * margin, H = cell + 2 * margin;
      const auto left = Coverage(PieceCode(i, n), margin, margin, W, H);
      const auto right = Coverage(PieceCode(i + n, n), margin + cell, margin, W, H);
      int overlap = 0, gap = 0, crossing = 0;
      // The band around the shared edge, clear of the tabs of the other edges.
      for (int y = (margin + 2) * 2; y < (margin + cell - 2) * 2; ++y)
        for (int x = (margin + cell - 25) * 2; x < (margin + cell + 25) * 2; ++x) {
          const int a = left[size_t(y * W * 2 + x)], b = right[size_t(y * W * 2 + x)];
          // Along a good joint the two coverages of a smoothed pixel add up to about 255, so
          // neither limit is met.
          if (a > 200 && b > 200) ++overlap;
          if (a + b < 55) ++gap;
          if ((a > 128 && x >= (margin + cell) * 2) || (b > 128 && x < (margin + cell) * 2)) ++crossing;
        }
      EXPECT_LE(overlap, 4);
      EXPECT_LE(gap, 4);
      // Guards against passing with straight edges, which would also show no gap or overlap.
      EXPECT_GT(crossing, 200) << "no tab crosses the shared edge";
    }
  }
}

TEST(Jigsaw, FlatEdgesStayInsideTheCell) {
  const auto piece = Coverage("1111", 20, 20, 120, 120);
  int outside = 0, inside = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) {
      // The cell covers units 20 to 100, whole pixels 40 to 199, so there is no smoothing and the
      // counts can be exact.
      const bool in_cell = x >= 40 && x < 200 && y >= 40 && y < 200;
      (in_cell ? inside : outside) += piece[size_t(y * 240 + x)] > 128;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(inside, 160 * 160);
}

}  // namespace
}  // namespace assets
