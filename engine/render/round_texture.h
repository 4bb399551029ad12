#pragma once
// Round avatars: a copy of a picture cut to the circle inscribed in its square centre, with a soft
// one-pixel edge. Baked once when a picture arrives, so both renderers draw it as any texture.

#include <memory>

#include "engine/render/texture.h"

namespace engine {

// nullptr when `source` is null or the copy cannot be made.
std::shared_ptr<Texture> RoundTexture(const std::shared_ptr<Texture>& source);

}  // namespace engine
