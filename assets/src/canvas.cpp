/*
 * Wraps a cairo image surface and its context so that drawing works in design units, saves the
 * pixels as PNG, and hands out font faces from a process-wide cache.
 */
#include "canvas.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

namespace assets {

Canvas::Canvas(double width, double height, double ppu) : _width(width), _height(height) {
  // Pixel sizes are rounded: 100.3 units at ppu 2 give 201 pixels.
  _surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::lround(width * ppu)),
                                        int(std::lround(height * ppu)));
  _cr = cairo_create(_surface);
  cairo_scale(_cr, ppu, ppu);
}

Canvas::~Canvas() {
  cairo_destroy(_cr);
  cairo_surface_destroy(_surface);
}

bool Canvas::SavePng(const std::string& path) const {
  cairo_surface_flush(_surface);
  // Written beside the target and renamed at the end, so a failed write leaves an older file at
  // the path as it was.
  const std::string tmp = path + ".tmp";
  if (cairo_surface_write_to_png(_surface, tmp.c_str()) != CAIRO_STATUS_SUCCESS) return false;
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

void SetColor(cairo_t* cr, const Rgba& c) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Callers get no reference of their own, so they must not destroy the face.
cairo_font_face_t* FontFace(const std::string& file) {
  static std::mutex mutex;
  static std::map<std::string, cairo_font_face_t*> faces;
  // Held through creation too, so two threads asking for the same file share one face.
  std::lock_guard lock(mutex);
  auto it = faces.find(file);
  if (it != faces.end()) return it->second;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, 0);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  faces[file] = face;  // kept for the life of the process
  return face;
}

}  // namespace assets
