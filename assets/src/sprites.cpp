// Atlas sprites. Plates that the game tints at run time (cells, round plates, flags, badges) are
// drawn near-white so the tint shows true; everything else carries the house palette.
#include <cmath>
#include <numbers>

#include "art.h"
#include "canvas.h"
#include "catalog.h"

namespace assets {

namespace {

constexpr double PI = std::numbers::pi;
using Draw = std::function<void(cairo_t*, const ArtContext&)>;

const Rgba WHITE{1, 1, 1, 1};
const Rgba NEUTRAL{0.97, 0.97, 0.98, 1};  // tintable plates: near white, the shading does the rest

// Collects the specs in call order. Add derives the output path and the signature from the name:
// "round_8" gives "sprites/round_8.png" and the signature "round_8|". A fifth argument goes after
// the bar, for art that depends on something besides its name. In a border, entries 0 and 2 belong
// to the width and 1 and 3 to the height, as {60, 10, 60, 10} on a 200 x 60 sprite shows.
struct Builder {
  std::vector<ArtSpec> list;
  void Add(const std::string& name, double w, double h, std::array<double, 4> border, Draw draw,
           const std::string& signature = "") {
    list.push_back(
        {name, "sprites/" + name + ".png", w, h, 2, border, name + "|" + signature, std::move(draw)});
  }
};

// The key is captured by value because the closure outlives this call. Its colour is looked up
// only when the sprite is drawn, and a key the style lacks comes out grey instead of failing.
Draw ButtonPlate(const std::string& key) {
  return [key](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 2.5;
    look.lip = 4;
    look.outline = 1.6;
    look.gloss = 0.45;
    Plate(cr, 0, 0, 120, 60, 13, c.style->Button(key), look);
  };
}

// A round glossy button with a pictogram on it.
Draw RoundButton(double w, double h, const std::string& key,
                 std::function<void(cairo_t*, double, double, double)> glyph) {
  return [=](cairo_t* cr, const ArtContext& c) {
    // The smaller side decides, so the circle stays round on an uneven sprite: 76 x 80 gives 38 -
    // 2.5 = 35.5. The 2.5 left free is also the last value handed to GlossyCircle.
    const double r = std::min(w, h) / 2 - 2.5;
    GlossyCircle(cr, w / 2, h / 2 - 0.5, r, c.style->Button(key), 2.5);
    // An empty std::function throws when called, so plain circles pass nullptr and skip this step.
    // The pictogram receives the circle's diameter, not the sprite size, and scales itself from
    // that.
    if (glyph) glyph(cr, w / 2, h / 2, r * 2);
  };
}

// Ignores the art context: the colour is the fixed NEUTRAL, so a change of palette does not alter
// these plates. The caller has to choose a border wide enough for the radius r.
Draw NeutralPlate(double w, double h, double r, double shadow = 0) {
  return [=](cairo_t* cr, const ArtContext&) {
    PlateLook look;
    look.shadow = shadow;
    look.outline = 1;
    look.gloss = 0.5;
    Plate(cr, 0, 0, w, h, r, NEUTRAL, look);
  };
}

// Paints three layers: a translucent fill, a dark line clipped to the shape, and a thin light rim.
// Only the fill's alpha comes from the caller; the two lines keep their own strength on a faint
// plate.
Draw DarkPlate(double w, double h, double r, double alpha) {
  return [=](cairo_t* cr, const ArtContext& c) {
    Rgba base = WithAlpha(c.style->Palette("box"), alpha);
    RoundedRect(cr, 1, 1, w - 2, h - 2, r);
    SetColor(cr, base);
    cairo_fill(cr);
    // Inner shadow along the top reads as an inset.
    cairo_save(cr);
    // cairo_fill has consumed the path, so the same shape is built again to serve as the clip.
    // cairo_clip consumes it as well, which is why the rim further down builds it a third time.
    RoundedRect(cr, 1, 1, w - 2, h - 2, r);
    cairo_clip(cr);
    // This outline is larger than the plate and shifted, so its sides and bottom fall outside the
    // clip. At the top the 3-wide stroke covers y from 0.3 to 3.3, and the clip leaves the part
    // from 1 down.
    RoundedRect(cr, -2, 1.8, w + 4, h + 4, r + 2);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_stroke(cr);
    // Lifts the clip before the rim is stroked; otherwise the outer half of the rim line would be
    // cut off.
    cairo_restore(cr);
    RoundedRect(cr, 1, 1, w - 2, h - 2, r);
    cairo_set_line_width(cr, 1.2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_stroke(cr);
  };
}

// A ribbon band; an end with a notch depth above 0 is cut in a V, one of 0 is square (the right
// one then stops 4 pixels short, for a ribbon tucked behind something).
void Ribbon(cairo_t* cr, double w, double h, double left_notch, double right_notch, const Rgba& color) {
  // With w = 60 and no right notch the band ends at 56. With w = 120 and a notch of 7 it reaches
  // 120, and the point of the V lies at 113, halfway down.
  const double right = right_notch > 0 ? w : w - 4;
  cairo_new_path(cr);
  cairo_move_to(cr, 0, 1);
  cairo_line_to(cr, right, 1);
  if (right_notch > 0) cairo_line_to(cr, w - right_notch, h / 2);
  cairo_line_to(cr, right, h - 1);
  cairo_line_to(cr, 0, h - 1);
  if (left_notch > 0) cairo_line_to(cr, left_notch, h / 2);
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
  // The shade runs from pure white at the top to 85% of the colour at the bottom, so NEUTRAL's
  // 0.97 red ends near 0.82. Both stops are opaque; the alpha of the colour passed in is not used.
  cairo_pattern_add_color_stop_rgba(p, 1, color.r * 0.85, color.g * 0.85, color.b * 0.85, 1);
  cairo_set_source(cr, p);
  // The path is kept so that the outline below follows exactly the same edge. The pattern can be
  // released straight away, since the context holds its own reference to its source.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Draws into the square from 0 to s, so a caller that wants it elsewhere translates first. The rim
// wobbles out to at most 0.44 * 1.055 = 0.464 of s, and half the outline adds 0.015, which keeps
// the ink inside the square. The alpha argument replaces the alpha of the colour in both fill and
// rim.
void Stamp(cairo_t* cr, double s, const Rgba& color, double alpha) {
  // An ink daub: a soft disc with a slightly uneven rim and a lighter centre.
  const double c = s / 2;
  cairo_new_path(cr);
  // Step 48 lands on the angle of step 0. The wave counts 5 and 11 are whole numbers, so the
  // radius agrees there too and the rim closes without a jog.
  for (int i = 0; i <= 48; ++i) {
    const double a = i * 2 * PI / 48;
    const double r = s * 0.44 * (1 + 0.035 * std::sin(a * 5) + 0.02 * std::sin(a * 11 + 1));
    // After cairo_new_path there is no current point, and cairo then treats the first line_to as a
    // move_to, so the loop needs no special first step.
    cairo_line_to(cr, c + std::cos(a) * r, c + std::sin(a) * r);
  }
  cairo_close_path(cr);
  // The inner circle sits up and to the left of the middle, which puts the light spot there. For s
  // = 70 it has radius 3.5 around (28, 26.6) and blends out to radius 32.2 around (35, 35).
  cairo_pattern_t* p = cairo_pattern_create_radial(c - s * 0.1, c - s * 0.12, s * 0.05, c, c, s * 0.46);
  const Rgba light = Lighter(color, 0.35);
  cairo_pattern_add_color_stop_rgba(p, 0, light.r, light.g, light.b, alpha);
  cairo_pattern_add_color_stop_rgba(p, 1, color.r, color.g, color.b, alpha);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  SetColor(cr, WithAlpha(Darker(color, 0.3), alpha));
  cairo_set_line_width(cr, s * 0.03);
  cairo_stroke(cr);
}

// An empty motif selects the gold star; otherwise the motif is drawn in white, with the word
// slightly smaller and lower. All positions are fractions of s, so the layout holds at other
// sizes.
void FreeStamp(cairo_t* cr, double s, const Rgba& color, const std::string& font, const std::string& motif) {
  Stamp(cr, s, color, 0.92);
  if (motif.empty()) {
    Star(cr, s / 2, s * 0.4, s * 0.42, {1, 0.85, 0.25, 1});
    Text(cr, font, "FREE", s / 2, s * 0.74, s * 0.2, WHITE, Darker(color, 0.5), s * 0.03);
  } else {
    Motif(cr, motif, s / 2, s * 0.42, s * 0.42, WHITE);
    Text(cr, font, "FREE", s / 2, s * 0.76, s * 0.18, WHITE, Darker(color, 0.5), s * 0.03);
  }
}

// The bingo stamp turns gold, with the room's colour in the emblem, so a finished line stands out.
void BingoStamp(cairo_t* cr, double s, const Rgba& color, const std::string& motif) {
  // The rays go down first, so the daub covers their middle and only the outer parts show around
  // it.
  Rays(cr, s / 2, s / 2, s * 0.5, 12, 0.22, {1, 0.95, 0.6, 0.9}, 0);
  cairo_save(cr);
  // A daub of 0.92 s shifted by 0.04 s keeps its centre at s / 2: for s = 70 that is 2.8 + 32.2 =
  // 35. The shift is undone before the emblem, which is placed in the unshifted square.
  cairo_translate(cr, s * 0.04, s * 0.04);
  Stamp(cr, s * 0.92, {1, 0.74, 0.1, 1}, 0.97);
  cairo_restore(cr);
  if (motif.empty())
    Star(cr, s / 2, s / 2, s * 0.55, color);
  else
    Motif(cr, motif, s / 2, s / 2, s * 0.5, color);
}

void PowerupBadge(cairo_t* cr, const ArtContext& c, const std::string& kind) {
  // The order of the tests matters. "double_daub" contains both words and must take the stamp
  // colour, so "daub" is tested before "double"; "double_exp" and "double_payout" then turn
  // purple. Kinds that match none of the tests get blue.
  const Rgba orb = kind.find("daub") != std::string::npos     ? c.style->Palette("stamp")
                   : kind.find("double") != std::string::npos ? c.style->Button("purple")
                   : kind == "instant_bingo"                  ? c.style->Button("red")
                                                              : c.style->Button("blue");
  GlossyCircle(cr, 50, 49, 45, orb, 3);
  // Writes the multiplier at the lower right in a dark shade of the orb's own colour. It captures
  // by reference, which holds because it is called only within this function. It has to be called
  // after the pictogram, or the pictogram could cover it.
  auto count = [&](const std::string& label) {
    Text(cr, c.number_font, label, 68, 70, 26, WHITE, Darker(orb, 0.6), 3);
  };
  // These comparisons are exact, unlike the substring tests for the orb. A kind without a branch
  // here ends up as a bare orb, so a new kind needs a branch as well as an entry in the
  // catalogue's list.
  if (kind == "chip_cell") {
    Chip(cr, 50, 48, 56, c.style->Column(0));
  } else if (kind == "coin_cell") {
    Coin(cr, 50, 48, 56);
  } else if (kind == "chest_cell") {
    Chest(cr, 50, 52, 62, false);
  } else if (kind == "exp_cell") {
    Star(cr, 50, 48, 60, {0.4, 0.9, 0.3, 1});
    Text(cr, c.button_font, "XP", 50, 51, 16, WHITE, {0.1, 0.35, 0.1, 1}, 2);
  } else if (kind == "single_daub" || kind == "signle_daub" || kind == "double_daub" ||
             kind == "triple_daub") {
    // Both spellings of the single daub fall through to 1, so they give the same picture under two
    // sprite names.
    const int n = kind == "double_daub" ? 2 : kind == "triple_daub" ? 3 : 1;
    for (int i = 0; i < n; ++i) {
      // Spreads the dots evenly about x = 50, rising to the right: three dots land at (34, 50),
      // (50, 46) and (66, 42), two at (42, 48) and (58, 44). Dividing by 2.0 keeps the half step
      // that an even count needs.
      const double x = 50 + (i - (n - 1) / 2.0) * 16, y = 46 - (i - (n - 1) / 2.0) * 4;
      cairo_arc(cr, x, y, 17, 0, 2 * PI);
      SetColor(cr, Darker(c.style->Palette("stamp"), 0.5));
      cairo_fill(cr);
      // The lighter disc is 2 units smaller in radius than the dark one below it, which leaves a
      // rim that separates overlapping dots.
      cairo_arc(cr, x, y, 15, 0, 2 * PI);
      SetColor(cr, {1, 0.85, 0.9, 1});
      cairo_fill(cr);
    }
    count("x" + std::to_string(n));
  } else if (kind == "double_exp") {
    Star(cr, 44, 44, 54, {0.4, 0.9, 0.3, 1});
    Text(cr, c.button_font, "XP", 44, 47, 14, WHITE, {0.1, 0.35, 0.1, 1}, 2);
    count("x2");
  } else if (kind == "double_payout") {
    Coin(cr, 42, 44, 46);
    count("x2");
  } else if (kind == "instant_bingo") {
    Bolt(cr, 50, 48, 62, {1, 0.86, 0.2, 1});
    Text(cr, c.display_font, "B", 50, 54, 22, c.style->Button("red"), WHITE, 2.5);
  }
}

}  // namespace

// Builds the list of specs without drawing anything; each closure runs later, with the context it
// is handed. The closures therefore have to own what they capture, and no local of this function
// may be captured by reference. Names must stay unique because each one also becomes an output
// path.
std::vector<ArtSpec> SpriteCatalog(const std::vector<Theme>& themes) {
  Builder b;
  // Coloured buttons: 15 units of border keep the rounded corners and the lip at every size used
  // (the smallest are 30 x 45 and 70 x 30).
  for (const char* key : {"green", "blue", "gray", "red", "purple", "orange"})
    b.Add(std::string("bt_") + key, 120, 60, {15, 15, 15, 15}, ButtonPlate(key));
  b.Add("bt_facebook", 120, 60, {15, 15, 15, 15}, ButtonPlate("facebook"));
  b.Add("bt_close", 60, 60, {0, 0, 0, 0},
        RoundButton(60, 60, "red", [](cairo_t* cr, double x, double y, double s) {
          // A translucent dark cross, a little thicker, lies one unit below the white one and acts
          // as its shadow. Here s is 55, so the bars are 7.15 and 6.05 thick.
          Cross(cr, x, y, s * 0.36, s * 0.13, {0.45, 0.05, 0.05, 0.5});
          Cross(cr, x, y - 1, s * 0.36, s * 0.11, WHITE);
        }));
  for (int dir : {-1, 1})
    b.Add(dir < 0 ? "bt_prev" : "bt_next", 80, 80, {0, 0, 0, 0},
          RoundButton(80, 80, "orange", [dir](cairo_t* cr, double x, double y, double s) {
            // A dir of -1 or 1 becomes a quarter turn one way or the other, so one closure serves
            // both buttons.
            Arrow(cr, x, y, s * 0.5, s * 0.5, WHITE, dir * PI / 2);
          }));
  b.Add("bt_plus", 44, 44, {0, 0, 0, 0},
        RoundButton(44, 44, "green", [](cairo_t* cr, double x, double y, double s) {
          Plus(cr, x, y, s * 0.5, s * 0.16, WHITE);
        }));
  b.Add("bt_blue_circle", 64, 64, {0, 0, 0, 0}, RoundButton(64, 64, "blue", nullptr));
  b.Add("bt_green_circle", 64, 64, {0, 0, 0, 0}, RoundButton(64, 64, "green", nullptr));
  b.Add("bt_shop", 91, 91, {0, 0, 0, 0},
        RoundButton(91, 91, "orange",
                    [](cairo_t* cr, double x, double y, double s) { Cart(cr, x, y, s * 0.6, WHITE); }));
  b.Add("bt_quest", 91, 91, {0, 0, 0, 0},
        RoundButton(91, 91, "blue",
                    [](cairo_t* cr, double x, double y, double s) { Scroll(cr, x, y, s * 0.62); }));
  b.Add("bt_inbox", 76, 80, {0, 0, 0, 0},
        RoundButton(76, 80, "purple",
                    [](cairo_t* cr, double x, double y, double s) { Envelope(cr, x, y, s * 0.7); }));
  b.Add("bt_gift", 85, 85, {0, 0, 0, 0},
        RoundButton(85, 85, "green",
                    [](cairo_t* cr, double x, double y, double s) { GiftBox(cr, x, y + 2, s * 0.7); }));

  // Panels and plates.
  b.Add("popup", 200, 200, {48, 48, 48, 48}, [](cairo_t* cr, const ArtContext& c) {
    // A gold plate over the whole tile with the panel plate on top. The panel leaves 10 units of
    // gold at the left and right, 9 above and 15 below, where the rim plate's shadow of 6 also
    // needs room. The 48 border exceeds the rim radius of 34 and the panel's corners, which end at
    // most 41 units in.
    PlateLook rim;
    rim.shadow = 6;
    rim.outline = 2;
    rim.gloss = 0.6;
    Plate(cr, 0, 0, 200, 200, 34, c.style->Palette("gold"), rim);
    PlateLook body;
    body.shadow = 0;
    body.outline = 1.5;
    body.gloss = 0.3;
    Plate(cr, 10, 9, 180, 176, 26, c.style->Palette("panel"), body);
  });
  // The borders take 56 of the 60 units of height, which leaves a strip of 4 between them. They
  // have to stay above the corner radius of 24.
  b.Add("popup_title", 200, 60, {40, 28, 40, 28}, [](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 3;
    look.lip = 4;
    look.outline = 2;
    look.gloss = 0.5;
    Plate(cr, 0, 0, 200, 60, 24, c.style->Palette("title"), look);
  });
  b.Add("popup_box", 120, 120, {24, 24, 24, 24}, DarkPlate(120, 120, 18, 0.7));
  // The number in these names is the corner radius, and the border is that radius plus 2 (8 and
  // 10, 13 and 15, 17 and 19). Change the two together, or the curve runs into the part between
  // the borders.
  b.Add("round_8", 40, 40, {10, 10, 10, 10}, NeutralPlate(40, 40, 8));
  b.Add("round_13", 60, 60, {15, 15, 15, 15}, NeutralPlate(60, 60, 13));
  b.Add("round_17", 60, 60, {19, 19, 19, 19}, NeutralPlate(60, 60, 17));
  b.Add("round_17_line", 60, 60, {19, 19, 19, 19}, [](cairo_t* cr, const ArtContext&) {
    // The 3-wide line is centred 2 units in, so it covers 0.5 to 3.5 and is not cut at the edge.
    // Nothing is filled, so whatever lies behind shows through the middle.
    RoundedRect(cr, 2, 2, 56, 56, 16);
    cairo_set_line_width(cr, 3);
    SetColor(cr, {1, 0.9, 0.55, 0.9});
    cairo_stroke(cr);
  });
  b.Add("number_bg", 28, 22, {7, 7, 7, 7}, NeutralPlate(28, 22, 6));
  b.Add("bg_card", 60, 40, {16, 16, 16, 16}, DarkPlate(60, 40, 14, 0.6));
  b.Add("bg_item", 80, 60, {20, 20, 20, 20}, DarkPlate(80, 60, 16, 0.6));
  // The two 16-unit borders leave just 3 of the 35 units of height between them, so there is
  // little room to enlarge the radius or the borders.
  b.Add("bg_label_m", 60, 35, {16, 16, 16, 16}, DarkPlate(60, 35, 14, 0.6));
  b.Add("bg_number", 60, 50, {20, 20, 20, 20}, DarkPlate(60, 50, 18, 0.75));
  b.Add("bg_profile", 80, 32, {16, 14, 16, 14}, DarkPlate(80, 32, 14, 0.7));
  b.Add("bg_linetext", 200, 60, {60, 10, 60, 10}, [](cairo_t* cr, const ArtContext& c) {
    // A band that fades out at both ends, for a line of text over a picture.
    const Rgba k = c.style->Palette("box");
    // The stops at 0.3 and 0.7 fall at x = 60 and x = 140, exactly on the 60-unit borders. Each
    // fade thus lies wholly in an end piece, and the middle has one even alpha of 0.75. Move the
    // stops and the borders together.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 200, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, k.r, k.g, k.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.3, k.r, k.g, k.b, 0.75);
    cairo_pattern_add_color_stop_rgba(p, 0.7, k.r, k.g, k.b, 0.75);
    cairo_pattern_add_color_stop_rgba(p, 1, k.r, k.g, k.b, 0);
    cairo_rectangle(cr, 0, 4, 200, 52);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  });
  b.Add("shop_box", 120, 120, {28, 28, 28, 28}, [](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 4;
    look.outline = 2;
    look.gloss = 0.5;
    Plate(cr, 0, 0, 120, 120, 20, c.style->Palette("panel_light"), look);
  });
  b.Add("shop_box_light", 120, 120, {28, 28, 28, 28}, [](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 4;
    look.outline = 2;
    look.gloss = 0.6;
    Plate(cr, 0, 0, 120, 120, 20, c.style->Palette("gold"), look);
    // A white veil inset by 8 units at the top and sides and 12 at the bottom lightens the face
    // and leaves a band of plain gold around it.
    RoundedRect(cr, 8, 8, 104, 100, 14);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
    cairo_fill(cr);
  });
  b.Add("reward_bg", 80, 80, {24, 24, 24, 24}, DarkPlate(80, 80, 20, 0.7));
  b.Add("reward1_bg", 60, 60, {20, 20, 20, 20}, DarkPlate(60, 60, 16, 0.7));
  for (bool on : {true, false})
    b.Add(on ? "tap_on" : "tap_off", 100, 65, {22, 22, 22, 22}, [on](cairo_t* cr, const ArtContext& c) {
      PlateLook look;
      look.shadow = 2;
      look.outline = 2;
      // The tab that is off loses its lip and half its gloss, so it looks flat beside the raised
      // one.
      look.lip = on ? 4 : 0;
      look.gloss = on ? 0.5 : 0.25;
      // The radii run clockwise from the top left, the order the card cells below use too. The
      // tabs are therefore rounder at the top (20) than at the bottom (8).
      look.radii[0] = look.radii[1] = 20;
      look.radii[2] = look.radii[3] = 8;
      Plate(cr, 0, 0, 100, 65, 20, on ? c.style->Button("orange") : c.style->Palette("panel_dark"), look);
    });
  for (bool on : {true, false})
    b.Add(on ? "toggle_on" : "toggle_off", 100, 48, {0, 0, 0, 0}, [on](cairo_t* cr, const ArtContext& c) {
      PlateLook look;
      look.shadow = 2;
      look.outline = 1.5;
      Plate(cr, 0, 0, 100, 48, 22, on ? c.style->Button("green") : c.style->Button("gray"), look);
      // The two states mirror each other about x = 50: the word moves between 36 and 64, the knob
      // between 76 and 24. The word always sits on the side the knob has left free.
      Text(cr, c.button_font, on ? "ON" : "OFF", on ? 36 : 64, 23, 17, WHITE, {0, 0, 0, 0.35}, 1.5);
      GlossyCircle(cr, on ? 76 : 24, 22.5, 18, {0.96, 0.96, 0.98, 1}, 1.5);
    });
  b.Add("gage_bg", 60, 40, {20, 18, 20, 18}, DarkPlate(60, 40, 18, 0.8));
  // The borders of 13 take 26 of the 28 units of height and match the corner radius, so the ends
  // are almost half circles. The other bars follow the same pattern, with 28 of 30 and 12 of 13.
  b.Add("gage_fill_blue", 40, 28, {13, 13, 13, 13}, [](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 0;
    look.outline = 1.2;
    look.gloss = 0.7;
    Plate(cr, 0, 0, 40, 28, 13, c.style->Button("blue"), look);
  });
  b.Add("gage_bar", 40, 30, {14, 14, 14, 14}, [](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 0;
    look.outline = 1.2;
    look.gloss = 0.7;
    Plate(cr, 0, 0, 40, 30, 14, c.style->Button("green"), look);
  });
  b.Add("gage1_frame", 40, 17, {8, 8, 8, 8}, DarkPlate(40, 17, 8, 0.85));
  b.Add("gage1_bar", 30, 13, {6, 6, 6, 6}, [](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 0;
    look.outline = 1;
    look.gloss = 0.7;
    Plate(cr, 0, 0, 30, 13, 6, c.style->Palette("gold"), look);
  });
  // A pennant: square at the left, a shallow V at the right, so that a label set a little left of
  // the middle (the login ribbon's) keeps clear of both ends.
  b.Add("flag", 120, 30, {24, 6, 24, 6},
        [](cairo_t* cr, const ArtContext&) { Ribbon(cr, 120, 30, 0, 7, NEUTRAL); });
  // The notch depth of 8 stays within the 14-unit border, so the cut keeps its shape when the
  // middle is stretched. The square right end stops at 56.
  b.Add("flag_bg", 60, 30, {14, 6, 14, 6},
        [](cairo_t* cr, const ArtContext&) { Ribbon(cr, 60, 30, 8, 0, NEUTRAL); });
  b.Add("frame_theme", 305, 340, {40, 40, 40, 40}, [](cairo_t* cr, const ArtContext& c) {
    // A gold frame whose opening (about 262 x 297) shows the theme tile below it.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    RoundedRect(cr, 2, 2, 301, 334, 30);
    RoundedRect(cr, 21, 21, 263, 296, 20);
    SetColor(cr, c.style->Palette("gold_dark"));
    cairo_fill(cr);
    // This ring begins 2 units further in at the sides and its opening is 2 units larger all
    // round, so the dark gold beneath stays visible as an edge along both the outer and the inner
    // contour.
    RoundedRect(cr, 4, 3, 297, 330, 28);
    RoundedRect(cr, 19, 19, 267, 300, 21);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 340);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.93, 0.6, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 0.77, 0.24, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.85, 0.55, 0.1, 1);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Puts back cairo's default rule, so that later fills on this context are not affected.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    RoundedRect(cr, 7, 6, 291, 324, 26);
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_stroke(cr);
  });
  b.Add("frame_tier", 40, 45, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext&) {
    cairo_new_path(cr);
    cairo_move_to(cr, 3, 4);
    cairo_line_to(cr, 37, 4);
    cairo_line_to(cr, 37, 24);
    // The two curves mirror each other about x = 20 and meet in the point of the shield at (20,
    // 43). An edit to one side needs the matching edit on the other, with x replaced by 40 - x.
    cairo_curve_to(cr, 37, 34, 28, 40, 20, 43);
    cairo_curve_to(cr, 12, 40, 3, 34, 3, 24);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 4, 0, 43);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.75, 0.75, 0.78, 1);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, 0.2, 0.2, 0.25, 0.6);
    cairo_stroke(cr);
  });
  b.Add("frame_level", 64, 70, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    StarShape(cr, 32, 37, 33, 25, 9, 0);
    SetColor(cr, c.style->Palette("gold_dark"));
    cairo_fill(cr);
    // The lighter shape is smaller and one unit higher than the dark one, so the dark gold shows
    // as a rim that is heavier at the bottom.
    StarShape(cr, 32, 36, 30, 23, 9, 0);
    SetColor(cr, c.style->Palette("gold"));
    cairo_fill(cr);
    GlossyCircle(cr, 32, 36, 20, c.style->Button("blue"), 0);
  });
  b.Add("frame_cardnumber", 50, 55, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 2;
    look.outline = 1.5;
    look.radii[0] = look.radii[1] = 6;
    look.radii[2] = look.radii[3] = 18;
    Plate(cr, 0, 0, 50, 55, 12, c.style->Palette("gold"), look);
    // The dark window leaves 7 units of gold at the top and sides and 10 at the bottom. Its
    // corners repeat the plate's pattern, tight above and wide below.
    RoundedRect4(cr, 7, 7, 36, 38, 4, 4, 13, 13);
    SetColor(cr, c.style->Palette("panel_dark"));
    cairo_fill(cr);
  });

  // The card.
  const std::pair<const char*, std::array<double, 4>> cells[] = {{"cell", {3, 3, 3, 3}},
                                                                 {"cell_left_top", {12, 3, 3, 3}},
                                                                 {"cell_right_top", {3, 12, 3, 3}},
                                                                 {"cell_left_bottom", {3, 3, 3, 12}},
                                                                 {"cell_right_bottom", {3, 3, 12, 3}}};
  for (const auto& [name, radii] : cells) {
    // The init-capture copies the radii into the closure, because the cells table is a local that
    // is gone when the sprite is drawn. All five cells share the 13-unit border, just above the
    // largest corner of 12, so their pieces line up side by side.
    b.Add(name, 78, 73, {13, 13, 13, 13}, [radii = radii](cairo_t* cr, const ArtContext&) {
      PlateLook look;
      look.shadow = 0;
      look.outline = 1;
      look.gloss = 0.6;
      for (int i = 0; i < 4; ++i) look.radii[i] = radii[size_t(i)];
      Plate(cr, 0, 0, 78, 73, 3, NEUTRAL, look);
    });
  }
  b.Add("card_w", 100, 100, {24, 24, 24, 24}, [](cairo_t* cr, const ArtContext&) {
    // Flat and pure white, without gloss or outline. The corners end 21 units in, inside the
    // 24-unit border.
    RoundedRect(cr, 1, 1, 98, 98, 20);
    SetColor(cr, WHITE);
    cairo_fill(cr);
  });
  b.Add("card_pattern", 150, 150, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    PlateLook look;
    look.shadow = 3;
    Plate(cr, 0, 0, 150, 150, 14, c.style->Palette("cream"), look);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        // Square centres lie 30 apart, at x = 15, 45, 75, 105 and 135, so squares of 26 leave gaps
        // of 4. The grid is centred on y = 74, one unit up. The colour depends on i alone, so each
        // column has a single hue.
        RoundedRect(cr, 75 - 60 + i * 30 - 13, 74 - 60 + j * 30 - 13, 26, 26, 5);
        SetColor(cr, WithAlpha(c.style->Column(i), 0.22));
        cairo_fill(cr);
      }
  });
  for (int n = 1; n <= 8; ++n) {
    b.Add("card_" + std::to_string(n), 120, 120, {0, 0, 0, 0}, [n](cairo_t* cr, const ArtContext& c) {
      // A fan of n small cards (at most four drawn) with the front card left clear for the count.
      const int shown = std::min(n, 4);
      // The remainder starts the colours over after the fifth, so n = 6 takes the first column
      // again. Style::Column clamps its index, so without it 6, 7 and 8 would all share the last
      // colour.
      const Rgba col = c.style->Column((n - 1) % 5);
      // Runs from back to front, so card 0, the cream one, is painted last and lies on top.
      for (int k = shown - 1; k >= 0; --k) {
        cairo_save(cr);
        // Offsets and angles are symmetric about the middle of the fan. With four cards the
        // centres are at x = 73.5, 64.5, 55.5 and 46.5 in drawing order, and the tilt goes from
        // 0.18 to -0.18 radians.
        cairo_translate(cr, 60 + (k - (shown - 1) / 2.0) * 9, 62);
        cairo_rotate(cr, (k - (shown - 1) / 2.0) * 0.12);
        PlateLook look;
        look.shadow = 3;
        look.outline = 1.5;
        Plate(cr, -38, -46, 76, 92, 10, k == 0 ? c.style->Palette("cream") : Lighter(col, 0.3), look);
        cairo_restore(cr);
      }
      cairo_save(cr);
      // Repeats the position and tilt that the loop gave card 0, so the header strip sits squarely
      // on the front card: four cards give 60 - 13.5 = 46.5 and -0.18. If the spacing of 9 or the
      // 0.12 in the loop changes, these two lines must follow.
      cairo_translate(cr, 60 - (shown - 1) * 4.5, 62);
      cairo_rotate(cr, -(shown - 1) / 2.0 * 0.12);
      RoundedRect(cr, -32, -40, 64, 16, 5);
      SetColor(cr, col);
      cairo_fill(cr);
      for (int i = 0; i < 5; ++i) {
        cairo_arc(cr, -26 + i * 13, -32, 3.2, 0, 2 * PI);
        SetColor(cr, WHITE);
        cairo_fill(cr);
      }
      cairo_restore(cr);
    });
  }

  // Balls and their stand.
  for (int i = 1; i <= 5; ++i)
    b.Add("ball_" + std::to_string(i), 100, 100, {0, 0, 0, 0}, [i](cairo_t* cr, const ArtContext& c) {
      // Sprite names count from 1 and style columns from 0, hence the i - 1 here and below.
      GlossyCircle(cr, 50, 49, 46, c.style->Column(i - 1), 3);
      cairo_arc(cr, 50, 50, 29, 0, 2 * PI);
      SetColor(cr, Darker(c.style->Column(i - 1), 0.3));
      cairo_fill(cr);
      // The pale disc is 2 units smaller in radius than the dark one under it, which leaves a thin
      // ring in a darker tone of the ball's colour.
      cairo_arc(cr, 50, 50, 27, 0, 2 * PI);
      cairo_pattern_t* p = cairo_pattern_create_radial(44, 43, 2, 50, 50, 28);
      cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
      cairo_pattern_add_color_stop_rgba(p, 1, 0.88, 0.88, 0.9, 1);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    });
  b.Add("ball_bg", 200, 110, {55, 54, 55, 54}, [](cairo_t* cr, const ArtContext& c) {
    // The radius of 54 is half the height of 108, so the shape is a capsule. The borders of 55 and
    // 54 keep the round ends whole.
    RoundedRect(cr, 1, 1, 198, 108, 54);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 110);
    const Rgba a = c.style->Palette("night"), d = c.style->Palette("panel_dark");
    cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1, d.r, d.g, d.b, 0.85);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 3);
    SetColor(cr, c.style->Palette("gold"));
    cairo_stroke(cr);
  });

  // Stamps of the normal rooms and of every special theme.
  b.Add("stamp_normal", 70, 70, {0, 0, 0, 0},
        [](cairo_t* cr, const ArtContext& c) { Stamp(cr, 70, c.style->Palette("stamp"), 0.88); });
  b.Add("stamp_free_normal", 70, 70, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    FreeStamp(cr, 70, c.style->Palette("free"), c.button_font, "");
  });
  b.Add("stamp_bingo_normal", 70, 70, {0, 0, 0, 0},
        [](cairo_t* cr, const ArtContext& c) { BingoStamp(cr, 70, c.style->Palette("stamp"), ""); });
  // The collection addon of the normal rooms: the stamp colour with a gold star, like the special
  // themes' collection icons.
  b.Add("icon_collection_normal", 100, 100, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    GlossyCircle(cr, 50, 49, 44, c.style->Palette("stamp"), 3);
    Star(cr, 50, 50, 58, c.style->Palette("gold"));
  });
  // Same drawing as the large stamp. The outline scales as well, from 2.1 units at size 70 down to
  // 0.78 here.
  b.Add("stamp_s", 26, 26, {0, 0, 0, 0},
        [](cairo_t* cr, const ArtContext& c) { Stamp(cr, 26, c.style->Palette("stamp"), 0.92); });
  for (const auto& t : themes) {
    // Only themes of type 1 get their own four sprites. ReadThemes gives a theme without a type
    // the value 0, so it is passed over here too.
    if (t.type != 1) continue;
    // The closures keep this copy of the name, so they do not depend on the caller's vector
    // staying alive.
    const std::string n = t.name;
    b.Add(
        "stamp_" + n, 70, 70, {0, 0, 0, 0},
        [n](cairo_t* cr, const ArtContext& c) {
          // The look is resolved while drawing, not while listing. A theme that the style file
          // lacks still gets colours and a motif, because Look derives them from the name.
          const ThemeLook look = c.style->Look(n);
          Stamp(cr, 70, look.sky_bottom, 0.9);
          Motif(cr, look.motif, 35, 35, 40, look.accent);
        },
        n);
    b.Add(
        "stamp_free_" + n, 70, 70, {0, 0, 0, 0},
        [n](cairo_t* cr, const ArtContext& c) {
          const ThemeLook look = c.style->Look(n);
          FreeStamp(cr, 70, Darker(look.sky_top, 0.15), c.button_font, look.motif);
        },
        n);
    b.Add(
        "stamp_bingo_" + n, 70, 70, {0, 0, 0, 0},
        [n](cairo_t* cr, const ArtContext& c) {
          const ThemeLook look = c.style->Look(n);
          BingoStamp(cr, 70, look.sky_bottom, look.motif);
        },
        n);
    b.Add(
        "icon_collection_" + n, 100, 100, {0, 0, 0, 0},
        [n](cairo_t* cr, const ArtContext& c) {
          const ThemeLook look = c.style->Look(n);
          GlossyCircle(cr, 50, 49, 44, look.sky_bottom, 3);
          Motif(cr, look.motif, 50, 50, 56, look.accent);
        },
        n);
  }

  // The BINGO letters and badge.
  const char* LETTERS = "BINGO";
  for (int i = 0; i < 5; ++i)
    b.Add("bingo_" + std::to_string(i + 1), 80, 90, {0, 0, 0, 0},
          [i, LETTERS](cairo_t* cr, const ArtContext& c) {
            // The closure holds only a pointer, which stays valid because a string literal lives
            // as long as the program.
            const std::string letter(1, LETTERS[i]);
            const Rgba col = c.style->Column(i);
            TextGradient(cr, c.display_font, letter, 40, 47, 84, 76, Lighter(col, 0.45), col, WHITE, 5);
          });
  b.Add("bingo", 120, 120, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    Rays(cr, 60, 60, 60, 14, 0.2, {1, 0.9, 0.5, 0.8}, 0.1);
    GlossyCircle(cr, 60, 60, 44, c.style->Palette("stamp"), 3);
    TextGradient(cr, c.display_font, "BINGO", 60, 62, 30, 84, {1, 1, 0.8, 1}, c.style->Palette("gold"),
                 Darker(c.style->Palette("stamp"), 0.6), 3);
  });

  // Power-ups.
  for (const char* kind : {"chip_cell", "coin_cell", "chest_cell", "exp_cell", "single_daub", "signle_daub",
                           "double_daub", "triple_daub", "double_exp", "double_payout", "instant_bingo"}) {
    // Copied into a string so that the closure owns the kind and PowerupBadge can compare it by
    // value.
    const std::string k = kind;
    b.Add("powerup_" + k, 100, 100, {0, 0, 0, 0},
          [k](cairo_t* cr, const ArtContext& c) { PowerupBadge(cr, c, k); });
  }
  b.Add("powerup_bg", 100, 100, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    // The charged gauge: a bright ring that the game fills radially.
    cairo_arc(cr, 50, 50, 46, 0, 2 * PI);
    // The inner circle runs the opposite way to the outer one. Under the default winding rule the
    // two cancel in the middle, which leaves a ring from 36 to 46; run the same way, they would
    // fill the whole disc.
    cairo_arc_negative(cr, 50, 50, 36, 2 * PI, 0);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 4, 0, 96);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.95, 0.4, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.55, 0.1, 1);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    (void)c;
  });
  b.Add("powerup_gray", 100, 100, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    cairo_arc(cr, 50, 50, 48, 0, 2 * PI);
    SetColor(cr, WithAlpha(c.style->Palette("night"), 0.85));
    cairo_fill(cr);
    // A stroke 9 wide at radius 41 covers 36.5 to 45.5, nearly the same band as the charged ring
    // above, so the two line up when one is laid over the other.
    cairo_arc(cr, 50, 50, 41, 0, 2 * PI);
    cairo_set_line_width(cr, 9);
    cairo_set_source_rgba(cr, 0.55, 0.55, 0.62, 1);
    cairo_stroke(cr);
  });
  b.Add("powerup_off", 100, 100, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    cairo_arc(cr, 50, 50, 36, 0, 2 * PI);
    SetColor(cr, WithAlpha(c.style->Palette("night"), 0.8));
    cairo_fill(cr);
    Bolt(cr, 50, 50, 40, {0.55, 0.55, 0.6, 1});
  });

  // Avatar pieces.
  b.Add("profile", 100, 100, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    cairo_arc(cr, 50, 50, 48, 0, 2 * PI);
    SetColor(cr, c.style->Palette("panel_light"));
    cairo_fill(cr);
    cairo_save(cr);
    // The fill has used up the circle, so it is built again as a clip, which cuts the figure off
    // at the edge of the disc.
    cairo_arc(cr, 50, 50, 48, 0, 2 * PI);
    cairo_clip(cr);
    Person(cr, 50, 52, 80, Lighter(c.style->Palette("panel_light"), 0.6));
    cairo_restore(cr);
  });
  b.Add("profile_bg", 90, 90, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    cairo_arc(cr, 45, 45, 44, 0, 2 * PI);
    SetColor(cr, c.style->Palette("panel_dark"));
    cairo_fill(cr);
  });
  b.Add("profile_line", 96, 100, {0, 0, 0, 0}, [](cairo_t* cr, const ArtContext& c) {
    cairo_arc(cr, 48, 50, 45, 0, 2 * PI);
    cairo_set_line_width(cr, 5);
    SetColor(cr, c.style->Palette("gold"));
    cairo_stroke(cr);
    // Cairo's angles grow clockwise from the right, since y points down, so 1.1 to 1.9 PI is the
    // upper arc. It serves as a highlight, one unit above the middle of the gold ring.
    cairo_arc(cr, 48, 49, 45, PI * 1.1, PI * 1.9);
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_stroke(cr);
  });
  for (bool on : {true, false})
    b.Add(on ? "profile_on" : "profile_off", 100, 100, {0, 0, 0, 0}, [on](cairo_t* cr, const ArtContext& c) {
      cairo_arc(cr, 50, 50, 46, 0, 2 * PI);
      cairo_set_line_width(cr, 6);
      SetColor(cr, on ? c.style->Button("green") : c.style->Button("gray"));
      cairo_stroke(cr);
      cairo_arc(cr, 50, 50, 42, 0, 2 * PI);
      // The alpha is 0 in the chosen state, so this fill then paints nothing; the other state is
      // dimmed by 45%.
      cairo_set_source_rgba(cr, 0, 0, 0, on ? 0 : 0.45);
      cairo_fill(cr);
      if (on) {
        // A tick badge: the friend is chosen.
        GlossyCircle(cr, 80, 80, 16, c.style->Button("green"), 1.5);
        cairo_new_path(cr);
        cairo_move_to(cr, 72, 80);
        cairo_line_to(cr, 78, 86);
        cairo_line_to(cr, 88, 74);
        cairo_set_line_width(cr, 4.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SetColor(cr, WHITE);
        cairo_stroke(cr);
      }
    });
  // The icons arrive as finished specs and bypass Add, so their paths and signatures are the ones
  // they bring. They go in last, after the themes.
  for (auto& icon : IconSprites()) b.list.push_back(std::move(icon));
  // The list is a member of b, so a plain return would copy every spec and closure; the move
  // avoids that.
  return std::move(b.list);
}

}  // namespace assets
