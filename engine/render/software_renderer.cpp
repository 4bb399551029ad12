#include "engine/render/software_renderer.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One source pixel onto the frame: tint alpha, tint colour, then "over".
inline void BlendPixel(uint32_t& d, uint32_t p, uint32_t ta, bool modulate, uint32_t tr, uint32_t tg,
                       uint32_t tb) {
  uint32_t a = p >> 24;
  if (a == 0) return;
  if (ta != 255) a = Div255Pair(a * ta);
  if (modulate) p = Modulate(p, tr, tg, tb);
  d = a == 255 ? (p | 0xFF000000u) : Blend(d, p, a);
}

#if defined(__SSE2__)
// x / 255 rounded, on eight 16-bit lanes (x <= 255 * 255): the same arithmetic as Div255Pair.
inline __m128i Div255x8(__m128i x) {
  x = _mm_add_epi16(x, _mm_set1_epi16(0x80));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Two pixels (as 16-bit lanes B G R A B G R A) over two frame pixels. The sum
// s * a + d * (255 - a) with the source alpha taken as 255 gives, divided by 255, the colour
// channels of Blend and its alpha a + d_alpha * (255 - a) / 255; a = 0 leaves d as it was, a =
// 255 gives the source: exactly what BlendPixel computes one pixel at a time.
inline __m128i BlendPair(__m128i s16, __m128i d16, __m128i ta16, __m128i tint16, bool fade, bool modulate) {
  __m128i a16 =
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  if (fade) a16 = Div255x8(_mm_mullo_epi16(a16, ta16));
  if (modulate) s16 = Div255x8(_mm_mullo_epi16(s16, tint16));
  const __m128i alpha_lanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  s16 = _mm_or_si128(_mm_andnot_si128(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), s16), alpha_lanes);
  __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a16);
  return Div255x8(_mm_add_epi16(_mm_mullo_epi16(s16, a16), _mm_mullo_epi16(d16, inv)));
}
#endif

// A row of `n` frame pixels from source pixels `src[x]` (contiguous) or `src[columns[x]]`.
void BlendRow(uint32_t* d, const uint32_t* src, const int* columns, int n, uint32_t ta, bool modulate,
              uint32_t tr, uint32_t tg, uint32_t tb) {
  auto at = [&](int x) { return columns ? src[columns[x]] : src[x]; };
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i ta16 = _mm_set1_epi16(static_cast<short>(ta));
  const __m128i tint16 =
      _mm_set_epi16(255, static_cast<short>(tr), static_cast<short>(tg), static_cast<short>(tb), 255,
                    static_cast<short>(tr), static_cast<short>(tg), static_cast<short>(tb));
  const bool fade = ta != 255, plain = !fade && !modulate;
  for (; x + 4 <= n; x += 4) {
    __m128i s4 = columns ? _mm_setr_epi32(static_cast<int>(at(x)), static_cast<int>(at(x + 1)),
                                          static_cast<int>(at(x + 2)), static_cast<int>(at(x + 3)))
                         : _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i a4 = _mm_and_si128(s4, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a4, zero)) == 0xFFFF) continue;  // all clear
    auto* dp = reinterpret_cast<__m128i*>(d + x);
    if (plain && _mm_movemask_epi8(_mm_cmpeq_epi32(a4, alpha)) == 0xFFFF) {  // all opaque
      _mm_storeu_si128(dp, s4);
      continue;
    }
    __m128i d4 = _mm_loadu_si128(dp);
    __m128i lo =
        BlendPair(_mm_unpacklo_epi8(s4, zero), _mm_unpacklo_epi8(d4, zero), ta16, tint16, fade, modulate);
    __m128i hi =
        BlendPair(_mm_unpackhi_epi8(s4, zero), _mm_unpackhi_epi8(d4, zero), ta16, tint16, fade, modulate);
    _mm_storeu_si128(dp, _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < n; ++x) BlendPixel(d[x], at(x), ta, modulate, tr, tg, tb);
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
  const int* columns = nullptr;
  if (!unscaled) {
    _columns.resize(static_cast<size_t>(visible.w));
    for (int x = 0; x < visible.w; ++x) {
      long long offset = (static_cast<long long>(visible.x + x - dst.x) * 2 + 1) * src.w / (2LL * dst.w);
      _columns[x] = src.x + static_cast<int>(std::min<long long>(offset, src.w - 1));
    }
    columns = _columns.data();
  }
  for (int y = visible.y; y < visible.y + visible.h; ++y) {
    long long offset = (static_cast<long long>(y - dst.y) * 2 + 1) * src.h / (2LL * dst.h);
    int sy = src.y + static_cast<int>(std::min<long long>(offset, src.h - 1));
    const auto* srow = reinterpret_cast<const uint32_t*>(pixels + sy * s->pitch);
    if (!columns) srow += src.x + (visible.x - dst.x);
    auto* drow = reinterpret_cast<uint32_t*>(frame + y * _surface->pitch) + visible.x;
    BlendRow(drow, srow, columns, visible.w, ta, modulate, tr, tg, tb);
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
