/*
 * Builds a new square texture from the centre of the source and scales each pixel's alpha by how
 * much of it the inscribed circle covers; the source is only read.
 */
#include "engine/render/round_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

std::shared_ptr<Texture> RoundTexture(const std::shared_ptr<Texture>& source) {
  if (!source) return nullptr;
  const int side = std::min(source->Width(), source->Height());
  auto out = Texture::Create(side, side);
  if (!out) return nullptr;
  const int x0 = (source->Width() - side) / 2, y0 = (source->Height() - side) / 2;
  const float r = static_cast<float>(side) / 2;
  SDL_Surface* dst = out->Surface();
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
    for (int x = 0; x < side; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
      // Distances run from pixel centres: half a pixel inside the edge gives 1, on the edge 0.5,
      // half a pixel outside 0.
      const float coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      const uint32_t pixel = source->PixelAt(x0 + x, y0 + y);
      const auto alpha = static_cast<uint32_t>(std::lround(static_cast<float>(pixel >> 24) * coverage));
      row[x] = (alpha << 24) | (pixel & 0x00FFFFFFu);
    }
  }
  return out;
}

}  // namespace engine
