// Resource pictures: the intro, the round background, the art of every catalogue theme, the
// puzzle pieces, the collection items, the chest light and the pictures the server hands out.
#include <cmath>
#include <numbers>
#include <vector>

#include "art.h"
#include "art_random.h"
#include "ball_layout.h"
#include "canvas.h"
#include "catalog.h"
#include "jigsaw.h"

namespace assets {

namespace {

constexpr double PI = std::numbers::pi;
using Draw = std::function<void(cairo_t*, const ArtContext&)>;
const Rgba WHITE{1, 1, 1, 1};

// Fills the box from the origin to (w, h), so later layers can be painted over it in the same
// coordinates.
void VerticalGradient(cairo_t* cr, double w, double h, const Rgba& top, const Rgba& bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // cairo_set_source holds its own reference, so this releases just the local one; without it each
  // call would leak a pattern.
  cairo_pattern_destroy(p);
}

// Fills the ground under a ridge made of a broad sine wave weighted 0.65 and a finer one weighted
// 0.35. The weights add up to 1, so the ridge stays within amp of base. It takes four numbers from
// the caller's rng, so two calls in a row give different ridges.
void Hills(cairo_t* cr, double w, double h, double base, double amp, const Rgba& color, Rng& rng) {
  const double f1 = 1.5 + rng.Next() * 2, f2 = 4 + rng.Next() * 3, p1 = rng.Next() * 6, p2 = rng.Next() * 6;
  cairo_new_path(cr);
  cairo_move_to(cr, 0, h);
  for (int i = 0; i <= 64; ++i) {
    const double x = w * i / 64.0;
    // y grows downward, so the minus sign turns positive wave values into peaks. With base 460.8
    // and amp 51.2, the far layer of a 640 high scene, y stays between 409.6 and 512.
    const double y =
        base - amp * (0.65 * std::sin(x / w * f1 * PI + p1) + 0.35 * std::sin(x / w * f2 * PI + p2));
    cairo_line_to(cr, x, y);
  }
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  // The gradient starts at the highest point the ridge can reach. Both stops are opaque whatever
  // alpha the colour carries, so a layer hides what was painted behind it.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, base - amp, 0, h);
  const Rgba top = Lighter(color, 0.12);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, color.r * 0.7, color.g * 0.7, color.b * 0.7, 1);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// The colour stays the same from centre to rim and just the alpha falls to 0, so the disc ends
// without a visible edge. The arc would join onto an open path, so callers must leave none behind.
void Glow(cairo_t* cr, double x, double y, double r, const Rgba& c) {
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_arc(cr, x, y, r, 0, 2 * PI);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Darkens the edges: clear up to 35% of the shorter side, then rising to full strength at half the
// diagonal, which is exactly where the corners lie. At 1136 by 640 that is from radius 224 to
// about 652.
void Vignette(cairo_t* cr, double w, double h, double strength) {
  cairo_pattern_t* p =
      cairo_pattern_create_radial(w / 2, h / 2, std::min(w, h) * 0.35, w / 2, h / 2, std::hypot(w, h) / 2);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, strength);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Draws the puffs opaque into a group and fades the finished group once. Fading each puff by
// itself would show brighter patches where they overlap.
void Cloud(cairo_t* cr, double x, double y, double s, double alpha) {
  cairo_push_group(cr);
  const double puffs[][3] = {
      {0, 0, 0.5}, {0.45, 0.1, 0.38}, {-0.45, 0.12, 0.36}, {0.2, -0.22, 0.36}, {-0.2, -0.18, 0.3}};
  for (const auto& p : puffs) {
    cairo_arc(cr, x + p[0] * s, y + p[1] * s, p[2] * s, 0, 2 * PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
  }
  // Cuts a flat underside at y + 0.12 s. The puffs reach down to y + 0.5 s and sideways to 0.83 s,
  // so the rectangle covers what hangs below the cut. Inside the group, CLEAR erases cloud and not
  // the sky behind it.
  cairo_rectangle(cr, x - s, y + 0.12 * s, 2 * s, s);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
}

// Brightness as the eye weighs it. The weights add up to 1, so channels from 0 to 1 give a result
// from 0 to 1; alpha plays no part.
double Luma(const Rgba& c) {
  return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

// A theme's landscape: sky, a sun or moon with its glow, stars on dark skies or clouds on light
// ones, two hill layers, the motif scattered in the air.
void Scene(cairo_t* cr, double w, double h, const std::string& theme, const ArtContext& c,
           double motif_alpha) {
  const ThemeLook look = c.style->Look(theme);
  // Seeding from the theme name gives a theme the same random sequence at each picture size, so
  // its background and its thumbnail share one composition. An extra draw anywhere below shifts
  // everything drawn after it.
  Rng rng(Fnv64(theme));
  VerticalGradient(cr, w, h, look.sky_top, look.sky_bottom);
  // The sun or moon stays in the middle half of the width. Sizes follow the shorter side: its disc
  // has radius 57.6 in a 640 high background and 23.4 in a 260 wide thumbnail.
  const double sx = w * (0.25 + rng.Next() * 0.5), sy = h * 0.3, unit = std::min(w, h);
  // Decides between stars and clouds by the top sky colour alone. A top of (0.2, 0.2, 0.5), for
  // example, has brightness 0.233 and counts as night.
  const bool night = Luma(look.sky_top) < 0.35;
  Glow(cr, sx, sy, std::max(w, h) * 0.35, WithAlpha(look.accent, 0.45));
  if (night) {
    // Stars reach down to 0.65 h while the far ridge can rise to 0.64 h; the hills are painted
    // later and cover those that fall behind them.
    for (int i = 0; i < 60; ++i) {
      cairo_arc(cr, rng.Next() * w, rng.Next() * h * 0.65, unit * (0.002 + rng.Next() * 0.004), 0, 2 * PI);
      cairo_set_source_rgba(cr, 1, 1, 0.9, 0.4 + rng.Next() * 0.5);
      cairo_fill(cr);
    }
  }
  cairo_arc(cr, sx, sy, unit * 0.09, 0, 2 * PI);
  SetColor(cr, WithAlpha(Lighter(look.accent, 0.5), 0.75));
  cairo_fill(cr);
  if (!night)
    for (int i = 0; i < 4; ++i)
      Cloud(cr, rng.Next() * w, h * (0.12 + rng.Next() * 0.3), unit * (0.12 + rng.Next() * 0.08), 0.35);
  // Fourteen motifs with centres in the upper 60%, each 5% to 13% of the shorter side and turned
  // by -0.4 to 0.4. They come before the hills, so the ground covers a low one.
  for (int i = 0; i < 14; ++i) {
    const double s = unit * (0.05 + rng.Next() * 0.08);
    Motif(cr, look.motif, rng.Next() * w, rng.Next() * h * 0.6, s, WithAlpha(look.accent, motif_alpha),
          (rng.Next() - 0.5) * 0.8);
  }
  // The far layer must come first so that the near one overlaps it. Its ridge lies between 0.64 h
  // and 0.80 h and the near ridge between 0.80 h and 0.92 h, so the two can touch but not cross.
  Hills(cr, w, h, h * 0.72, h * 0.08, Mix(look.ground, look.sky_bottom, 0.45), rng);
  Hills(cr, w, h, h * 0.86, h * 0.06, look.ground, rng);
}

// Works in a box that starts at the origin and derives its measures from it, so a caller places
// the title by the box size: a height of 70 on a 320 high picture puts the centre at y 35.
void Title(cairo_t* cr, const ArtContext& c, const std::string& text, double w, double h, const Rgba& top,
           const Rgba& bottom, const Rgba& outline) {
  TextGradient(cr, c.display_font, text, w / 2, h / 2, h * 0.62, w - 8, top, bottom, outline, h * 0.07);
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (auto& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

struct Pictures {
  std::vector<ArtSpec> list;
  void Add(const std::string& path, const std::string& file, double w, double h, double ppu, Draw draw,
           const std::string& signature = "") {
    // The path is part of the signature, so two pictures given the same extra text, such as the
    // four of one theme, still have different signatures.
    list.push_back({path, file, w, h, ppu, {0, 0, 0, 0}, path + "|" + signature, std::move(draw)});
  }
};

// Scattered bingo balls (PlaceBalls), each in its number's column colour.
void BallPattern(cairo_t* cr, double w, double h, const ArtContext& c, uint64_t seed, double alpha,
                 const std::vector<Area>& keep_clear = {}) {
  for (const auto& [x, y, r, number] : PlaceBalls(w, h, seed, 18, keep_clear)) {
    // Each ball is composed at full strength and then faded as a whole. Otherwise the ball's
    // colour would shine through the white disc and the number.
    cairo_push_group(cr);
    // Integer division maps 1 to 15 to column 0, 16 to 30 to column 1 and so on up to 61 to 75 for
    // column 4; 37 gives 36 / 15 = 2.
    GlossyCircle(cr, x, y, r, c.style->Column((number - 1) / 15), 0);
    cairo_arc(cr, x, y, r * 0.55, 0, 2 * PI);
    SetColor(cr, WHITE);
    cairo_fill(cr);
    Text(cr, c.number_font, std::to_string(number), x, y, r * 0.6, {0.2, 0.2, 0.25, 1}, {0, 0, 0, 0}, 0);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
}

}  // namespace

// Nothing is drawn here. Each entry stores a function that runs later with a canvas and a context,
// so the loops below capture names, codes and counters by value; a reference would outlive its
// loop variable. The style is reachable just through the context, which is why looks are fetched
// inside the functions.
std::vector<ArtSpec> PictureCatalog(const std::vector<Theme>& themes) {
  Pictures b;
  b.Add("Images/intro", "images/intro.png", 1136, 640, 1, [](cairo_t* cr, const ArtContext& c) {
    // The login buttons stand in the lower middle (the guest button's bottom at 610, the social
    // ribbon's top at 407, "TAP TO START" at 490 to 550): the word mark sits above them and the
    // balls stay off both.
    VerticalGradient(cr, 1136, 640, c.style->Palette("dusk"), c.style->Palette("night"));
    Rays(cr, 568, 240, 900, 24, 0.12, {1, 0.85, 0.5, 0.22}, 0.05);
    // Both areas are centred on the 1136 wide picture: 160 + 976 and 290 + 846 each make 1136. The
    // lower one runs from 385 and so takes in the controls between 407 and 610 with some margin.
    const Area logo = {160, 110, 976, 370}, buttons = {290, 385, 846, 640};
    BallPattern(cr, 1136, 640, c, 11, 0.7, {logo, buttons});
    Glow(cr, 568, 230, 330, {1, 0.8, 0.5, 0.35});
    TextGradient(cr, c.display_font, "CORVELLA", 568, 200, 150, 900, {1, 0.97, 0.7, 1},
                 c.style->Palette("gold"), c.style->Palette("ink"), 9);
    TextGradient(cr, c.title_font, "BINGO", 568, 318, 70, 500, WHITE, {0.85, 0.85, 1, 1},
                 c.style->Palette("stamp"), 6);
    Vignette(cr, 1136, 640, 0.5);
  });
  b.Add("Images/Themes/background0", "images/themes/background0.png", 1136, 640, 1,
        [](cairo_t* cr, const ArtContext& c) {
          VerticalGradient(cr, 1136, 640, c.style->Palette("panel"), c.style->Palette("night"));
          // A faint lattice of bingo cells keeps the round screen calm behind the cards.
          for (int x = 0; x < 1136; x += 64)
            for (int y = 0; y < 640; y += 64) {
              // A 52 wide cell in a step of 64 leaves gaps of 12. Ten rows fill the 640 height
              // exactly, while the eighteenth column starts at 1088 and is cut off by the right
              // edge.
              RoundedRect(cr, x + 6, y + 6, 52, 52, 10);
              cairo_set_source_rgba(cr, 1, 1, 1, 0.035);
              cairo_fill(cr);
            }
          BallPattern(cr, 1136, 640, c, 5, 0.07);
          Vignette(cr, 1136, 640, 0.55);
        });
  b.Add("Images/Themes/main_0", "images/themes/main_0.png", 260, 295, 2,
        [](cairo_t* cr, const ArtContext& c) {
          VerticalGradient(cr, 260, 295, c.style->Palette("panel_light"), c.style->Palette("panel_dark"));
          Glow(cr, 130, 130, 120, {1, 1, 1, 0.25});
          Text(cr, c.display_font, "?", 130, 130, 130, {1, 1, 1, 0.85}, c.style->Palette("panel_dark"), 5);
        });
  b.Add("Images/Themes/title_planet", "images/themes/title_planet.png", 280, 80, 2,
        [](cairo_t* cr, const ArtContext& c) {
          // The title of every special room: a ringed planet beside the word.
          cairo_save(cr);
          cairo_translate(cr, 32, 40);
          GlossyCircle(cr, 0, 0, 20, c.style->Column(2), 1);
          cairo_scale(cr, 1, 0.32);
          cairo_arc(cr, 0, 0, 30, 0, 2 * PI);
          // The path survives the restore but the squashed scale does not. The ring stays an
          // ellipse of 30 by 9.6, while its line is 3.5 thick all round; stroking before the
          // restore would thin it at top and bottom.
          cairo_restore(cr);
          cairo_set_line_width(cr, 3.5);
          SetColor(cr, c.style->Palette("gold"));
          cairo_stroke(cr);
          TextGradient(cr, c.display_font, "SPECIAL", 165, 40, 50, 210, {1, 0.98, 0.75, 1},
                       c.style->Palette("gold"), c.style->Palette("ink"), 5);
        });
  for (const auto& t : themes) {
    const std::string n = t.name;
    b.Add(
        "Images/Themes/background_" + n, "images/themes/background_" + n + ".png", 1136, 640, 1,
        [n](cairo_t* cr, const ArtContext& c) {
          Scene(cr, 1136, 640, n, c, 0.22);
          Vignette(cr, 1136, 640, 0.45);
        },
        n);
    b.Add(
        "Images/Themes/main_" + n, "images/themes/main_" + n + ".png", 260, 295, 2,
        [n](cairo_t* cr, const ArtContext& c) {
          const ThemeLook look = c.style->Look(n);
          // The large motif needs a calm ground, so a pale glow goes between the landscape and the
          // motif; the vignette comes last and darkens the edges of everything.
          Scene(cr, 260, 295, n, c, 0.3);
          Glow(cr, 130, 125, 110, WithAlpha(WHITE, 0.35));
          Motif(cr, look.motif, 130, 125, 120, look.accent);
          Vignette(cr, 260, 295, 0.35);
        },
        n);
    b.Add(
        "Images/Themes/title_" + n, "images/themes/title_" + n + ".png", 280, 80, 2,
        [n](cairo_t* cr, const ArtContext& c) {
          const ThemeLook look = c.style->Look(n);
          Title(cr, c, Upper(n), 280, 80, Lighter(look.accent, 0.6), c.style->Palette("gold"),
                Darker(look.sky_bottom, 0.55));
        },
        n);
    b.Add(
        "Images/Themes/collection_" + n, "images/themes/collection_" + n + ".png", 320, 320, 2,
        [n](cairo_t* cr, const ArtContext& c) {
          const ThemeLook look = c.style->Look(n);
          Scene(cr, 320, 320, n, c, 0.45);
          Rays(cr, 160, 150, 240, 12, 0.18, WithAlpha(look.accent, 0.3), 0.2);
          Motif(cr, look.motif, 160, 150, 170, look.accent);
          Title(cr, c, Upper(n), 320, 70, WHITE, Lighter(look.accent, 0.3), Darker(look.sky_bottom, 0.6));
        },
        n);
    // Themes of another type stop here with their four pictures; type 1 also gets twenty
    // collection items.
    if (t.type != 1) continue;
    const auto& motifs = std::vector<std::string>{"star",     "heart",     "flower",  "drop", "wave",  "leaf",
                                                  "mountain", "snowflake", "diamond", "moon", "flame", "sun"};
    for (int k = 1; k <= 20; ++k) {
      const std::string path = "Images/Collections/" + n + "_" + std::to_string(k);
      b.Add(
          path, "images/collections/" + n + "_" + std::to_string(k) + ".png", 70, 70, 2,
          [n, k, motifs](cairo_t* cr, const ArtContext& c) {
            // Twenty keepsakes per theme: the theme's colours on a rotating set of motifs.
            const ThemeLook look = c.style->Look(n);
            // Walks through five blends of the two sky colours: k = 5 gives 0, k = 1 gives 0.25
            // and k = 4 gives 1. The divisor is 4.0 because an integer division would leave just 0
            // and 1.
            const Rgba body = Mix(look.sky_top, look.sky_bottom, (k % 5) / 4.0);
            // Odd items take the theme's accent, even ones a lightened column colour: k = 2 uses
            // column 2 and k = 10 column 0.
            const Rgba gem = k % 2 ? look.accent : Lighter(c.style->Column(k % 5), 0.2);
            GlossyCircle(cr, 35, 34, 31, body, 2);
            // 5 and 12 share no factor, so steps of five visit twelve different motifs before one
            // repeats: k = 2 gives index 10, "flame", and k = 12 index 0, "star". The first item
            // shows the theme's own motif instead of index 5, "leaf", which then turns up at k =
            // 13. A list whose length is a multiple of 5 would repeat much sooner.
            const std::string motif = k == 1 ? look.motif : motifs[size_t(k * 5) % motifs.size()];
            Motif(cr, motif, 35, 35, 40, gem, (k % 3 - 1) * 0.2);
            // Items 4, 8, 12, 16 and 20 get a small white star in the upper right, which helps to
            // tell apart items that share a motif.
            if (k % 4 == 0) {
              StarShape(cr, 53, 16, 7, 3, 4, 0);
              SetColor(cr, WHITE);
              cairo_fill(cr);
            }
          },
          n);
    }
  }
  for (const auto& code : PieceCodes(2, 7)) {
    // Splits the surplus of the image over the cell evenly, so the cell sits in the middle with a
    // margin on each side. Both pictures of a code use this offset and the same path, so their
    // outlines match when laid over each other.
    const double off = (PIECE_IMAGE - PIECE_CELL) / 2;
    b.Add(
        "Images/Pieces/w_" + code, "images/pieces/w_" + code + ".png", PIECE_IMAGE, PIECE_IMAGE, 2,
        [code, off](cairo_t* cr, const ArtContext&) {
          PiecePath(cr, code, off, off, PIECE_CELL);
          SetColor(cr, WHITE);
          cairo_fill(cr);
        },
        code);
    b.Add(
        "Images/Pieces/p_" + code, "images/pieces/p_" + code + ".png", PIECE_IMAGE, PIECE_IMAGE, 2,
        [code, off](cairo_t* cr, const ArtContext&) {
          // Drawn white and dimmed by the game: a faint face and a clear rim with an inner bevel.
          PiecePath(cr, code, off, off, PIECE_CELL);
          cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
          cairo_fill_preserve(cr);
          cairo_save(cr);
          // A stroke straddles its path, and the clip removes the outer half: the width of 7 shows
          // as 3.5 and the width of 3 as 1.5, both inside the piece. The preserve calls keep the
          // path alive until the last stroke, and the restore lifts the clip.
          cairo_clip_preserve(cr);
          cairo_set_line_width(cr, 7);
          cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
          cairo_stroke_preserve(cr);
          cairo_set_line_width(cr, 3);
          cairo_set_source_rgba(cr, 1, 1, 1, 1);
          cairo_stroke(cr);
          cairo_restore(cr);
        },
        code);
  }
  for (int frame = 0; frame < 2; ++frame)
    b.Add("Images/light/" + std::to_string(frame), "images/light/" + std::to_string(frame) + ".png", 240, 240,
          1, [frame](cairo_t* cr, const ArtContext&) {
            // Frame 1 is turned by PI / 12, half of the PI / 6 between twelve evenly spaced rays,
            // so switching between the two frames makes the light shimmer.
            Rays(cr, 120, 120, 120, 12, 0.2, {1, 0.95, 0.6, 0.85}, frame * PI / 12);
            Glow(cr, 120, 120, 60, {1, 1, 0.85, 0.8});
          });
  // A member of a local object is not moved on return by itself; without std::move the whole list
  // would be copied.
  return std::move(b.list);
}

std::vector<ArtSpec> ServerPictureCatalog() {
  Pictures b;
  b.Add("server/event_sale", "server/event_sale.png", 800, 480, 1, [](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 8;
    look.outline = 3;
    Plate(cr, 0, 0, 800, 480, 40, c.style->Palette("gold"), look);
    // Inset by 12 on the left, right and top and by 20 at the bottom, so the gold plate beneath
    // shows as a frame.
    Plate(cr, 12, 12, 776, 448, 32, c.style->Palette("panel"), PlateLook{0, 2, 0, 0.3, {-1, -1, -1, -1}});
    Rays(cr, 400, 200, 420, 20, 0.12, {1, 0.85, 0.4, 0.25}, 0);
    TextGradient(cr, c.display_font, "SPECIAL OFFER", 400, 70, 62, 700, {1, 1, 0.8, 1},
                 c.style->Palette("gold"), c.style->Palette("ink"), 5);
    for (int i = 0; i < 3; ++i) {
      // Offers stand at x 160, 400 and 640 with 500, 1000 and 1500 chips. The column pairs are 0
      // and 1, 2 and 3, then 4 and 0, where the modulo wraps round.
      const double x = 160 + i * 240;
      Chip(cr, x - 18, 230, 110, c.style->Column(i * 2 % 5));
      Chip(cr, x + 22, 205, 110, c.style->Column((i * 2 + 1) % 5));
      Text(cr, c.number_font, std::to_string((i + 1) * 500) + " CHIPS", x, 320, 34, WHITE,
           c.style->Palette("ink"), 3);
    }
  });
  b.Add("server/news_coins", "server/news_coins.png", 760, 460, 1, [](cairo_t* cr, const ArtContext& c) {
    Scene(cr, 760, 460, "safari", c, 0.3);
    // A dark, half-transparent panel keeps the lettering readable on the busy landscape.
    RoundedRect(cr, 60, 30, 640, 140, 30);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    TextGradient(cr, c.display_font, "COINS ON SALE!", 380, 85, 58, 600, WHITE, c.style->Palette("gold"),
                 c.style->Palette("ink"), 5);
    Text(cr, c.title_font, "More coins in every pack this week", 380, 140, 28, c.style->Palette("cream"),
         c.style->Palette("ink"), 2);
    // Steps of 45 are smaller than the coin size of 90, so each coin overlaps the one before it;
    // odd ones sit 24 higher.
    for (int i = 0; i < 7; ++i) Coin(cr, 250 + i * 45, 280 - (i % 2) * 24, 90);
  });
  b.Add("server/banner_cross", "server/banner_cross.png", 900, 500, 1, [](cairo_t* cr, const ArtContext& c) {
    Scene(cr, 900, 500, "lagoon", c, 0.35);
    Vignette(cr, 900, 500, 0.4);
    TextGradient(cr, c.display_font, "MORE GAMES BY QUENVALE", 450, 110, 60, 820, WHITE,
                 c.style->Palette("gold"), c.style->Palette("ink"), 5);
    // Five circles from x 250 to 650, centred under the text at 450, one for each column colour.
    for (int i = 0; i < 5; ++i) GlossyCircle(cr, 250 + i * 100, 260, 42, c.style->Column(i), 3);
  });
  return std::move(b.list);
}

}  // namespace assets
