#pragma once
// Meshes of the image draw types in local coordinates: simple, sliced (nine-slice), tiled and
// filled (horizontal, vertical, radial 360). Pure functions, so the shapes can be tested alone.

#include <vector>

#include "engine/math.h"
#include "engine/render/draw_context.h"
#include "engine/render/sprite.h"

namespace engine {

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
// Fill origins: horizontal 0 left, 1 right; vertical 0 bottom, 1 top;
// radial 0 bottom, 1 right, 2 top, 3 left.

struct LocalQuad {
  Rect rect;
  UvRect uv;
};

struct ImageMesh {
  std::vector<LocalQuad> quads;
  std::vector<DrawVertex> triangles;  // three per triangle
  void Clear() { quads.clear(), triangles.clear(); }
};

struct FillParams {
  FillMethod method = FillMethod::Radial360;
  int origin = 0;
  float amount = 1;
  bool clockwise = true;
};

class ImageGeometry {
 public:
  // Upper bound of tiles a tiled image emits, so a tiny sprite on a big rect stays affordable.
  static constexpr int MAX_TILES = 4096;

  // The sprite's rectangle in normalised texture coordinates (the whole texture without one).
  static UvRect SpriteUv(const Sprite* sprite);

  static void Simple(const Rect& rect, const Sprite* sprite, ImageMesh& out);
  // Borders keep their size (shrunk in proportion when the rect is smaller than both together);
  // without borders this is Simple.
  static void Sliced(const Rect& rect, const Sprite* sprite, ImageMesh& out);
  // The sprite repeats at its native size from the lower-left corner; borders stay fixed.
  static void Tiled(const Rect& rect, const Sprite* sprite, ImageMesh& out);
  static void Filled(const Rect& rect, const Sprite* sprite, const FillParams& fill, ImageMesh& out);
};

}  // namespace engine
