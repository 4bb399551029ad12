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

constexpr int TILE_W = 200, TILE_H = 210, COLUMNS = 8, ROWS = 6, IMAGE_BOX = 170;

struct Entry {
  std::string name, file;
  double w, h;
  double border[4];
};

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
  const double sx[4] = {0, b[0], iw - b[2], iw}, sy[4] = {0, b[3], ih - b[1], ih};
  const double dx[4] = {x, x + b[0] * scale, x + w - b[2] * scale, x + w};
  const double dy[4] = {y, y + b[3] * scale, y + h - b[1] * scale, y + h};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j], dw = dx[i + 1] - dx[i],
                   dh = dy[j + 1] - dy[j];
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      cairo_save(cr);
      cairo_rectangle(cr, dx[i], dy[j], dw, dh);
      cairo_clip(cr);
      cairo_translate(cr, dx[i], dy[j]);
      cairo_scale(cr, dw / sw, dh / sh);
      cairo_set_source_surface(cr, img, -sx[i], -sy[j]);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
    }
}

struct Drawer {
  cairo_t* cr;
  const nlohmann::json& manifest;
  const std::string& dir;

  // Draws a manifest entry centred at (x, y) in a w x h box (0 = native), tinted by multiplying.
  void Put(const std::string& section, const std::string& name, double x, double y, double w = 0,
           double h = 0, double alpha = 1) {
    if (!manifest.at(section).contains(name)) return;
    const auto& e = manifest.at(section).at(name);
    if (w <= 0) w = e.at("size").at(0), h = e.at("size").at(1);
    cairo_surface_t* img =
        cairo_image_surface_create_from_png((dir + "/" + e.at("file").get<std::string>()).c_str());
    if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
      const double ppu = e.at("ppu");
      double b[4];
      for (int i = 0; i < 4; ++i) b[i] = double(e.at("border").at(size_t(i))) * ppu;
      cairo_push_group(cr);
      NineSlice(cr, img, x - w / 2, y - h / 2, w, h, b, 1 / ppu);
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, alpha);
    }
    cairo_surface_destroy(img);
  }
  void Label(const std::string& font, const std::string& text, double x, double y, double size, double r,
             double g, double bl) {
    const std::string file = manifest.at("fonts").at(font).at("file");
    cairo_set_font_face(cr, FontFace(file));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t t;
    cairo_text_extents(cr, text.c_str(), &t);
    cairo_move_to(cr, x - t.width / 2 - t.x_bearing, y - t.height / 2 - t.y_bearing);
    cairo_text_path(cr, text.c_str());
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, size * 0.12);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, r, g, bl);
    cairo_fill(cr);
  }
};

// A screen assembled from the generated parts, to judge them together as a player sees them.
bool WriteMockScreen(const std::string& dir, const nlohmann::json& manifest) {
  Canvas page(1136, 640, 1);
  Drawer d{page.cr(), manifest, dir};
  const std::string theme = manifest.at("images").contains("Images/Themes/background_meadow") ? "meadow" : "";
  d.Put("images", theme.empty() ? "Images/Themes/background0" : "Images/Themes/background_" + theme, 568, 320,
        1136, 640);
  // A card at the left.
  const char* cells[] = {"cell_left_top", "cell", "cell", "cell", "cell_right_top"};
  for (int i = 0; i < 5; ++i) {
    d.Put("sprites", cells[i], 60 + i * 80, 120, 78, 48);
    d.Label("Fonts/SecularOne-Regular", std::string(1, "BINGO"[i]), 60 + i * 80, 120, 36, 1, 1, 1);
    for (int j = 0; j < 5; ++j) {
      const std::string cell = j == 4 ? (i == 0   ? "cell_left_bottom"
                                         : i == 4 ? "cell_right_bottom"
                                                  : "cell")
                                      : "cell";
      d.Put("sprites", cell, 60 + i * 80, 182 + j * 75, 78, 73);
      const int n = 1 + i * 15 + j * 3;
      if ((i + j) % 3 == 0) d.Put("sprites", "stamp_normal", 60 + i * 80, 182 + j * 75);
      d.Label("Fonts/Montserrat-Bold", std::to_string(n), 60 + i * 80, 182 + j * 75, 30, 0.35, 0.35, 0.35);
    }
  }
  for (int k = 0; k < 5; ++k) d.Put("sprites", "ball_" + std::to_string(k + 1), 620 + k * 90, 50, 80, 80);
  // A popup with its title plate and buttons.
  d.Put("sprites", "popup", 780, 360, 580, 420);
  d.Put("sprites", "popup_title", 780, 180, 500, 60);
  d.Label("Fonts/SecularOne-Regular", "LEVEL UP!", 780, 180, 34, 1, 0.92, 0.02);
  d.Put("sprites", "popup_box", 780, 320, 500, 130);
  const char* icons[] = {"icon_exp", "icon_coin", "icon_chip", "icon_key", "icon_piece1"};
  for (int k = 0; k < 5; ++k) d.Put("sprites", icons[k], 600 + k * 90, 310, 60, 60);
  d.Put("sprites", "bt_blue", 655, 500, 220, 70);
  d.Label("Fonts/Asap-Bold", "LATER", 655, 497, 30, 1, 1, 1);
  d.Put("sprites", "bt_green", 905, 500, 220, 70);
  d.Label("Fonts/Asap-Bold", "COLLECT", 905, 497, 30, 1, 1, 1);
  d.Put("sprites", "bt_close", 1045, 175);
  return page.SavePng(dir + "/contact_sheet_screen.png");
}

}  // namespace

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
  const int pages = int((entries.size() + per_page - 1) / per_page);
  for (int page = 0; page < pages; ++page) {
    Canvas sheet(COLUMNS * TILE_W, ROWS * TILE_H, 1);
    cairo_t* cr = sheet.cr();
    cairo_set_source_rgb(cr, 0.16, 0.14, 0.2);
    cairo_paint(cr);
    for (size_t k = 0; k < per_page && page * per_page + k < entries.size(); ++k) {
      const Entry& e = entries[page * per_page + k];
      const double tx = double(k % COLUMNS) * TILE_W, ty = double(k / COLUMNS) * TILE_H;
      Checker(cr, tx + 15, ty + 5, IMAGE_BOX, IMAGE_BOX);
      cairo_surface_t* img = cairo_image_surface_create_from_png((dir + "/" + e.file).c_str());
      if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
        const double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
        const bool sliced = e.border[0] + e.border[1] + e.border[2] + e.border[3] > 0;
        // Sliced sprites are shown wider than they are drawn, to prove the corners hold.
        const double want_w = sliced ? iw * 1.8 : iw, want_h = sliced ? ih * 1.2 : ih;
        const double scale = std::min({1.0, IMAGE_BOX / want_w, IMAGE_BOX / want_h});
        const double w = want_w * scale, h = want_h * scale;
        const double x = tx + 15 + (IMAGE_BOX - w) / 2, y = ty + 5 + (IMAGE_BOX - h) / 2;
        if (sliced) {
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
        cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
        cairo_rectangle(cr, tx + 15, ty + 5, IMAGE_BOX, IMAGE_BOX);
        cairo_fill(cr);
      }
      cairo_surface_destroy(img);
      cairo_set_font_face(cr, FontFace(label_font));
      cairo_set_font_size(cr, 12);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_move_to(cr, tx + 8, ty + 190);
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
  if (!WriteMockScreen(dir, *manifest)) return -1;
  return pages;
}

}  // namespace assets
