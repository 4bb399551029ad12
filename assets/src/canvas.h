// A cairo drawing surface in design units: a w x h design-unit picture rendered at `ppu` pixels per
// unit, y pointing down as cairo has it. Owns its surface and context.
#pragma once

#include <cairo.h>

#include <string>

#include "style.h"

namespace assets {

class Canvas {
 public:
  Canvas(double width, double height, double ppu);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return _cr; }
  cairo_surface_t* surface() const { return _surface; }
  double width() const { return _width; }
  double height() const { return _height; }
  // Writes the PNG through a temporary file so a reader never sees half a picture.
  bool SavePng(const std::string& path) const;

 private:
  double _width, _height;
  cairo_surface_t* _surface;
  cairo_t* _cr;
};

void SetColor(cairo_t* cr, const Rgba& c);

// Font faces of the game's fonts, shared by all threads; cairo locks its own FreeType faces.
cairo_font_face_t* FontFace(const std::string& file);

}  // namespace assets
