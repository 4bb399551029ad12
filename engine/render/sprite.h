#pragma once
// A sprite: a rectangle of a texture with its size in design units and its nine-slice borders.
// Sprites are immutable and shared (Resources caches them; images hold shared_ptrs).

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/render/texture.h"

namespace engine {

// Nine-slice borders in design units.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool IsZero() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
  bool operator==(const SpriteBorder&) const = default;
};

struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  int px = 0, py = 0, pw = 0, ph = 0;  // the rectangle in the texture, pixels, y down
  Vec2 size;                           // native size, design units
  float ppu = 1;                       // pixels per design unit
  SpriteBorder border;

  // The whole texture as a sprite (a downloaded picture), `ppu` pixels per design unit.
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, float ppu = 1,
                                             std::string name = {}) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->pw = texture->Width();
    s->ph = texture->Height();
    s->ppu = ppu > 0 ? ppu : 1;
    s->size = {static_cast<float>(s->pw) / s->ppu, static_cast<float>(s->ph) / s->ppu};
    s->texture = std::move(texture);
    return s;
  }
};

}  // namespace engine
