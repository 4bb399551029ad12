// Jigsaw pieces of the puzzle board: the four-digit edge codes a board produces and the outline of
// a piece. Digits are top, right, bottom, left: 1 flat (board border), 2 a tab, 0 a blank.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace assets {

constexpr double PIECE_CELL = 80;    // the cell the piece pictures are drawn for, in design units
constexpr double PIECE_IMAGE = 128;  // picture side: the cell plus room for the tabs

// The code of cell `i` on a board of side `n` (column i div n, row i mod n, row 0 at the bottom).
std::string PieceCode(int i, int n);
// Every distinct code of boards with sides min_side..max_side, sorted.
std::vector<std::string> PieceCodes(int min_side, int max_side);
// Adds the closed outline of a piece whose cell has its top-left corner at (x, y).
void PiecePath(cairo_t* cr, const std::string& code, double x, double y, double cell);

}  // namespace assets
