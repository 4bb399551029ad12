#include "engine/render/software_renderer.h"

#include <algorithm>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

std::unique_ptr<SoftwareRenderer> SoftwareRenderer::Create(int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    SDL_Log("render: cannot create a %dx%d frame: %s", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    SDL_Log("render: cannot create the software renderer: %s", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  std::unique_ptr<SoftwareRenderer> out(new SoftwareRenderer());
  out->_surface = surface;
  out->Attach(r);
  return out;
}

SoftwareRenderer::~SoftwareRenderer() {
  // The renderer draws into the surface, so it goes first.
  Shutdown();
  SDL_FreeSurface(_surface);
}

namespace {

// Exact x / 255 for x up to 255 * 255 + 255, on two channels packed 16 bits apart.
inline uint32_t Div255Pair(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Straight-alpha "over" onto an opaque or translucent destination; `a` is the source coverage.
inline uint32_t Blend(uint32_t d, uint32_t s, uint32_t a) {
  uint32_t inv = 255 - a;
  uint32_t rb = Div255Pair((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * inv);
  uint32_t g = Div255Pair(((s >> 8) & 0xFFu) * a + ((d >> 8) & 0xFFu) * inv) & 0xFFu;
  uint32_t da = d >> 24;
  uint32_t oa = a + Div255Pair(da * inv);
  return (oa << 24) | rb | (g << 8);
}

// Channel-wise product with the tint (r, g, b as 0..255).
inline uint32_t Modulate(uint32_t s, uint32_t r, uint32_t g, uint32_t b) {
  uint32_t rr = Div255Pair(((s >> 16) & 0xFFu) * r), gg = Div255Pair(((s >> 8) & 0xFFu) * g);
  uint32_t bb = Div255Pair((s & 0xFFu) * b);
  return (s & 0xFF000000u) | (rr << 16) | (gg << 8) | bb;
}

}  // namespace

bool SoftwareRenderer::BlitDirect(const Texture* texture, const SDL_Rect& src, const SDL_Rect& dst,
                                  const SDL_Rect& clip, SDL_Color tint) {
  // Whatever SDL still has queued (the clear, rotated quads) lands first.
  SDL_RenderFlush(_renderer);
  SDL_Rect area{0, 0, _surface->w, _surface->h}, visible;
  if (!SDL_IntersectRect(&area, &clip, &area) || !SDL_IntersectRect(&area, &dst, &visible)) return true;
  const uint32_t ta = tint.a, tr = tint.r, tg = tint.g, tb = tint.b;
  const bool modulate = tr != 255 || tg != 255 || tb != 255;
  auto* frame = static_cast<uint8_t*>(_surface->pixels);
  if (!texture) {
    uint32_t colour = (uint32_t{tr} << 16) | (uint32_t{tg} << 8) | tb;
    for (int y = visible.y; y < visible.y + visible.h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(frame + y * _surface->pitch);
      for (int x = visible.x; x < visible.x + visible.w; ++x)
        row[x] = ta == 255 ? 0xFF000000u | colour : Blend(row[x], colour, ta);
    }
    return true;
  }
  SDL_Surface* s = texture->Surface();
  SDL_Rect tex_area{0, 0, s->w, s->h}, source;
  if (!SDL_IntersectRect(&tex_area, &src, &source) || source.w != src.w || source.h != src.h) return false;
  const auto* pixels = static_cast<const uint8_t*>(s->pixels);
  const bool unscaled = src.w == dst.w && src.h == dst.h;
  if (unscaled && ta == 255 && !modulate && texture->IsOpaque()) {
    // Opaque pictures at their own size (backgrounds): plain row copies.
    for (int y = visible.y; y < visible.y + visible.h; ++y) {
      const auto* srow = reinterpret_cast<const uint32_t*>(pixels + (src.y + y - dst.y) * s->pitch) + src.x +
                         (visible.x - dst.x);
      std::copy(srow, srow + visible.w, reinterpret_cast<uint32_t*>(frame + y * _surface->pitch) + visible.x);
    }
    return true;
  }
  // Nearest sampling, the source column of every destination column computed once.
  _columns.resize(static_cast<size_t>(visible.w));
  for (int x = 0; x < visible.w; ++x) {
    long long offset = (static_cast<long long>(visible.x + x - dst.x) * 2 + 1) * src.w / (2LL * dst.w);
    _columns[x] = src.x + static_cast<int>(std::min<long long>(offset, src.w - 1));
  }
  const int* columns = _columns.data();
  for (int y = visible.y; y < visible.y + visible.h; ++y) {
    long long offset = (static_cast<long long>(y - dst.y) * 2 + 1) * src.h / (2LL * dst.h);
    int sy = src.y + static_cast<int>(std::min<long long>(offset, src.h - 1));
    const auto* srow = reinterpret_cast<const uint32_t*>(pixels + sy * s->pitch);
    auto* drow = reinterpret_cast<uint32_t*>(frame + y * _surface->pitch) + visible.x;
    if (ta == 255 && !modulate) {
      for (int x = 0; x < visible.w; ++x) {
        uint32_t p = srow[columns[x]];
        uint32_t a = p >> 24;
        if (a == 255) {
          drow[x] = p;
        } else if (a) {
          drow[x] = Blend(drow[x], p, a);
        }
      }
      continue;
    }
    for (int x = 0; x < visible.w; ++x) {
      uint32_t p = srow[columns[x]];
      uint32_t a = p >> 24;
      if (a == 0) continue;
      if (ta != 255) a = Div255Pair(a * ta);
      if (modulate) p = Modulate(p, tr, tg, tb);
      drow[x] = a == 255 ? (p | 0xFF000000u) : Blend(drow[x], p, a);
    }
  }
  return true;
}

void SoftwareRenderer::EndFrame() {
  SDL_RenderFlush(_renderer);
  SdlRenderer::EndFrame();
}

bool SoftwareRenderer::Screenshot(const std::string& path) {
  SDL_Surface* s = ReadPixels();
  bool ok = SavePng(s, path);
  SDL_FreeSurface(s);
  return ok;
}

uint32_t SoftwareRenderer::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return 0;
  const auto* row = static_cast<const uint8_t*>(_surface->pixels) + y * _surface->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x];
}

}  // namespace engine
