// Icon sprites: currencies, rewards, badges and the small effect sprites.
#include <cmath>
#include <numbers>

#include "art.h"
#include "canvas.h"
#include "catalog.h"

namespace assets {

namespace {

// Full turns and angles below are in radians, and because cairo's y axis points down, growing
// angles run clockwise on screen.
constexpr double PI = std::numbers::pi;
using Draw = std::function<void(cairo_t*, const ArtContext&)>;
const Rgba WHITE{1, 1, 1, 1};

// Collects the specs in call order. The draw callbacks are only stored here and run later, so they
// must not refer to locals of the function that registers them.
struct Icons {
  std::vector<ArtSpec> list;
  // The name also gives the file path, so "dot" becomes "sprites/dot.png"; registering a name
  // twice would make two specs point at one file.
  void Add(const std::string& name, double w, double h, Draw draw) {
    list.push_back({name, "sprites/" + name + ".png", w, h, 2, {0, 0, 0, 0}, name, std::move(draw)});
  }
};

// Draws a calendar page of side s centred on (x, y). Every measure is a share of s, so with s = 40
// the header is 12 high and the digit has size 20, set 5.6 below the centre to sit in the white
// part.
void Calendar(cairo_t* cr, double x, double y, double s, const ArtContext& c) {
  RoundedRect(cr, x - s / 2, y - s / 2, s, s, s * 0.15);
  SetColor(cr, WHITE);
  // The path is kept so that the same outline can be stroked next.
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, s * 0.06);
  SetColor(cr, Darker(c.style->Button("red"), 0.4));
  cairo_stroke(cr);
  // The header goes on after the outline and covers its inner half along the top. It reuses the
  // page's corner radius for two corners and leaves the other two square, where the band meets the
  // page.
  RoundedRect4(cr, x - s / 2, y - s / 2, s, s * 0.3, s * 0.15, s * 0.15, 0, 0);
  SetColor(cr, c.style->Button("red"));
  cairo_fill(cr);
  Text(cr, c.number_font, "1", x, y + s * 0.14, s * 0.5, c.style->Palette("ink"), {0, 0, 0, 0}, 0);
}

}  // namespace

// Builds the list without drawing anything. Each callback draws in its sprite's own units, with
// the width and height given to Add as the canvas, and later calls in a callback paint over
// earlier ones.
std::vector<ArtSpec> IconSprites() {
  Icons b;
  b.Add("icon_chip", 100, 100,
        [](cairo_t* cr, const ArtContext& c) { Chip(cr, 50, 50, 96, c.style->Column(0)); });
  b.Add("icon_coin", 100, 100, [](cairo_t* cr, const ArtContext&) { Coin(cr, 50, 50, 96); });
  b.Add("icon_chip_20", 20, 20,
        [](cairo_t* cr, const ArtContext& c) { Chip(cr, 10, 10, 19, c.style->Column(0)); });
  b.Add("icon_coin_20", 20, 20, [](cairo_t* cr, const ArtContext&) { Coin(cr, 10, 10, 19); });
  b.Add("icon_key", 100, 100, [](cairo_t* cr, const ArtContext&) { Key(cr, 50, 50, 100); });
  b.Add("icon_exp", 100, 100, [](cairo_t* cr, const ArtContext& c) {
    Star(cr, 50, 50, 98, {0.42, 0.86, 0.3, 1});
    Text(cr, c.button_font, "XP", 50, 55, 26, WHITE, {0.1, 0.35, 0.1, 1}, 3);
  });
  b.Add("icon_chest", 100, 100, [](cairo_t* cr, const ArtContext&) { Chest(cr, 50, 56, 96, false); });
  // The closed and open chest share canvas, centre and size and differ only in the flag, so change
  // these numbers in both entries to keep the pictures aligned.
  b.Add("chest_closed", 120, 120, [](cairo_t* cr, const ArtContext&) { Chest(cr, 60, 68, 116, false); });
  b.Add("chest_open", 120, 120, [](cairo_t* cr, const ArtContext&) { Chest(cr, 60, 68, 116, true); });
  // Both names get the same drawing, but each has its own spec and file.
  for (const char* name : {"icon_piece", "icon_piece1"})
    b.Add(name, 100, 100,
          [](cairo_t* cr, const ArtContext& c) { PieceIcon(cr, 46, 54, 100, c.style->Button("blue")); });
  b.Add("icon_instantbingo", 100, 100, [](cairo_t* cr, const ArtContext& c) {
    GlossyCircle(cr, 50, 50, 44, c.style->Button("red"), 2);
    Bolt(cr, 50, 50, 70, {1, 0.86, 0.2, 1});
    Text(cr, c.display_font, "B", 50, 56, 26, c.style->Button("red"), WHITE, 3);
  });
  b.Add("icon_powerup", 100, 100, [](cairo_t* cr, const ArtContext& c) {
    GlossyCircle(cr, 50, 50, 44, c.style->Button("purple"), 2);
    Bolt(cr, 50, 50, 70, {1, 0.86, 0.2, 1});
  });
  // The lobby's power-up balance icon: the power-up bolt sized for the top bar's number box.
  b.Add("powerup", 60, 60, [](cairo_t* cr, const ArtContext& c) {
    // The numbers follow icon_powerup at 0.6 scale: the centre goes from 50 to 30 and the bolt
    // from 70 to 42, while the disc's 44 gives 26.4 and is rounded up to 27.
    GlossyCircle(cr, 30, 30, 27, c.style->Button("purple"), 1.5);
    Bolt(cr, 30, 30, 42, {1, 0.86, 0.2, 1});
  });
  // The gear on the lobby's settings button.
  b.Add("icon_settings", 60, 60, [](cairo_t* cr, const ArtContext&) {
    constexpr int TEETH = 8;
    cairo_new_path(cr);
    // Sixteen arcs of 22.5 degrees alternate between radius 26 (tooth) and 19 (gap). cairo_arc
    // draws a line from the current point to the start of its arc, and these lines form the sides
    // of the teeth.
    for (int i = 0; i < 2 * TEETH; ++i) {
      const double a0 = PI * i / TEETH, a1 = PI * (i + 1) / TEETH;
      const double r = i % 2 == 0 ? 26 : 19;
      cairo_arc(cr, 30, 30, r, a0, a1);
    }
    cairo_close_path(cr);
    // Closing the path leaves a current point on the rim; without a new sub-path a line would join
    // the rim to the hole.
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, 30, 30, 9, 2 * PI, 0);
    // With the even-odd rule the inner circle is cut out of the gear whichever way it runs.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_set_line_width(cr, 4);
    // The shade is stroked before the white fill, which then hides the inner half of the 4-unit
    // line. That leaves 2 units of shade around the teeth and inside the hole, and the outer edge
    // ends at radius 28, within the 30 available.
    cairo_stroke_preserve(cr);
    SetColor(cr, WHITE);
    cairo_fill(cr);
  });
  b.Add("icon_quest", 100, 100, [](cairo_t* cr, const ArtContext&) { Scroll(cr, 50, 50, 100); });
  b.Add("icon_timer", 60, 60, [](cairo_t* cr, const ArtContext&) { Hourglass(cr, 30, 30, 58); });
  b.Add("icon_lock", 60, 60,
        [](cairo_t* cr, const ArtContext& c) { Padlock(cr, 30, 30, 58, c.style->Palette("gold")); });
  b.Add("lock", 150, 150, [](cairo_t* cr, const ArtContext& c) {
    cairo_arc(cr, 75, 75, 70, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    // Held high: the game writes "LEVEL n" 50 units below the centre.
    Padlock(cr, 75, 56, 96, c.style->Palette("gold"));
  });
  b.Add("icon_caution", 100, 100, [](cairo_t* cr, const ArtContext&) { Warning(cr, 50, 52, 96); });
  b.Add("icon_arrow_back", 60, 50,
        [](cairo_t* cr, const ArtContext&) { Arrow(cr, 30, 25, 44, 54, WHITE, -PI / 2); });
  b.Add("icon_arrow_up", 45, 32, [](cairo_t* cr, const ArtContext&) {
    cairo_new_path(cr);
    cairo_move_to(cr, 6, 26);
    cairo_line_to(cr, 22.5, 7);
    cairo_line_to(cr, 39, 26);
    cairo_set_line_width(cr, 8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 5.5);
    SetColor(cr, WHITE);
    cairo_stroke(cr);
  });
  b.Add("icon_dailychip", 100, 100, [](cairo_t* cr, const ArtContext& c) {
    Chip(cr, 44, 54, 80, c.style->Column(0));
    // Painted last so that it overlaps the chip. It covers x 54 to 94 and y 8 to 48;
    // icon_dailycoin uses the same placement, so move both together.
    Calendar(cr, 74, 28, 40, c);
  });
  b.Add("icon_dailycoin", 100, 100, [](cairo_t* cr, const ArtContext& c) {
    Coin(cr, 44, 54, 80);
    Calendar(cr, 74, 28, 40, c);
  });
  // Quest kinds ("icon_" + the kind in lower case).
  b.Add("icon_bingo", 100, 100, [](cairo_t* cr, const ArtContext& c) {
    Rays(cr, 50, 50, 50, 12, 0.22, {1, 0.9, 0.5, 0.8}, 0);
    GlossyCircle(cr, 50, 50, 38, c.style->Palette("stamp"), 2);
    TextGradient(cr, c.display_font, "BINGO", 50, 52, 24, 70, {1, 1, 0.8, 1}, c.style->Palette("gold"),
                 Darker(c.style->Palette("stamp"), 0.6), 2.5);
  });
  b.Add("icon_card", 100, 100, [](cairo_t* cr, const ArtContext& c) {
    MiniCard(cr, 44, 52, 80, c.style->Column(1));
    // The front card lies 14 right of and 4 above the back one, which stays visible at the edge.
    // The round mark that follows is centred on the front card's x.
    MiniCard(cr, 58, 48, 80, c.style->Palette("cream"));
    cairo_arc(cr, 58, 52, 12, 0, 2 * PI);
    SetColor(cr, c.style->Palette("stamp"));
    cairo_fill(cr);
  });
  b.Add("icon_play", 100, 100, [](cairo_t* cr, const ArtContext& c) {
    GlossyCircle(cr, 50, 50, 44, c.style->Button("green"), 2);
    // Drops any path left over, since the stroke and fill below would paint it too. The corners
    // average to (50, 50), which centres the triangle's mass on the disc.
    cairo_new_path(cr);
    cairo_move_to(cr, 40, 30);
    cairo_line_to(cr, 70, 50);
    cairo_line_to(cr, 40, 70);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 6);
    SetColor(cr, WHITE);
    // The 6-unit stroke with round joins widens the triangle by 3 units and rounds its corners;
    // the fill then closes the middle.
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
  });
  b.Add("icon_gift", 100, 100, [](cairo_t* cr, const ArtContext&) { GiftBox(cr, 50, 52, 96); });
  // Colours of icon_medal_1 to icon_medal_3, in that order. Each callback copies its colour,
  // because this array is gone by the time the callback runs.
  const Rgba MEDALS[] = {{1, 0.78, 0.2, 1}, {0.8, 0.83, 0.88, 1}, {0.82, 0.52, 0.28, 1}};
  for (int i = 0; i < 3; ++i)
    b.Add("icon_medal_" + std::to_string(i + 1), 32, 40,
          [color = MEDALS[i]](cairo_t* cr, const ArtContext&) { Medal(cr, 16, 20, 32, 40, color); });
  b.Add("icon_star_0", 50, 50,
        [](cairo_t* cr, const ArtContext& c) { Star(cr, 25, 25, 48, c.style->Palette("gold")); });
  b.Add("dot", 20, 20, [](cairo_t* cr, const ArtContext& c) {
    cairo_arc(cr, 10, 10, 9, 0, 2 * PI);
    SetColor(cr, WHITE);
    cairo_fill(cr);
    // The smaller disc leaves a white ring 2 units wide. The fill before it cleared the path, so
    // the two circles do not join.
    cairo_arc(cr, 10, 10, 7, 0, 2 * PI);
    SetColor(cr, c.style->Button("red"));
    cairo_fill(cr);
  });
  b.Add("video", 49, 51, [](cairo_t* cr, const ArtContext& c) {
    GlossyCircle(cr, 24.5, 25.5, 22, c.style->Button("blue"), 1.5);
    Camera(cr, 26, 25.5, 30, WHITE);
  });
  b.Add("s_player", 24, 24, [](cairo_t* cr, const ArtContext&) { Person(cr, 12, 11, 22, WHITE); });
  b.Add("s_card", 24, 24, [](cairo_t* cr, const ArtContext&) { MiniCard(cr, 12, 12, 22, WHITE); });
  b.Add("effect_ray", 300, 300, [](cairo_t* cr, const ArtContext&) {
    Rays(cr, 150, 150, 150, 16, 0.16, {1, 0.95, 0.6, 0.75}, 0);
    // A glow that fades to nothing at radius 70, the same radius as the disc it fills, so no edge
    // shows.
    cairo_pattern_t* p = cairo_pattern_create_radial(150, 150, 0, 150, 150, 70);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.85, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 0.85, 0);
    cairo_arc(cr, 150, 150, 70, 0, 2 * PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context holds its own reference to the source pattern, so this releases only the one
    // taken at creation.
    cairo_pattern_destroy(p);
  });
  b.Add("fx_rotate_line", 450, 450, [](cairo_t* cr, const ArtContext&) {
    // Twenty-four spokes, 15 degrees apart, from radius 60 to 220. They gather in one path and are
    // stroked once.
    for (int i = 0; i < 24; ++i) {
      const double a = i * PI / 12;
      cairo_move_to(cr, 225 + std::cos(a) * 60, 225 + std::sin(a) * 60);
      cairo_line_to(cr, 225 + std::cos(a) * 220, 225 + std::sin(a) * 220);
    }
    // Opacity falls from 0.7 at radius 50 to 0 at 222, which is exactly where the round caps of
    // the 4-unit lines end (220 + 2).
    cairo_pattern_t* p = cairo_pattern_create_radial(225, 225, 50, 225, 225, 222);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
  });
  b.Add("facebook_white", 50, 50, [](cairo_t* cr, const ArtContext&) { LetterF(cr, 25, 25, 46, WHITE); });
  b.Add("facebook_circle", 50, 50, [](cairo_t* cr, const ArtContext& c) {
    GlossyCircle(cr, 25, 25, 23, c.style->Button("facebook"), 1.5);
    LetterF(cr, 26, 27, 34, WHITE);
  });
  b.Add("apple_circle", 50, 50, [](cairo_t* cr, const ArtContext&) {
    GlossyCircle(cr, 25, 25, 23, {0.15, 0.15, 0.18, 1}, 1.5);
    Fruit(cr, 25, 27, 30, WHITE);
  });
  // The app icon and the notification icons: a bingo ball on the house purple.
  auto app_icon = [](cairo_t* cr, const ArtContext& c, double s) {
    PlateLook look;
    look.shadow = s * 0.03;
    look.outline = s * 0.015;
    look.gloss = 0.5;
    Plate(cr, 0, 0, s, s, s * 0.22, c.style->Palette("panel"), look);
    Rays(cr, s / 2, s / 2, s * 0.48, 12, 0.22, {1, 0.85, 0.4, 0.35}, 0);
    GlossyCircle(cr, s / 2, s * 0.48, s * 0.32, c.style->Column(2), s * 0.02);
    cairo_arc(cr, s / 2, s * 0.48, s * 0.19, 0, 2 * PI);
    SetColor(cr, WHITE);
    cairo_fill(cr);
    Text(cr, c.display_font, "C", s / 2, s * 0.49, s * 0.26, c.style->Column(2), {0, 0, 0, 0}, 0);
  };
  // The helper is captured by value, since a reference to this local would dangle once the list is
  // returned.
  b.Add("icon", 100, 100, [app_icon](cairo_t* cr, const ArtContext& c) { app_icon(cr, c, 100); });
  b.Add("icon_1", 96, 96, [app_icon](cairo_t* cr, const ArtContext& c) { app_icon(cr, c, 96); });
  b.Add("icon_0", 48, 48, [](cairo_t* cr, const ArtContext& c) {
    // Small notification icon: a plain white silhouette, as status bars expect.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_arc(cr, 24, 24, 21, 0, 2 * PI);
    // Both circles run the same way, so only the even-odd rule set above leaves the hole. The line
    // cairo adds between them, from x 45 to x 35, is retraced when the path closes and encloses no
    // area.
    cairo_arc(cr, 24, 24, 11, 0, 2 * PI);
    SetColor(cr, WHITE);
    cairo_fill(cr);
    (void)c;
  });
  // A member of a local is not moved implicitly; without std::move the list and its callbacks
  // would be copied.
  return std::move(b.list);
}

}  // namespace assets
