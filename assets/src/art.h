// The shared shapes of the house style: bevelled plates with a light top edge and a soft shadow,
// glossy balls, outlined text, and the small pictograms (coin, chip, key, star, ...) that icons,
// buttons and pictures are composed of. All coordinates are design units on a cairo context.
#pragma once

#include <cairo.h>

#include <string>

#include "style.h"

namespace assets {

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Per-corner radii: top-left, top-right, bottom-right, bottom-left.
void RoundedRect4(cairo_t* cr, double x, double y, double w, double h, double tl, double tr, double br,
                  double bl);

struct PlateLook {
  double shadow = 3;                   // soft shadow below, in units (0 = none)
  double outline = 1.5;                // dark rim width
  double lip = 0;                      // darker band at the bottom for a pressed-button depth
  double gloss = 0.35;                 // strength of the light top edge and upper sheen
  double radii[4] = {-1, -1, -1, -1};  // per corner; -1 = the plate's radius
};

// A plate filling the box less its shadow margin; the body runs from lighter (top) to `base` (bottom).
void Plate(cairo_t* cr, double x, double y, double w, double h, double r, const Rgba& base,
           const PlateLook& look = {});
void GlossyCircle(cairo_t* cr, double cx, double cy, double radius, const Rgba& base, double shadow = 2.5);
void SoftShadowCircle(cairo_t* cr, double cx, double cy, double radius, double spread);

// Centred text; `outline` 0 draws none. Returns the drawn width.
double Text(cairo_t* cr, const std::string& font_file, const std::string& text, double cx, double cy,
            double size, const Rgba& fill, const Rgba& outline, double outline_width);
// Centred text filled with a vertical gradient, scaled down to fit `max_width`.
void TextGradient(cairo_t* cr, const std::string& font_file, const std::string& text, double cx, double cy,
                  double size, double max_width, const Rgba& top, const Rgba& bottom, const Rgba& outline,
                  double outline_width);

// Pictograms, each centred at (cx, cy) and fitting a square of side `s`.
void Coin(cairo_t* cr, double cx, double cy, double s);
void Chip(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void Key(cairo_t* cr, double cx, double cy, double s);
void StarShape(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation);
void Star(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void Chest(cairo_t* cr, double cx, double cy, double s, bool open);
void PieceIcon(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void Bolt(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void Scroll(cairo_t* cr, double cx, double cy, double s);
void Hourglass(cairo_t* cr, double cx, double cy, double s);
void Padlock(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void Warning(cairo_t* cr, double cx, double cy, double s);
void Arrow(cairo_t* cr, double cx, double cy, double w, double h, const Rgba& color, double angle);
void Medal(cairo_t* cr, double cx, double cy, double w, double h, const Rgba& color);
void Person(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void MiniCard(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void Envelope(cairo_t* cr, double cx, double cy, double s);
void GiftBox(cairo_t* cr, double cx, double cy, double s);
void Cart(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void Camera(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void LetterF(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void Fruit(cairo_t* cr, double cx, double cy, double s, const Rgba& color);
void Cross(cairo_t* cr, double cx, double cy, double s, double width, const Rgba& color);
void Plus(cairo_t* cr, double cx, double cy, double s, double width, const Rgba& color);
void Rays(cairo_t* cr, double cx, double cy, double radius, int count, double spread, const Rgba& inner,
          double rotation);
// A theme's motif ("star", "heart", "flower", ...) filled with `color` and a darker rim.
void Motif(cairo_t* cr, const std::string& motif, double cx, double cy, double s, const Rgba& color,
           double rotation = 0);
void MotifPath(cairo_t* cr, const std::string& motif, double cx, double cy, double s, double rotation = 0);

}  // namespace assets
