#pragma once
// Bakes an image's mesh (nine-slice, tiles) into one texture at a given pixel size, and an
// outline layer (four offset copies of that shape) into another, so a sliced, outlined button
// costs two quads instead of forty-five. Bakes are shared: every image showing the same sprite
// at the same pixel size uses the same texture. Textures live while an image holds them.

#include <memory>

#include "engine/render/image_geometry.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace engine {

class ImageBaker {
 public:
  // Largest bake, in pixels; larger images draw their mesh directly.
  static constexpr int MAX_PIXELS = 2048 * 2048;

  // `mesh` was built for `rect` (local units) from `sprite` by `type`; baked at pw x ph pixels.
  static std::shared_ptr<Texture> Shape(const Sprite& sprite, ImageType type, const Rect& rect,
                                        const ImageMesh& mesh, int pw, int ph);
  // `shape` drawn at (+-dx, +-dy) pixels onto a texture larger by |dx|, |dy| on each side.
  static std::shared_ptr<Texture> Outline(const std::shared_ptr<Texture>& shape, int dx, int dy);
  // Bakes done since the process started (tests check that images share and keep them).
  static uint64_t BakeCount();
};

}  // namespace engine
