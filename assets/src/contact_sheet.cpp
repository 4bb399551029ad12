/*
 * Turns a generated asset folder into PNG pages for looking over: a grid of labelled tiles, then
 * two mock game screens. WriteContactSheets reads the manifest, flattens sprites and images into
 * Entry values and tiles them, then hands the same manifest to the mock writers, which place art
 * by name through a Drawer. Both paths stretch bordered art with NineSlice, which cuts in image
 * pixels, so manifest borders, kept in design units, are multiplied by the entry's ppu first.
 */
#include "contact_sheet.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "canvas.h"
#include "manifest.h"

namespace assets {

namespace {

// A page is 8 * 200 = 1600 by 6 * 210 = 1260 pixels. The 170 box sits 15 in from either side of
// its tile and 5 from the top, which leaves 35 pixels below it for the two text lines.
constexpr int TILE_W = 200, TILE_H = 210, COLUMNS = 8, ROWS = 6, IMAGE_BOX = 170;

// The size stays in design units because it is only printed, while the border is already in image
// pixels, ordered left, bottom, right, top.
struct Entry {
  std::string name, file;
  double w, h;
  double border[4];
};

// Cells are 10 units wide and alternate by the parity of i + j. The last column and row are
// trimmed with min so the pattern never spills out of a box whose side is not a multiple of 10.
void Checker(cairo_t* cr, double x, double y, double w, double h) {
  for (int i = 0; i * 10 < w; ++i)
    for (int j = 0; j * 10 < h; ++j) {
      const double v = (i + j) % 2 ? 0.42 : 0.5;
      cairo_set_source_rgb(cr, v, v, v + 0.04);
      cairo_rectangle(cr, x + i * 10, y + j * 10, std::min(10.0, w - i * 10), std::min(10.0, h - j * 10));
      cairo_fill(cr);
    }
}

// Nine-slice drawing of `img` (pixels) into a w x h box, borders given in pixels.
void NineSlice(cairo_t* cr, cairo_surface_t* img, double x, double y, double w, double h, const double b[4],
               double scale) {
  const double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
  // Cut positions in the source image. Borders come as left, bottom, right, top, so b[3] is the
  // first cut downwards. A 100 pixel wide image with left 20 and right 30 is cut at 0, 20, 70 and
  // 100.
  const double sx[4] = {0, b[0], iw - b[2], iw}, sy[4] = {0, b[3], ih - b[1], ih};
  // The outer bands keep their border size times `scale` and the middle takes what is left. With
  // the borders 20 and 30, w = 300 and scale 0.5, the cuts lie at x, x + 10, x + 285 and x + 300.
  const double dx[4] = {x, x + b[0] * scale, x + w - b[2] * scale, x + w};
  const double dy[4] = {y, y + b[3] * scale, y + h - b[1] * scale, y + h};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j], dw = dx[i + 1] - dx[i],
                   dh = dy[j + 1] - dy[j];
      // Zero borders give empty outer bands, so only the centre cell remains and the whole image
      // is stretched into the box. The test also prevents dividing by a zero source size below,
      // and drops the middle when the box is narrower than its borders.
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      cairo_save(cr);
      cairo_rectangle(cr, dx[i], dy[j], dw, dh);
      cairo_clip(cr);
      // The origin moves to the cell's corner before scaling, so the offset of -sx, -sy can be
      // given in source pixels and the cell's first pixel lands exactly on that corner. The clip
      // hides the rest of the image.
      cairo_translate(cr, dx[i], dy[j]);
      cairo_scale(cr, dw / sw, dh / sh);
      cairo_set_source_surface(cr, img, -sx[i], -sy[j]);
      // The filter belongs to the pattern that the previous call has just installed, so it has to
      // be set again for each cell, after the source and before the paint.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
    }
}

// Factors from 0 to 1. The default of all ones leaves a picture as it is; `a` fades the whole
// sprite.
struct Tint {
  double r = 1, g = 1, b = 1, a = 1;
};

// Borrows the context, manifest and folder name without owning them, so all three must outlive it.
struct Drawer {
  cairo_t* cr;
  const nlohmann::json& manifest;
  const std::string& dir;

  // Draws a manifest entry centred at (x, y) in a w x h box (0 = native), multiplied by `tint` as
  // the engine's image colour does.
  void Put(const std::string& section, const std::string& name, double x, double y, double w = 0,
           double h = 0, Tint tint = {}) {
    // An unknown name draws nothing, but the section itself must exist, since at() throws
    // otherwise.
    if (!manifest.at(section).contains(name)) return;
    const auto& e = manifest.at(section).at(name);
    // Only `w` decides: when it is zero or less, both sides come from the manifest and any `h`
    // passed is replaced.
    if (w <= 0) w = e.at("size").at(0), h = e.at("size").at(1);
    // cairo reports a failed load through the surface's status and still returns an object, which
    // is why the destroy at the end is unconditional.
    cairo_surface_t* img =
        cairo_image_surface_create_from_png((dir + "/" + e.at("file").get<std::string>()).c_str());
    if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
      const double ppu = e.at("ppu");
      double b[4];
      // A border of 12 units at ppu 2 is 24 image pixels, and the scale of 1 / ppu passed to
      // NineSlice brings it back to 12 units on the page. Corners thus keep their native size
      // however far the box is stretched.
      for (int i = 0; i < 4; ++i) b[i] = double(e.at("border").at(size_t(i))) * ppu;
      // The sliced sprite is first collected as one pattern, because it is needed three times
      // below: as the base, as the mask for the tint and as the final cut-out.
      cairo_push_group(cr);
      NineSlice(cr, img, x - w / 2, y - h / 2, w, h, b, 1 / ppu);
      cairo_pattern_t* shape = cairo_pop_group(cr);
      // A second group keeps MULTIPLY from blending with the page underneath; it sees the sprite
      // alone. An opaque grey of 0.5 under a tint of 0.4 becomes 0.2, so white art takes the
      // tint's colour exactly.
      cairo_push_group(cr);
      cairo_set_source(cr, shape);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
      cairo_set_source_rgb(cr, tint.r, tint.g, tint.b);
      cairo_mask(cr, shape);
      cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
      cairo_set_source(cr, shape);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_pop_group_to_source(cr);
      // Opacity is applied once to the finished group, so the sprite fades as a unit.
      cairo_paint_with_alpha(cr, tint.a);
      // cairo_pop_group hands its pattern to the caller, so it is released here; the one from
      // cairo_pop_group_to_source belongs to the context.
      cairo_pattern_destroy(shape);
    }
    cairo_surface_destroy(img);
  }
  // `font` is a key of the manifest's fonts section and must be there, unlike a sprite name in
  // Put. `outline` is a fraction of the size: 34 * 0.12 gives a line about 4 units wide.
  void Label(const std::string& font, const std::string& text, double x, double y, double size, Tint color,
             double outline = 0.12) {
    const std::string file = manifest.at("fonts").at(font).at("file");
    cairo_set_font_face(cr, FontFace(file));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t t;
    cairo_text_extents(cr, text.c_str(), &t);
    // Centres the visible ink, not the advance width. With ink 20 wide, a bearing of 2 and x =
    // 100, the text starts at 88 and its ink runs from 90 to 110.
    cairo_move_to(cr, x - t.width / 2 - t.x_bearing, y - t.height / 2 - t.y_bearing);
    cairo_text_path(cr, text.c_str());
    // The stroke goes first and preserves the path; the fill then covers the line's inner half,
    // leaving only the outer half visible.
    if (outline > 0) {
      cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
      cairo_set_line_width(cr, size * outline);
      cairo_stroke_preserve(cr);
    }
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_fill(cr);
  }
};

// Indexed by card column, 0 to 4, for the letters B, I, N, G, O.
const Tint COLUMN_TINTS[5] = {{212 / 255.0, 70 / 255.0, 38 / 255.0},
                              {0, 135 / 255.0, 221 / 255.0},
                              {192 / 255.0, 57 / 255.0, 180 / 255.0},
                              {237 / 255.0, 163 / 255.0, 9 / 255.0},
                              {40 / 255.0, 170 / 255.0, 56 / 255.0}};
const Tint WHITE{1, 1, 1, 1};
const Tint YELLOW{1, 0.922, 0.016, 1};

// The round screen as the game lays it out (cairo y runs down): ball stand, card, boards, power-up.
bool WriteRoundMock(const std::string& dir, const nlohmann::json& manifest) {
  // At 1 pixel per unit the coordinates below are pixels. Later calls paint over earlier ones, so
  // the order of the Put calls is the stacking order.
  Canvas page(1136, 640, 1);
  Drawer d{page.cr(), manifest, dir};
  d.Put("images", "Images/Themes/background0", 568, 320, 1136, 640);
  d.Put("sprites", "ball_bg", 488, 60, 550, 110);
  for (int k = 0; k < 4; ++k) {
    // Gives 7, 23, 39 and 55, one from each of the first four columns: (n - 1) / 15 yields 0 to 3,
    // which picks the ball sprite, the letter and its colour.
    const int n = 7 + k * 16;
    const double x = 288 + k * 110;
    d.Put("sprites", "ball_" + std::to_string((n - 1) / 15 + 1), x, 60, 100, 100);
    d.Label("Fonts/Montserrat-Bold", std::to_string(n), x, 70, 40, {0, 0, 0, 1}, 0);
    d.Label("Fonts/Asap-Bold", std::string(1, "BINGO"[(n - 1) / 15]), x, 43, 23, COLUMN_TINTS[(n - 1) / 15],
            0);
  }
  // The card: header cells in the column colours, number cells tinted cream.
  const double cx = 568, top = 160;
  for (int i = 0; i < 5; ++i) {
    // Column centres are 80 apart, from 408 to 728, so cells 78 wide leave a gap of 2.
    const double x = cx + (2 * i - 4) * 40;
    const std::string head = i == 0 ? "cell_left_top" : i == 4 ? "cell_right_top" : "cell";
    d.Put("sprites", head, x, top, 78, 48, COLUMN_TINTS[i]);
    d.Label("Fonts/SecularOne-Regular", std::string(1, "BINGO"[i]), x, top, 40, WHITE, 0.08);
    for (int j = 0; j < 5; ++j) {
      // Rows are 75 apart for cells 73 high. The first centre is 221, putting its top edge at
      // 184.5, just under the header that ends at 184.
      const double y = top + 61 + j * 75;
      const std::string cell = j < 4    ? "cell"
                               : i == 0 ? "cell_left_bottom"
                               : i == 4 ? "cell_right_bottom"
                                        : "cell";
      d.Put("sprites", cell, x, y, 78, 73, {1, 0.95, 0.75, 1});
      // Column i starts at 1 + 15 * i and the rest adds at most 8 + 2 = 10, so each number stays
      // within its column's range of 15.
      const int n = 1 + i * 15 + j * 2 + i % 3;
      // Marks eight cells, all in columns 0, 2 and 4, as i + 2 * j is odd in the others. The coin
      // cell at 3, 3 is therefore shown undaubed.
      const bool free_cell = i == 2 && j == 2, daubed = (i + 2 * j) % 4 == 0;
      if (free_cell) {
        d.Put("sprites", "stamp_free_normal", x, y);
      } else if (i == 1 && j == 1) {
        d.Put("sprites", "stamp_bingo_normal", x, y);
      } else {
        if (daubed) d.Put("sprites", "stamp_normal", x, y);
        if (i == 3 && j == 3) d.Put("sprites", "icon_coin", x + 22, y - 20, 30, 30);
        d.Label("Fonts/SecularOne-Regular", std::to_string(n), x, y, 40,
                daubed ? WHITE : Tint{0.318, 0.318, 0.318, 1}, 0);
      }
    }
  }
  // Number board at the left, winners board and power-up at the right.
  d.Put("sprites", "round_17", 110, 330, 170, 410, {0.392, 0.271, 0.506, 0.5});
  for (int c = 0; c < 5; ++c) {
    d.Put("sprites", "number_bg", 50 + c * 30, 150, 28, 22, COLUMN_TINTS[c]);
    d.Label("Fonts/Asap-Bold", std::string(1, "BINGO"[c]), 50 + c * 30, 150, 16, WHITE, 0);
    for (int r = 0; r < 15; ++r) {
      const int n = c * 15 + r + 1;
      d.Put("sprites", "number_bg", 50 + c * 30, 174 + r * 24, 28, 22, {0, 0, 0, 0.5});
      d.Label("Fonts/Montserrat-Bold", std::to_string(n), 50 + c * 30, 174 + r * 24, 14,
              n % 7 == 0 ? YELLOW : Tint{0.54, 0.43, 0.64, 1}, 0);
    }
  }
  d.Put("sprites", "round_13", 1026, 250, 160, 220, {0, 0, 0, 0.5});
  for (int k = 0; k < 3; ++k) {
    d.Put("sprites", "round_8", 1026, 180 + k * 60, 140, 50, {0, 0, 0, 0.5});
    d.Put("sprites", "icon_medal_" + std::to_string(k + 1), 980, 180 + k * 60, 32, 40);
    d.Put("sprites", "profile", 1030, 180 + k * 60, 40, 40);
  }
  d.Put("sprites", "powerup_gray", 1026, 470, 100, 100);
  d.Put("sprites", "powerup_bg", 1026, 470, 100, 100);
  d.Put("sprites", "powerup_double_daub", 1026, 470, 90, 90);
  d.Put("sprites", "bt_green", 50, 35, 60, 60);
  d.Label("Fonts/Coiny-Regular", "||", 50, 35, 36, WHITE, 0.05);
  d.Put("sprites", "bt_purple", 1046, 580, 160, 55);
  d.Label("Fonts/SecularOne-Regular", "MORE", 1046, 578, 25, WHITE, 0.08);
  d.Put("sprites", "bingo", 1026, 80, 120, 120);
  return page.SavePng(dir + "/contact_sheet_screen_round.png");
}

// A popup over a theme background, as most screens of the game end up.
bool WritePopupMock(const std::string& dir, const nlohmann::json& manifest) {
  Canvas page(1136, 640, 1);
  Drawer d{page.cr(), manifest, dir};
  std::string background = "Images/Themes/background0";
  // Takes the first background whose name continues with an underscore, which leaves out
  // background0; that one stays as the fallback when there is no such picture.
  for (const auto& [name, e] : manifest.at("images").items())
    if (name.rfind("Images/Themes/background_", 0) == 0) {
      background = name;
      break;
    }
  d.Put("images", background, 568, 320, 1136, 640);
  d.Put("sprites", "frame_theme", 170, 330, 305, 340, {0.5, 0.5, 0.5, 1});
  d.Put("sprites", "lock", 170, 320, 150, 150);
  d.Label("Fonts/SecularOne-Regular", "LEVEL 25", 170, 370, 26, WHITE);
  d.Put("sprites", "popup", 720, 330, 580, 420);
  d.Put("sprites", "popup_title", 720, 150, 500, 60);
  d.Label("Fonts/SecularOne-Regular", "LEVEL UP!", 720, 150, 34, YELLOW);
  d.Put("sprites", "popup_box", 720, 290, 500, 130);
  const char* icons[] = {"icon_exp", "icon_coin", "icon_chip", "icon_key", "icon_piece1"};
  for (int k = 0; k < 5; ++k) {
    d.Put("sprites", icons[k], 540 + k * 90, 280, 60, 60);
    d.Label("Fonts/Montserrat-Bold", "+" + std::to_string((k + 1) * 20), 540 + k * 90, 330, 22, WHITE);
  }
  d.Put("sprites", "bt_blue", 595, 470, 220, 70);
  d.Label("Fonts/Asap-Bold", "LATER", 595, 467, 30, WHITE);
  d.Put("sprites", "bt_green", 845, 470, 220, 70);
  d.Label("Fonts/Asap-Bold", "COLLECT", 845, 467, 30, WHITE);
  d.Put("sprites", "bt_close", 985, 145);
  d.Put("sprites", "flag", 720, 395, 220, 30, {1, 0, 0, 1});
  d.Label("Fonts/SecularOne-Regular", "SAVE GAME DATA!", 715, 395, 18, WHITE, 0);
  return page.SavePng(dir + "/contact_sheet_screen_popup.png");
}

}  // namespace

// The count returned covers the grid pages only, not the two mock screens. An unreadable tile
// picture does not count as a failure, but a page that cannot be saved ends the run and leaves
// earlier pages in place.
int WriteContactSheets(const std::string& dir, const std::string& label_font) {
  const auto manifest = ReadManifest(dir);
  if (!manifest) return -1;
  std::vector<Entry> entries;
  for (const char* group : {"sprites", "images"})
    for (const auto& [name, e] : manifest->at(group).items()) {
      Entry entry{name, e.at("file"), e.at("size").at(0), e.at("size").at(1), {0, 0, 0, 0}};
      for (int i = 0; i < 4; ++i)
        entry.border[i] = double(e.at("border").at(size_t(i))) * double(e.at("ppu"));
      entries.push_back(entry);
    }
  const size_t per_page = COLUMNS * ROWS;
  // Rounds up: 48 entries fill one page, 49 need two, and none gives zero pages, though the mock
  // screens are still attempted.
  const int pages = int((entries.size() + per_page - 1) / per_page);
  for (int page = 0; page < pages; ++page) {
    Canvas sheet(COLUMNS * TILE_W, ROWS * TILE_H, 1);
    cairo_t* cr = sheet.cr();
    cairo_set_source_rgb(cr, 0.16, 0.14, 0.2);
    cairo_paint(cr);
    for (size_t k = 0; k < per_page && page * per_page + k < entries.size(); ++k) {
      const Entry& e = entries[page * per_page + k];
      // Tiles fill row by row: k = 11 is column 3 of row 1, at 600, 210.
      const double tx = double(k % COLUMNS) * TILE_W, ty = double(k / COLUMNS) * TILE_H;
      Checker(cr, tx + 15, ty + 5, IMAGE_BOX, IMAGE_BOX);
      cairo_surface_t* img = cairo_image_surface_create_from_png((dir + "/" + e.file).c_str());
      if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
        const double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
        const bool sliced = e.border[0] + e.border[1] + e.border[2] + e.border[3] > 0;
        // Sliced sprites are shown wider than they are drawn, to prove the corners hold.
        const double want_w = sliced ? iw * 1.8 : iw, want_h = sliced ? ih * 1.2 : ih;
        // The cap of 1 keeps small art from being enlarged. A sliced 200 x 100 picture wants 360 x
        // 120, so the scale is 170 / 360, about 0.47, and it is shown at 170 x 57.
        const double scale = std::min({1.0, IMAGE_BOX / want_w, IMAGE_BOX / want_h});
        const double w = want_w * scale, h = want_h * scale;
        const double x = tx + 15 + (IMAGE_BOX - w) / 2, y = ty + 5 + (IMAGE_BOX - h) / 2;
        if (sliced) {
          // The borders shrink by the same factor as the box, so the corners keep their
          // proportions.
          NineSlice(cr, img, x, y, w, h, e.border, scale);
        } else {
          cairo_save(cr);
          cairo_translate(cr, x, y);
          cairo_scale(cr, scale, scale);
          cairo_set_source_surface(cr, img, 0, 0);
          cairo_paint(cr);
          cairo_restore(cr);
        }
      } else {
        // A picture that will not load leaves a red box, with its name still printed below.
        cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
        cairo_rectangle(cr, tx + 15, ty + 5, IMAGE_BOX, IMAGE_BOX);
        cairo_fill(cr);
      }
      cairo_surface_destroy(img);
      cairo_set_font_face(cr, FontFace(label_font));
      cairo_set_font_size(cr, 12);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_move_to(cr, tx + 8, ty + 190);
      // Keeps the last 27 characters plus three dots, 30 in all, since the end of a path tells
      // apart names that share a folder.
      std::string label = e.name.size() > 30 ? "..." + e.name.substr(e.name.size() - 27) : e.name;
      cairo_show_text(cr, label.c_str());
      char size[64];
      std::snprintf(size, sizeof size, "%gx%g", e.w, e.h);
      cairo_set_source_rgb(cr, 0.7, 0.7, 0.8);
      cairo_move_to(cr, tx + 8, ty + 204);
      cairo_show_text(cr, size);
    }
    if (!sheet.SavePng(dir + "/contact_sheet_" + std::to_string(page + 1) + ".png")) return -1;
  }
  if (!WriteRoundMock(dir, *manifest) || !WritePopupMock(dir, *manifest)) return -1;
  return pages;
}

}  // namespace assets
