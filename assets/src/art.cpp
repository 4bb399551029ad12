/*
 * Draws the game's plates, lettering, icons and motifs as vector shapes with cairo. Icons take a
 * centre and a size and express their measures as fractions of that size, so one routine serves
 * every resolution. Most are built in layers, a darker rim first and a gradient face over it. The
 * cairo context is the shared state: path builders such as RoundedRect4, StarShape and MotifPath
 * only add to the current path, the gradient helpers only set the source, and a fill or stroke
 * then uses up the path unless its preserving form is called. The y axis points down, so positive
 * angles turn clockwise on screen.
 */
#include "art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "canvas.h"

namespace assets {

namespace {

constexpr double PI = std::numbers::pi;

// Only sets the source; the caller still has to fill. The coordinates are read in the transform in
// force at this call, so inside a rotated block the gradient turns with the shape.
void LinearFill(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  // The context holds its own reference to the source, so the local one can be dropped before the
  // fill.
  cairo_pattern_destroy(p);
}

// The gradient starts from a small circle up and to the left of the centre, which makes a round
// shape look lit from there. With centre (0, 0) and r = 10 it runs from a circle of radius 0.5 at
// (-3, -3.5) to the full circle of radius 10. Like LinearFill, it only sets the source.
void RadialFill(cairo_t* cr, double cx, double cy, double r, const Rgba& inner, const Rgba& outer) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.35, r * 0.05, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, inner.a);
  cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outer.a);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

// Expects a finished path and uses it up. The stroke is centred on the outline and drawn last, so
// half its width covers the fill and half lies outside. The round line join stays set on the
// context afterwards.
void FillStroke(cairo_t* cr, const Rgba& fill, const Rgba& rim, double width) {
  SetColor(cr, fill);
  cairo_fill_preserve(cr);
  SetColor(cr, rim);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

const Rgba GOLD{1.0, 0.79, 0.24, 1};
const Rgba GOLD_DARK{0.72, 0.46, 0.06, 1};
const Rgba INK{0.17, 0.09, 0.25, 1};
const Rgba WHITE{1, 1, 1, 1};

}  // namespace

// Adds a closed outline to the current path without painting it, running clockwise from the top
// right corner. That common direction matters when several shapes are filled together under the
// winding rule.
void RoundedRect4(cairo_t* cr, double x, double y, double w, double h, double tl, double tr, double br,
                  double bl) {
  // No radius may exceed half the shorter side, or the arcs of neighbouring corners would overlap:
  // a 100 by 20 box asked for radius 30 gets 10.
  const double m = std::min(w, h) / 2;
  tl = std::min(tl, m), tr = std::min(tr, m), br = std::min(br, m), bl = std::min(bl, m);
  // Starts a separate piece, so the first arc is not joined by a line to whatever the path already
  // holds.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - tr, y + tr, tr, -PI / 2, 0);
  cairo_arc(cr, x + w - br, y + h - br, br, 0, PI / 2);
  cairo_arc(cr, x + bl, y + h - bl, bl, PI / 2, PI);
  cairo_arc(cr, x + tl, y + tl, tl, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  RoundedRect4(cr, x, y, w, h, r, r, r, r);
}

// Paints from back to front: shadow, rim, depth band, face and light edge. Each layer is filled
// over the previous one, so the rim and the band are simply the parts that the next layer leaves
// uncovered.
void Plate(cairo_t* cr, double x, double y, double w, double h, double r, const Rgba& base,
           const PlateLook& look) {
  double rad[4];
  // A negative entry means the corner follows the common radius r; zero is a real value and gives
  // a square corner.
  for (int i = 0; i < 4; ++i) rad[i] = look.radii[i] >= 0 ? look.radii[i] : r;
  const double s = look.shadow;
  // The body is smaller than the given box to leave margins for the shadow, wider below than
  // above. A 100 by 60 plate at (0, 0) with shadow 10 gets a body of 90 by 47 at (5, 3), which
  // leaves 3 above and 10 below.
  const double bx = x + s * 0.5, by = y + s * 0.3, bw = w - s, bh = h - s * 1.3;
  // Soft shadow: a few widening, fading copies of the outline below the body.
  for (int i = 4; i >= 1 && s > 0; --i) {
    const double g = s * i / 4.0;
    RoundedRect4(cr, bx - g * 0.5, by + s * 0.6 - g * 0.3, bw + g, bh + g, rad[0] + g * 0.5, rad[1] + g * 0.5,
                 rad[2] + g * 0.5, rad[3] + g * 0.5);
    // Every copy has the same faint alpha and the darkening comes from overlap: where all four lie
    // on top of each other an opaque base gets 1 - 0.93^4, about 25 percent black.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.07 * base.a);
    cairo_fill(cr);
  }
  const Rgba rim = Darker(base, 0.45);
  RoundedRect4(cr, bx, by, bw, bh, rad[0], rad[1], rad[2], rad[3]);
  SetColor(cr, rim);
  cairo_fill(cr);
  const double o = look.outline;
  // The rim shows because this shape is inset by the outline on all sides. The radii shrink by the
  // same amount, which keeps the rim even around the corners, and stop at zero. A lip shortens the
  // shape from the bottom only.
  auto inner = [&](double lip) {
    RoundedRect4(cr, bx + o, by + o, bw - 2 * o, bh - 2 * o - lip, std::max(0.0, rad[0] - o),
                 std::max(0.0, rad[1] - o), std::max(0.0, rad[2] - o), std::max(0.0, rad[3] - o));
  };
  if (look.lip > 0) {
    // The depth band: the whole inner shape darker, the face drawn over it a little shorter.
    inner(0);
    SetColor(cr, Darker(base, 0.25));
    cairo_fill(cr);
  }
  inner(look.lip);
  LinearFill(cr, by, by + bh - look.lip, Lighter(base, look.gloss * 0.6), base);
  cairo_fill(cr);
  if (look.gloss > 0) {
    // The light top edge: a thin bright line just inside the top rim.
    const double e = std::max(1.0, o);
    // A clip can only be narrowed until the saved state comes back, so without this pair
    // everything drawn later would be cut to the face of this plate.
    cairo_save(cr);
    RoundedRect4(cr, bx + o, by + o, bw - 2 * o, bh - 2 * o - look.lip, std::max(0.0, rad[0] - o),
                 std::max(0.0, rad[1] - o), std::max(0.0, rad[2] - o), std::max(0.0, rad[3] - o));
    cairo_clip(cr);
    // This outline is as tall as the whole body but starts lower, so its bottom edge falls below
    // the clip and only the top and the sides show. The inset of 0.6 * e is half the line width of
    // 1.2 * e, so the line's outer edge just meets the edge of the face.
    RoundedRect4(cr, bx + o + e * 0.6, by + o + e * 0.6, bw - 2 * o - 1.2 * e, bh,
                 std::max(0.0, rad[0] - o - e), std::max(0.0, rad[1] - o - e), 0, 0);
    cairo_set_line_width(cr, e * 1.2);
    // The cap keeps alpha in range: a gloss of 0.5 gives 0.8, while 0.7 would give 1.12.
    cairo_set_source_rgba(cr, 1, 1, 1, std::min(1.0, look.gloss * 1.6) * base.a);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

// Stacks four discs of equal faint alpha, so the shadow is darkest where they all overlap. With
// radius 40 and spread 8 their radii are 48, 46, 44 and 42, all centred 4.8 below the given point.
void SoftShadowCircle(cairo_t* cr, double cx, double cy, double radius, double spread) {
  for (int i = 4; i >= 1; --i) {
    cairo_arc(cr, cx, cy + spread * 0.6, radius + spread * i / 4.0, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.07);
    cairo_fill(cr);
  }
}

void GlossyCircle(cairo_t* cr, double cx, double cy, double radius, const Rgba& base, double shadow) {
  // Half the spread is taken off the radius, so the shadow reaches only half of it past the
  // circle: radius 40 with shadow 10 gives discs from 37.5 to 45.
  if (shadow > 0) SoftShadowCircle(cr, cx, cy, radius - shadow * 0.5, shadow);
  cairo_arc(cr, cx, cy, radius, 0, 2 * PI);
  SetColor(cr, Darker(base, 0.45));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, radius * 0.94, 0, 2 * PI);
  RadialFill(cr, cx, cy, radius, Lighter(base, 0.45), Darker(base, 0.1));
  cairo_fill(cr);
  // Sheen on the upper half.
  cairo_save(cr);
  // The transform turns a unit circle into a flat ellipse. The path keeps the points as placed
  // even after the restore, so the gradient below can again be given in plain coordinates.
  cairo_translate(cr, cx, cy - radius * 0.42);
  cairo_scale(cr, radius * 0.62, radius * 0.36);
  cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
  cairo_restore(cr);
  // The ellipse spans 0.78 to 0.06 of the radius above the centre, so the white has nearly faded
  // out at its lower edge and leaves no visible border there.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - radius * 0.8, 0, cy - radius * 0.05);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.6);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.0);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Replaces the current path with the outlines of the text and leaves the painting to the caller.
// The font face and size stay set on the context.
static void TextPathCentred(cairo_t* cr, const std::string& font_file, const std::string& text, double cx,
                            double cy, double size, double* width) {
  cairo_set_font_face(cr, FontFace(font_file));
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  *width = e.width;
  cairo_new_path(cr);
  // Centres the inked box rather than the advance width or the baseline. With width 50, x_bearing
  // 2 and cx 100 the origin is 73 and the ink runs from 75 to 125. With height 20, y_bearing -20
  // and cy 50 the baseline is 60 and the ink runs from 40 to 60.
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_text_path(cr, text.c_str());
}

// Returns the width of the ink without the outline, so a caller laying out text must add
// outline_width on each side.
double Text(cairo_t* cr, const std::string& font_file, const std::string& text, double cx, double cy,
            double size, const Rgba& fill, const Rgba& outline, double outline_width) {
  double width = 0;
  TextPathCentred(cr, font_file, text, cx, cy, size, &width);
  if (outline_width > 0) {
    SetColor(cr, outline);
    // Doubled because the fill drawn afterwards covers the inner half of the stroke, which leaves
    // outline_width visible around each letter.
    cairo_set_line_width(cr, outline_width * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  SetColor(cr, fill);
  cairo_fill(cr);
  return width;
}

void TextGradient(cairo_t* cr, const std::string& font_file, const std::string& text, double cx, double cy,
                  double size, double max_width, const Rgba& top, const Rgba& bottom, const Rgba& outline,
                  double outline_width) {
  double width = 0;
  cairo_set_font_face(cr, FontFace(font_file));
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // Text is only ever made smaller, never larger. A width of 180 with an outline of 10 counts as
  // 200, so a max_width of 100 halves the font size. The path is built after this step because it
  // depends on the final size.
  if (e.width + outline_width * 2 > max_width) size *= max_width / (e.width + outline_width * 2);
  TextPathCentred(cr, font_file, text, cx, cy, size, &width);
  if (outline_width > 0) {
    cairo_save(cr);
    cairo_translate(cr, 0, outline_width * 0.6);
    SetColor(cr, WithAlpha(Darker(outline, 0.3), 0.6));
    cairo_set_line_width(cr, outline_width * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_restore(cr);
    SetColor(cr, outline);
    cairo_stroke_preserve(cr);
  }
  // Uses the reduced size, so the whole colour range still falls on the letters after shrinking.
  LinearFill(cr, cy - size * 0.4, cy + size * 0.4, top, bottom);
  cairo_fill(cr);
}

// Draws the coin with a radius of 0.46 of the size, which leaves a margin of 4 percent on each
// side.
void Coin(cairo_t* cr, double cx, double cy, double s) {
  const double r = s * 0.46;
  cairo_arc(cr, cx, cy, r, 0, 2 * PI);
  SetColor(cr, GOLD_DARK);
  cairo_fill(cr);
  // The face is a little smaller than the disc and moved up, so the dark edge is thicker below and
  // looks like depth: for s = 100 it is about 1.8 at the top and 5.5 at the bottom.
  cairo_arc(cr, cx, cy - r * 0.04, r * 0.92, 0, 2 * PI);
  RadialFill(cr, cx, cy, r, {1, 0.95, 0.6, 1}, GOLD);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r * 0.68, 0, 2 * PI);
  cairo_set_line_width(cr, r * 0.08);
  SetColor(cr, WithAlpha(GOLD_DARK, 0.8));
  cairo_stroke(cr);
  StarShape(cr, cx, cy, r * 0.45, r * 0.2, 5, 0);
  SetColor(cr, WithAlpha(GOLD_DARK, 0.9));
  cairo_fill(cr);
}

void Chip(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  const double r = s * 0.46;
  cairo_arc(cr, cx, cy, r, 0, 2 * PI);
  SetColor(cr, Darker(color, 0.45));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r * 0.93, 0, 2 * PI);
  RadialFill(cr, cx, cy, r, Lighter(color, 0.35), color);
  cairo_fill(cr);
  // Edge spots of a casino chip.
  for (int i = 0; i < 8; ++i) {
    // The spots sit 45 degrees apart, each turned so that its long side points away from the
    // centre. They cover 0.67 to 0.89 of the radius, between the middle disc at 0.55 and the edge
    // of the face at 0.93.
    const double a = i * PI / 4;
    cairo_save(cr);
    cairo_translate(cr, cx + std::cos(a) * r * 0.78, cy + std::sin(a) * r * 0.78);
    cairo_rotate(cr, a);
    RoundedRect(cr, -r * 0.11, -r * 0.07, r * 0.22, r * 0.14, r * 0.04);
    cairo_restore(cr);
    SetColor(cr, WHITE);
    cairo_fill(cr);
  }
  cairo_arc(cr, cx, cy, r * 0.55, 0, 2 * PI);
  SetColor(cr, Lighter(color, 0.8));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, r * 0.07);
  SetColor(cr, Darker(color, 0.2));
  cairo_stroke(cr);
  StarShape(cr, cx, cy, r * 0.35, r * 0.15, 5, 0);
  SetColor(cr, color);
  cairo_fill(cr);
}

// Adds a closed star to the current path and paints nothing. Even steps use the outer radius and
// odd steps the inner one, starting straight up: with five points the corners are 36 degrees
// apart, a tip at -90 degrees, then a notch at -54. The inner radius decides how sharp the points
// are.
void StarShape(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; ++i) {
    const double a = -PI / 2 + rotation + i * PI / points;
    const double r = i % 2 ? inner : outer;
    // Right after cairo_new_sub_path there is no current point, so the first line_to only sets the
    // start.
    cairo_line_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
  }
  cairo_close_path(cr);
}

void Star(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  // A five-pointed star reaches 0.5 * s up but only about 0.4 * s down (0.5 * cos 36 degrees), so
  // the shift down brings it nearer the middle of its box.
  StarShape(cr, cx, cy + s * 0.03, s * 0.5, s * 0.23, 5, 0);
  SetColor(cr, Darker(color, 0.45));
  cairo_fill(cr);
  StarShape(cr, cx, cy + s * 0.03, s * 0.43, s * 0.19, 5, 0);
  RadialFill(cr, cx, cy, s * 0.45, Lighter(color, 0.6), color);
  cairo_fill(cr);
}

void Key(cairo_t* cr, double cx, double cy, double s) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // The key is laid out flat along the x axis and turned as a whole by 45 degrees, so the bow ends
  // up at the lower left and the bit at the upper right.
  cairo_rotate(cr, -PI / 4);
  const double r = s * 0.2;
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The bow, shaft and teeth overlap and run in the same direction, so the winding rule fills them
  // as one shape. The shaft's lower edge is at 0.06 * s, so the two teeth stick out by 0.10 and
  // 0.06.
  auto shape = [&] {
    cairo_new_path(cr);
    cairo_arc(cr, -s * 0.25, 0, r, 0, 2 * PI);
    cairo_rectangle(cr, -s * 0.1, -s * 0.06, s * 0.55, s * 0.12);
    cairo_rectangle(cr, s * 0.28, 0, s * 0.08, s * 0.16);
    cairo_rectangle(cr, s * 0.14, 0, s * 0.08, s * 0.12);
  };
  shape();
  cairo_set_line_width(cr, s * 0.08);
  SetColor(cr, GOLD_DARK);
  // The stroke must come before the fill: it also draws the edges where the parts cross, and the
  // fill then hides all of it except the outer half.
  cairo_stroke_preserve(cr);
  LinearFill(cr, -s * 0.2, s * 0.2, {1, 0.93, 0.55, 1}, GOLD);
  cairo_fill(cr);
  cairo_arc(cr, -s * 0.25, 0, r * 0.45, 0, 2 * PI);
  SetColor(cr, GOLD_DARK);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Both states share the box, straps and lock, which are painted after the lid. That order lets the
// front of the box hide the lower edge of the gold when the chest is open.
void Chest(cairo_t* cr, double cx, double cy, double s, bool open) {
  const Rgba wood{0.62, 0.33, 0.14, 1};
  const double w = s * 0.84, h = s * 0.42, x = cx - w / 2, y = cy - s * 0.02;
  if (open) {
    // Lid tipped back, gold glowing inside.
    RoundedRect(cr, x + w * 0.04, y - s * 0.38, w * 0.92, s * 0.3, s * 0.08);
    FillStroke(cr, Darker(wood, 0.15), Darker(wood, 0.5), s * 0.03);
    cairo_rectangle(cr, x + w * 0.06, y - s * 0.1, w * 0.88, s * 0.14);
    SetColor(cr, GOLD);
    cairo_fill(cr);
    for (int i = 0; i < 5; ++i) {
      cairo_arc(cr, x + w * (0.18 + i * 0.16), y - s * 0.07, s * 0.06, 0, 2 * PI);
      SetColor(cr, i % 2 ? Rgba{1, 0.95, 0.6, 1} : GOLD);
      cairo_fill(cr);
    }
  } else {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    // The curve reaches only three quarters of the height of its control points, so the closed lid
    // rises 0.24 * s above the box, not 0.32.
    cairo_curve_to(cr, x, y - s * 0.32, x + w, y - s * 0.32, x + w, y);
    cairo_close_path(cr);
    LinearFill(cr, y - s * 0.3, y, Lighter(wood, 0.25), wood);
    cairo_fill_preserve(cr);
    SetColor(cr, Darker(wood, 0.5));
    cairo_set_line_width(cr, s * 0.03);
    cairo_stroke(cr);
  }
  RoundedRect(cr, x, y, w, h, s * 0.05);
  LinearFill(cr, y, y + h, Lighter(wood, 0.15), Darker(wood, 0.15));
  cairo_fill_preserve(cr);
  SetColor(cr, Darker(wood, 0.5));
  cairo_set_line_width(cr, s * 0.03);
  cairo_stroke(cr);
  // The two straps leave the same margin of 0.18 * w at either side, as 0.74 plus the strap width
  // of 0.08 is 0.82. On a closed chest they start 0.22 * s higher, to run up over the lid.
  for (double bx : {x + w * 0.18, x + w * 0.74}) {
    cairo_rectangle(cr, bx, y - (open ? 0 : s * 0.22), w * 0.08, h + (open ? 0 : s * 0.22));
    SetColor(cr, GOLD);
    cairo_fill(cr);
  }
  RoundedRect(cr, cx - s * 0.07, y - s * 0.04, s * 0.14, s * 0.16, s * 0.03);
  FillStroke(cr, GOLD, GOLD_DARK, s * 0.02);
}

// Traces a puzzle piece clockwise from its top left corner, with h as half the side of the square.
// The top and right sides carry knobs, the left side has a hollow and the bottom is straight.
void PieceIcon(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  const double h = s * 0.3;
  cairo_new_path(cr);
  cairo_move_to(cr, cx - h, cy - h);
  cairo_line_to(cr, cx - h * 0.35, cy - h);
  // Sweeps 270 degrees from the lower left of the knob over its top to the lower right. The gap at
  // the bottom forms the neck, which lines join to the side.
  cairo_arc(cr, cx, cy - h - h * 0.2, h * 0.38, PI * 0.75, PI * 2.25);
  cairo_line_to(cr, cx + h, cy - h);
  cairo_line_to(cr, cx + h, cy - h * 0.35);
  cairo_arc(cr, cx + h + h * 0.2, cy, h * 0.38, PI * 1.25, PI * 2.75);
  cairo_line_to(cr, cx + h, cy + h);
  cairo_line_to(cr, cx - h, cy + h);
  cairo_line_to(cr, cx - h, cy + h * 0.35);
  // Runs the other way round and with its centre inside the square, so the arc bites into the
  // piece instead of sticking out. It reaches from the left side to 0.42 * h left of the centre.
  cairo_arc_negative(cr, cx - h + h * 0.2, cy, h * 0.38, PI * 0.75, PI * -0.75);
  cairo_close_path(cr);
  cairo_set_line_width(cr, s * 0.06);
  SetColor(cr, Darker(color, 0.5));
  cairo_stroke_preserve(cr);
  LinearFill(cr, cy - h, cy + h, Lighter(color, 0.4), color);
  cairo_fill(cr);
}

void Bolt(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  cairo_new_path(cr);
  // Corner points as fractions of the size, in drawing order around the outline; reordering them
  // would make the edges cross.
  const double pts[][2] = {{0.12, -0.5}, {-0.3, 0.06}, {-0.02, 0.06},
                           {-0.14, 0.5}, {0.3, -0.08}, {0.02, -0.08}};
  for (auto& p : pts) cairo_line_to(cr, cx + p[0] * s, cy + p[1] * s);
  cairo_close_path(cr);
  cairo_set_line_width(cr, s * 0.07);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColor(cr, Darker(color, 0.55));
  cairo_stroke_preserve(cr);
  LinearFill(cr, cy - s * 0.5, cy + s * 0.5, Lighter(color, 0.6), color);
  cairo_fill(cr);
}

void Scroll(cairo_t* cr, double cx, double cy, double s) {
  const Rgba paper{1, 0.95, 0.8, 1};
  RoundedRect(cr, cx - s * 0.3, cy - s * 0.4, s * 0.6, s * 0.8, s * 0.06);
  FillStroke(cr, paper, {0.55, 0.38, 0.2, 1}, s * 0.04);
  for (int i = 0; i < 3; ++i) {
    // Both the box and the line are centred on this y, which puts the three rows at -0.2, 0 and
    // 0.2 of the size around the middle.
    const double y = cy - s * 0.2 + i * s * 0.2;
    cairo_rectangle(cr, cx - s * 0.2, y - s * 0.05, s * 0.1, s * 0.1);
    FillStroke(cr, {0.3, 0.75, 0.35, 1}, {0.15, 0.4, 0.2, 1}, s * 0.02);
    cairo_rectangle(cr, cx - s * 0.04, y - s * 0.025, s * 0.24, s * 0.05);
    SetColor(cr, {0.55, 0.38, 0.2, 1});
    cairo_fill(cr);
  }
}

// The glass is a single outline with a neck 0.08 * s wide. The sand is drawn over it as two
// triangles in one path, and the wooden ends come last.
void Hourglass(cairo_t* cr, double cx, double cy, double s) {
  const Rgba wood{0.55, 0.32, 0.14, 1};
  cairo_new_path(cr);
  cairo_move_to(cr, cx - s * 0.25, cy - s * 0.36);
  cairo_line_to(cr, cx + s * 0.25, cy - s * 0.36);
  cairo_line_to(cr, cx + s * 0.04, cy);
  cairo_line_to(cr, cx + s * 0.25, cy + s * 0.36);
  cairo_line_to(cr, cx - s * 0.25, cy + s * 0.36);
  cairo_line_to(cr, cx - s * 0.04, cy);
  cairo_close_path(cr);
  FillStroke(cr, {0.85, 0.95, 1, 0.9}, {0.3, 0.4, 0.55, 1}, s * 0.04);
  cairo_new_path(cr);
  cairo_move_to(cr, cx - s * 0.14, cy + s * 0.34);
  cairo_line_to(cr, cx + s * 0.14, cy + s * 0.34);
  cairo_line_to(cr, cx, cy + s * 0.12);
  cairo_close_path(cr);
  cairo_move_to(cr, cx - s * 0.12, cy - s * 0.2);
  cairo_line_to(cr, cx + s * 0.12, cy - s * 0.2);
  cairo_line_to(cr, cx, cy - s * 0.04);
  cairo_close_path(cr);
  SetColor(cr, GOLD);
  cairo_fill(cr);
  // These are top edges of bars 0.08 * s high, so the bars cover 0.44 to 0.36 above the centre and
  // the same below and meet the ends of the glass exactly.
  for (double y : {cy - s * 0.44, cy + s * 0.36}) {
    RoundedRect(cr, cx - s * 0.32, y, s * 0.64, s * 0.08, s * 0.03);
    FillStroke(cr, wood, Darker(wood, 0.4), s * 0.02);
  }
}

void Padlock(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  cairo_new_path(cr);
  // cairo_arc raises an end angle that is below the start by full turns, so PI to 0 runs on to 2 *
  // PI and draws the upper half. Its ends lie level with the top of the body, which covers their
  // lower part.
  cairo_arc(cr, cx, cy - s * 0.1, s * 0.2, PI, 0);
  cairo_set_line_width(cr, s * 0.12);
  SetColor(cr, Darker(color, 0.5));
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy - s * 0.1, s * 0.2, PI, 0);
  // The thinner light stroke over the dark one leaves a border of 0.025 * s on each side of the
  // shackle.
  cairo_set_line_width(cr, s * 0.07);
  SetColor(cr, {0.85, 0.87, 0.92, 1});
  cairo_stroke(cr);
  RoundedRect(cr, cx - s * 0.32, cy - s * 0.1, s * 0.64, s * 0.5, s * 0.08);
  cairo_set_line_width(cr, s * 0.05);
  SetColor(cr, Darker(color, 0.5));
  cairo_stroke_preserve(cr);
  LinearFill(cr, cy - s * 0.1, cy + s * 0.4, Lighter(color, 0.4), color);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy + s * 0.1, s * 0.07, 0, 2 * PI);
  cairo_rectangle(cr, cx - s * 0.03, cy + s * 0.1, s * 0.06, s * 0.14);
  SetColor(cr, Darker(color, 0.6));
  cairo_fill(cr);
}

void Warning(cairo_t* cr, double cx, double cy, double s) {
  cairo_new_path(cr);
  cairo_move_to(cr, cx, cy - s * 0.42);
  cairo_line_to(cr, cx + s * 0.46, cy + s * 0.38);
  cairo_line_to(cr, cx - s * 0.46, cy + s * 0.38);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, s * 0.1);
  SetColor(cr, {0.55, 0.2, 0.05, 1});
  cairo_stroke_preserve(cr);
  LinearFill(cr, cy - s * 0.4, cy + s * 0.4, {1, 0.9, 0.3, 1}, {1, 0.62, 0.1, 1});
  cairo_fill(cr);
  RoundedRect(cr, cx - s * 0.05, cy - s * 0.18, s * 0.1, s * 0.32, s * 0.04);
  // The arc is joined by a line to the start of the bar above. A full circle ends where it began,
  // so the fill goes back along that same line and it adds no area; a stroke of this path would
  // show it.
  cairo_arc(cr, cx, cy + s * 0.25, s * 0.055, 0, 2 * PI);
  SetColor(cr, INK);
  cairo_fill(cr);
}

// The head takes the upper 60 percent of h and the full width w, and the shaft is 0.4 * w wide.
// The angle is in radians, so PI / 2 makes the arrow point right.
void Arrow(cairo_t* cr, double cx, double cy, double w, double h, const Rgba& color, double angle) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  // Points up (towards -y) before rotation.
  cairo_new_path(cr);
  cairo_move_to(cr, 0, -h / 2);
  cairo_line_to(cr, w / 2, h * 0.1);
  cairo_line_to(cr, w * 0.2, h * 0.1);
  cairo_line_to(cr, w * 0.2, h / 2);
  cairo_line_to(cr, -w * 0.2, h / 2);
  cairo_line_to(cr, -w * 0.2, h * 0.1);
  cairo_line_to(cr, -w / 2, h * 0.1);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, std::min(w, h) * 0.1);
  SetColor(cr, Darker(color, 0.55));
  cairo_stroke_preserve(cr);
  SetColor(cr, color);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Medal(cairo_t* cr, double cx, double cy, double w, double h, const Rgba& color) {
  // The disc is limited by both sides of the box and rests on its lower edge. For 100 by 100 the
  // radius is 32 and the disc runs from 14 above the centre to 50 below, so it hides the ribbon
  // ends, which stop at the centre.
  const double r = std::min(w * 0.45, h * 0.32);
  cairo_new_path(cr);
  cairo_move_to(cr, cx - w * 0.3, cy - h * 0.5);
  cairo_line_to(cr, cx - w * 0.05, cy - h * 0.5);
  cairo_line_to(cr, cx + w * 0.1, cy);
  cairo_line_to(cr, cx - w * 0.12, cy);
  cairo_close_path(cr);
  SetColor(cr, {0.2, 0.45, 0.9, 1});
  cairo_fill(cr);
  cairo_move_to(cr, cx + w * 0.3, cy - h * 0.5);
  cairo_line_to(cr, cx + w * 0.05, cy - h * 0.5);
  cairo_line_to(cr, cx - w * 0.1, cy);
  cairo_line_to(cr, cx + w * 0.12, cy);
  cairo_close_path(cr);
  SetColor(cr, {0.9, 0.25, 0.3, 1});
  cairo_fill(cr);
  cairo_arc(cr, cx, cy + h * 0.5 - r, r, 0, 2 * PI);
  SetColor(cr, Darker(color, 0.45));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy + h * 0.5 - r, r * 0.85, 0, 2 * PI);
  RadialFill(cr, cx, cy + h * 0.5 - r, r, Lighter(color, 0.5), color);
  cairo_fill(cr);
}

void Person(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  cairo_arc(cr, cx, cy - s * 0.18, s * 0.2, 0, 2 * PI);
  SetColor(cr, color);
  cairo_fill(cr);
  cairo_new_path(cr);
  // The upper half of a circle, closed along its flat base, makes the shoulders. They begin 0.07 *
  // s below the centre and the head ends at 0.02, so a gap separates the two. The colour is still
  // set from the head.
  cairo_arc(cr, cx, cy + s * 0.45, s * 0.38, PI, 0);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void MiniCard(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  RoundedRect(cr, cx - s * 0.36, cy - s * 0.42, s * 0.72, s * 0.84, s * 0.1);
  SetColor(cr, color);
  cairo_fill(cr);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Gathers nine squares into one path for a single fill. A column step of 0.19 with squares
      // of 0.14 puts the grid from -0.26 to 0.26, evenly about the centre. The translucent black
      // used for them shades any card colour.
      cairo_rectangle(cr, cx - s * 0.26 + i * s * 0.19, cy - s * 0.22 + j * s * 0.2, s * 0.14, s * 0.14);
    }
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  cairo_rectangle(cr, cx - s * 0.28, cy - s * 0.36, s * 0.56, s * 0.1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
}

void Envelope(cairo_t* cr, double cx, double cy, double s) {
  RoundedRect(cr, cx - s * 0.4, cy - s * 0.28, s * 0.8, s * 0.56, s * 0.06);
  FillStroke(cr, {1, 0.97, 0.9, 1}, {0.45, 0.35, 0.6, 1}, s * 0.04);
  cairo_new_path(cr);
  cairo_move_to(cr, cx - s * 0.38, cy - s * 0.25);
  cairo_line_to(cr, cx, cy + s * 0.05);
  cairo_line_to(cr, cx + s * 0.38, cy - s * 0.25);
  // The flap is an open line and is only stroked; the seal painted next covers its lowest point.
  cairo_set_line_width(cr, s * 0.04);
  SetColor(cr, {0.45, 0.35, 0.6, 1});
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy + s * 0.04, s * 0.08, 0, 2 * PI);
  SetColor(cr, {0.9, 0.2, 0.3, 1});
  cairo_fill(cr);
}

void GiftBox(cairo_t* cr, double cx, double cy, double s) {
  const Rgba box{0.92, 0.25, 0.45, 1};
  RoundedRect(cr, cx - s * 0.34, cy - s * 0.08, s * 0.68, s * 0.44, s * 0.04);
  FillStroke(cr, box, Darker(box, 0.45), s * 0.03);
  RoundedRect(cr, cx - s * 0.4, cy - s * 0.22, s * 0.8, s * 0.16, s * 0.04);
  FillStroke(cr, Lighter(box, 0.15), Darker(box, 0.45), s * 0.03);
  cairo_rectangle(cr, cx - s * 0.06, cy - s * 0.22, s * 0.12, s * 0.58);
  SetColor(cr, GOLD);
  cairo_fill(cr);
  for (int side : {-1, 1}) {
    cairo_save(cr);
    cairo_translate(cr, cx + side * s * 0.12, cy - s * 0.3);
    cairo_scale(cr, s * 0.14, s * 0.08);
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    // The transform is undone before the stroke so that only the path is stretched, not the pen;
    // otherwise the loops would get a line of uneven thickness.
    cairo_restore(cr);
    cairo_set_line_width(cr, s * 0.05);
    SetColor(cr, GOLD);
    cairo_stroke(cr);
  }
}

void Cart(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  // The handle and basket are one open line, stroked with round joins and ends. The wheels are
  // filled with the colour that this stroke leaves set.
  cairo_new_path(cr);
  cairo_move_to(cr, cx - s * 0.42, cy - s * 0.3);
  cairo_line_to(cr, cx - s * 0.3, cy - s * 0.3);
  cairo_line_to(cr, cx - s * 0.18, cy + s * 0.12);
  cairo_line_to(cr, cx + s * 0.3, cy + s * 0.12);
  cairo_line_to(cr, cx + s * 0.4, cy - s * 0.18);
  cairo_line_to(cr, cx - s * 0.26, cy - s * 0.18);
  cairo_set_line_width(cr, s * 0.08);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColor(cr, color);
  cairo_stroke(cr);
  for (double x : {cx - s * 0.12, cx + s * 0.24}) {
    cairo_arc(cr, x, cy + s * 0.26, s * 0.07, 0, 2 * PI);
    cairo_fill(cr);
  }
}

void Camera(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  RoundedRect(cr, cx - s * 0.42, cy - s * 0.24, s * 0.56, s * 0.48, s * 0.08);
  SetColor(cr, color);
  cairo_fill(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, cx + s * 0.18, cy - s * 0.06);
  cairo_line_to(cr, cx + s * 0.42, cy - s * 0.2);
  cairo_line_to(cr, cx + s * 0.42, cy + s * 0.2);
  cairo_line_to(cr, cx + s * 0.18, cy + s * 0.06);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void LetterF(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  // A plain lower-case f drawn from strokes: the social login mark without anyone's logo.
  cairo_new_path(cr);
  cairo_move_to(cr, cx + s * 0.2, cy - s * 0.34);
  cairo_curve_to(cr, cx - s * 0.05, cy - s * 0.4, cx - s * 0.06, cy - s * 0.26, cx - s * 0.06, cy - s * 0.12);
  cairo_line_to(cr, cx - s * 0.06, cy + s * 0.42);
  // The crossbar joins the stem in one path, so a single stroke paints both and a translucent
  // colour does not get darker where they cross.
  cairo_move_to(cr, cx - s * 0.2, cy - s * 0.06);
  cairo_line_to(cr, cx + s * 0.14, cy - s * 0.06);
  cairo_set_line_width(cr, s * 0.15);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColor(cr, color);
  cairo_stroke(cr);
}

void Fruit(cairo_t* cr, double cx, double cy, double s, const Rgba& color) {
  // Starts at the dip on top and goes round the right side, the base and the left side back to the
  // dip. The two sides are mirror images, so a change to one needs the same change with the sign
  // flipped in the other.
  cairo_new_path(cr);
  cairo_move_to(cr, cx, cy - s * 0.2);
  cairo_curve_to(cr, cx + s * 0.45, cy - s * 0.42, cx + s * 0.5, cy + s * 0.25, cx + s * 0.12, cy + s * 0.38);
  cairo_curve_to(cr, cx + s * 0.05, cy + s * 0.4, cx - s * 0.05, cy + s * 0.4, cx - s * 0.12, cy + s * 0.38);
  cairo_curve_to(cr, cx - s * 0.5, cy + s * 0.25, cx - s * 0.45, cy - s * 0.42, cx, cy - s * 0.2);
  SetColor(cr, color);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, cx + s * 0.08, cy - s * 0.34);
  // Tilts the leaf by about 34 degrees counter-clockwise, so its right end points up.
  cairo_rotate(cr, -0.6);
  cairo_scale(cr, s * 0.12, s * 0.06);
  cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
  cairo_restore(cr);
  cairo_fill(cr);
}

// The size s measures between the ends of the lines, and the round caps add half the width beyond
// each: s = 20 with width 4 covers 24. Plus works the same way.
void Cross(cairo_t* cr, double cx, double cy, double s, double width, const Rgba& color) {
  cairo_new_path(cr);
  cairo_move_to(cr, cx - s / 2, cy - s / 2);
  cairo_line_to(cr, cx + s / 2, cy + s / 2);
  cairo_move_to(cr, cx + s / 2, cy - s / 2);
  cairo_line_to(cr, cx - s / 2, cy + s / 2);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColor(cr, color);
  cairo_stroke(cr);
}

void Plus(cairo_t* cr, double cx, double cy, double s, double width, const Rgba& color) {
  cairo_new_path(cr);
  cairo_move_to(cr, cx - s / 2, cy);
  cairo_line_to(cr, cx + s / 2, cy);
  cairo_move_to(cr, cx, cy - s / 2);
  cairo_line_to(cr, cx, cy + s / 2);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColor(cr, color);
  cairo_stroke(cr);
}

// Draws count wedges spaced evenly around the centre, each spread radians wide: 12 rays with a
// spread of PI / 12 are 15 degrees wide with gaps of 15. The colour fades to clear at the radius,
// so the wedges show no outer edge. With a count of zero the loop does not run and nothing is
// painted.
void Rays(cairo_t* cr, double cx, double cy, double radius, int count, double spread, const Rgba& inner,
          double rotation) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
  cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, inner.a);
  cairo_pattern_add_color_stop_rgba(p, 1, inner.r, inner.g, inner.b, 0);
  cairo_new_path(cr);
  for (int i = 0; i < count; ++i) {
    const double a = rotation + i * 2 * PI / count;
    cairo_move_to(cr, cx, cy);
    // The arc is joined by a line to the centre set just before, and closing the path draws the
    // second side of the wedge.
    cairo_arc(cr, cx, cy, radius, a - spread / 2, a + spread / 2);
    cairo_close_path(cr);
  }
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Replaces the current path with the named outline and leaves the painting to the caller. Shapes
// are laid out around (0, 0) with h as half the size, so position and rotation come from the
// transform alone. A name that matches no branch gives a star.
void MotifPath(cairo_t* cr, const std::string& motif, double cx, double cy, double s, double rotation) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, rotation);
  cairo_new_path(cr);
  const double h = s / 2;
  if (motif == "heart") {
    cairo_move_to(cr, 0, h * 0.85);
    cairo_curve_to(cr, -h * 1.1, h * 0.1, -h * 0.7, -h * 0.9, 0, -h * 0.4);
    cairo_curve_to(cr, h * 0.7, -h * 0.9, h * 1.1, h * 0.1, 0, h * 0.85);
    cairo_close_path(cr);
  } else if (motif == "flower") {
    // Petal centres are 0.5 * h apart and the radius is 0.42 * h, so neighbours overlap and need
    // the winding rule to fill as one flower. The petals reach 0.92 * h from the middle.
    for (int i = 0; i < 6; ++i) {
      const double a = i * PI / 3;
      cairo_new_sub_path(cr);
      cairo_arc(cr, std::cos(a) * h * 0.5, std::sin(a) * h * 0.5, h * 0.42, 0, 2 * PI);
    }
  } else if (motif == "drop") {
    cairo_move_to(cr, 0, -h * 0.95);
    cairo_curve_to(cr, h * 0.2, -h * 0.5, h * 0.75, 0, h * 0.72, h * 0.3);
    // Starts where the first curve ends and sweeps through the bottom to the mirrored point, from
    // which the last curve returns to the tip.
    cairo_arc(cr, 0, h * 0.3, h * 0.72, 0, PI);
    cairo_curve_to(cr, -h * 0.75, 0, -h * 0.2, -h * 0.5, 0, -h * 0.95);
    cairo_close_path(cr);
  } else if (motif == "wave") {
    cairo_move_to(cr, -h, h * 0.6);
    cairo_curve_to(cr, -h, -h * 0.2, -h * 0.3, -h * 0.9, h * 0.4, -h * 0.7);
    cairo_curve_to(cr, h * 0.9, -h * 0.55, h, -h * 0.1, h * 0.7, h * 0.05);
    cairo_curve_to(cr, h * 0.5, -h * 0.4, 0, -h * 0.3, -h * 0.05, h * 0.1);
    cairo_curve_to(cr, -h * 0.1, h * 0.4, h * 0.4, h * 0.6, h, h * 0.6);
    cairo_close_path(cr);
  } else if (motif == "leaf") {
    cairo_move_to(cr, -h * 0.85, h * 0.85);
    cairo_curve_to(cr, -h * 0.9, -h * 0.3, -h * 0.2, -h * 0.9, h * 0.9, -h * 0.9);
    cairo_curve_to(cr, h * 0.9, h * 0.2, h * 0.3, h * 0.9, -h * 0.85, h * 0.85);
    cairo_close_path(cr);
  } else if (motif == "mountain") {
    cairo_move_to(cr, -h, h * 0.75);
    cairo_line_to(cr, -h * 0.3, -h * 0.55);
    cairo_line_to(cr, -h * 0.05, -h * 0.15);
    cairo_line_to(cr, h * 0.3, -h * 0.85);
    cairo_line_to(cr, h, h * 0.75);
    cairo_close_path(cr);
  } else if (motif == "snowflake") {
    for (int i = 0; i < 6; ++i) {
      const double a = i * PI / 3;
      const double c = std::cos(a), sn = std::sin(a);
      // Turns a point of the upright arm by the angle of the current arm, so the outline below is
      // written only once.
      auto pt = [&](double x, double y) { return std::pair{x * c - y * sn, x * sn + y * c}; };
      const std::pair<double, double> arm[] = {
          pt(-h * 0.1, 0),         pt(-h * 0.1, -h * 0.6), pt(-h * 0.3, -h * 0.75),
          pt(-h * 0.2, -h * 0.85), pt(0, -h * 0.7),        pt(h * 0.2, -h * 0.85),
          pt(h * 0.3, -h * 0.75),  pt(h * 0.1, -h * 0.6),  pt(h * 0.1, 0)};
      cairo_new_sub_path(cr);
      for (auto [x, y] : arm) cairo_line_to(cr, x, y);
      cairo_close_path(cr);
    }
    // The hub covers the inner ends of the six arms. It runs in the same direction as they do, so
    // the winding rule fills everything as one shape.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, h * 0.22, 0, 2 * PI);
  } else if (motif == "diamond") {
    cairo_move_to(cr, -h * 0.9, -h * 0.25);
    cairo_line_to(cr, -h * 0.5, -h * 0.75);
    cairo_line_to(cr, h * 0.5, -h * 0.75);
    cairo_line_to(cr, h * 0.9, -h * 0.25);
    cairo_line_to(cr, 0, h * 0.9);
    cairo_close_path(cr);
  } else if (motif == "moon") {
    cairo_arc(cr, 0, 0, h * 0.9, PI * 0.3, PI * 1.7);
    // The inner arc goes back the other way round a smaller circle moved to the right, which
    // hollows out the disc and leaves a crescent that is thickest on the left.
    cairo_arc_negative(cr, h * 0.35, -h * 0.1, h * 0.7, PI * 1.45, PI * 0.55);
    cairo_close_path(cr);
  } else if (motif == "flame") {
    cairo_move_to(cr, 0, -h * 0.95);
    cairo_curve_to(cr, h * 0.3, -h * 0.5, h * 0.85, -h * 0.1, h * 0.7, h * 0.4);
    cairo_curve_to(cr, h * 0.6, h * 0.8, h * 0.2, h * 0.95, 0, h * 0.95);
    cairo_curve_to(cr, -h * 0.2, h * 0.95, -h * 0.6, h * 0.8, -h * 0.7, h * 0.4);
    cairo_curve_to(cr, -h * 0.8, 0, -h * 0.4, -h * 0.2, -h * 0.3, -h * 0.55);
    cairo_curve_to(cr, -h * 0.1, -h * 0.3, 0, -h * 0.6, 0, -h * 0.95);
    cairo_close_path(cr);
  } else if (motif == "sun") {
    for (int i = 0; i < 12; ++i) {
      const double a = i * PI / 6;
      cairo_new_sub_path(cr);
      // The base of each ray lies at 0.55 * h, just inside the disc of 0.58 * h, so no gap shows
      // between the rays and the disc.
      cairo_move_to(cr, std::cos(a - 0.14) * h * 0.55, std::sin(a - 0.14) * h * 0.55);
      cairo_line_to(cr, std::cos(a) * h * 0.98, std::sin(a) * h * 0.98);
      cairo_line_to(cr, std::cos(a + 0.14) * h * 0.55, std::sin(a + 0.14) * h * 0.55);
      cairo_close_path(cr);
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, h * 0.58, 0, 2 * PI);
  } else {  // star
    StarShape(cr, 0, h * 0.06, h * 0.98, h * 0.44, 5, 0);
  }
  // The path outlives the restore, turned and in place, while the coordinates go back to the
  // caller's. Motif relies on this when it strokes and fills.
  cairo_restore(cr);
}

void Motif(cairo_t* cr, const std::string& motif, double cx, double cy, double s, const Rgba& color,
           double rotation) {
  // Translucent motifs are drawn opaque into a group first, so overlapping petals and rims do not
  // show through one another.
  const bool group = color.a < 1.0;
  if (group) cairo_push_group(cr);
  const Rgba solid = WithAlpha(color, 1.0);
  // Needed by motifs made of overlapping pieces: the even-odd rule would cut holes where two
  // petals or snowflake arms meet.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  MotifPath(cr, motif, cx, cy, s, rotation);
  cairo_set_line_width(cr, s * 0.06);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColor(cr, Darker(solid, 0.5));
  cairo_stroke_preserve(cr);
  // Runs after MotifPath has undone its rotation, so the light end stays at the top of the picture
  // however the motif is turned. The fill also hides the inner half of the rim, which leaves 0.03
  // * s visible.
  LinearFill(cr, cy - s / 2, cy + s / 2, Lighter(solid, 0.45), solid);
  cairo_fill(cr);
  if (group) {
    cairo_pop_group_to_source(cr);
    // The finished drawing is laid down once with the wanted alpha, so at 0.5 the rim, face and
    // overlaps all come out equally translucent.
    cairo_paint_with_alpha(cr, color.a);
  }
}

}  // namespace assets
