#pragma once
// Shrinking a picture by area: each destination pixel is the mean of the texels under it, each
// weighted by how much of it the pixel covers and by its alpha (so a transparent texel brings no
// colour of its own). Output is straight ARGB8888, `w` x `h`, row after row.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

// `src` must lie inside `surface` (ARGB8888) and be at least `w` x `h`.
void AreaShrink(const SDL_Surface* surface, const SDL_Rect& src, int w, int h, std::vector<uint32_t>& out);

}  // namespace engine
