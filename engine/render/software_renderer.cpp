#include "engine/render/software_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CORVELLA_AVX2_ROWS 1
#endif

#include "engine/render/area_filter.h"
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

#if defined(CORVELLA_AVX2_ROWS)
// The same as the SSE2 loop below, eight pixels at a time, for processors that have AVX2 (the
// build targets plain x86-64, so it is chosen at run time). Returns how many pixels it did.
__attribute__((target("avx2"))) inline __m256i Div255x16(__m256i v) {
  v = _mm256_add_epi16(v, _mm256_set1_epi16(0x80));
  return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), 8);
}

__attribute__((target("avx2"))) int BlendRowAvx2(uint32_t* d, const uint32_t* src, const int* columns, int n,
                                                 uint32_t ta, bool modulate, uint32_t tr, uint32_t tg,
                                                 uint32_t tb) {
  const __m256i zero = _mm256_setzero_si256(), alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i ta16 = _mm256_set1_epi16(static_cast<short>(ta));
  const auto r = static_cast<short>(tr), g = static_cast<short>(tg), b = static_cast<short>(tb);
  const __m256i tint16 = _mm256_setr_epi16(b, g, r, 255, b, g, r, 255, b, g, r, 255, b, g, r, 255);
  const __m256i alpha_mask = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
  const __m256i alpha_lanes = _mm256_and_si256(alpha_mask, _mm256_set1_epi16(255));
  const __m256i full = _mm256_set1_epi16(255);
  const bool fade = ta != 255;
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    // Plain loads rather than a gather instruction, which is slow on some processors.
    const int* c = columns ? columns + x : nullptr;
    __m256i s8 = c ? _mm256_setr_epi32(static_cast<int>(src[c[0]]), static_cast<int>(src[c[1]]),
                                       static_cast<int>(src[c[2]]), static_cast<int>(src[c[3]]),
                                       static_cast<int>(src[c[4]]), static_cast<int>(src[c[5]]),
                                       static_cast<int>(src[c[6]]), static_cast<int>(src[c[7]]))
                   : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    __m256i a8 = _mm256_and_si256(s8, alpha);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a8, zero)) == -1) continue;  // all clear
    auto* dp = reinterpret_cast<__m256i*>(d + x);
    if (!fade && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a8, alpha)) == -1) {  // all opaque
      if (modulate) {
        // Opaque and tinted: the tinted colour itself, with nothing of the frame to mix in.
        __m256i lo = Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s8, zero), tint16));
        __m256i hi = Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s8, zero), tint16));
        s8 = _mm256_packus_epi16(lo, hi);
      }
      _mm256_storeu_si256(dp, s8);
      continue;
    }
    __m256i d8 = _mm256_loadu_si256(dp);
    __m256i halves[2];
    for (int h = 0; h < 2; ++h) {
      __m256i s16 = h ? _mm256_unpackhi_epi8(s8, zero) : _mm256_unpacklo_epi8(s8, zero);
      __m256i d16 = h ? _mm256_unpackhi_epi8(d8, zero) : _mm256_unpacklo_epi8(d8, zero);
      __m256i a16 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)),
                                           _MM_SHUFFLE(3, 3, 3, 3));
      if (fade) a16 = Div255x16(_mm256_mullo_epi16(a16, ta16));
      if (modulate) s16 = Div255x16(_mm256_mullo_epi16(s16, tint16));
      s16 = _mm256_or_si256(_mm256_andnot_si256(alpha_mask, s16), alpha_lanes);
      __m256i inv = _mm256_sub_epi16(full, a16);
      halves[h] = Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(s16, a16), _mm256_mullo_epi16(d16, inv)));
    }
    _mm256_storeu_si256(dp, _mm256_packus_epi16(halves[0], halves[1]));
  }
  return x;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// A row of `n` frame pixels from source pixels `src[x]` (contiguous) or `src[columns[x]]`.
void BlendRow(uint32_t* d, const uint32_t* src, const int* columns, int n, uint32_t ta, bool modulate,
              uint32_t tr, uint32_t tg, uint32_t tb) {
  auto at = [&](int x) { return columns ? src[columns[x]] : src[x]; };
  int x = 0;
#if defined(CORVELLA_AVX2_ROWS)
  if (n >= 8 && HasAvx2()) x = BlendRowAvx2(d, src, columns, n, ta, modulate, tr, tg, tb);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i ta16 = _mm_set1_epi16(static_cast<short>(ta));
  const __m128i tint16 =
      _mm_set_epi16(255, static_cast<short>(tr), static_cast<short>(tg), static_cast<short>(tb), 255,
                    static_cast<short>(tr), static_cast<short>(tg), static_cast<short>(tb));
  const bool fade = ta != 255;
  for (; x + 4 <= n; x += 4) {
    __m128i s4 = columns ? _mm_setr_epi32(static_cast<int>(at(x)), static_cast<int>(at(x + 1)),
                                          static_cast<int>(at(x + 2)), static_cast<int>(at(x + 3)))
                         : _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i a4 = _mm_and_si128(s4, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a4, zero)) == 0xFFFF) continue;  // all clear
    auto* dp = reinterpret_cast<__m128i*>(d + x);
    if (!fade && _mm_movemask_epi8(_mm_cmpeq_epi32(a4, alpha)) == 0xFFFF) {  // all opaque
      if (modulate) {
        // Opaque and tinted: the tinted colour itself, with nothing of the frame to mix in.
        __m128i lo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(s4, zero), tint16));
        __m128i hi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(s4, zero), tint16));
        s4 = _mm_packus_epi16(lo, hi);
      }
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
  // Whatever SDL still has queued (the clear, triangles) lands first.
  if (_queued) SDL_RenderFlush(_renderer), _queued = false;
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
  if (!unscaled && dst.w <= src.w && dst.h <= src.h) {
    // Shrunk: filtered by area (enlarged pictures go through QuadDirect's bilinear samples).
    const Shrunk& copy = ShrunkCopy(*texture, src, dst.w, dst.h);
    for (int y = visible.y; y < visible.y + visible.h; ++y) {
      const uint32_t* srow =
          copy.pixels.data() + static_cast<size_t>(y - dst.y) * dst.w + (visible.x - dst.x);
      auto* drow = reinterpret_cast<uint32_t*>(frame + y * _surface->pitch) + visible.x;
      BlendRow(drow, srow, nullptr, visible.w, ta, modulate, tr, tg, tb);
    }
    return true;
  }
  // Nearest sampling: the source of destination i is (2i + 1) * src / (2 * dst), stepped without
  // a division per pixel. Columns are computed once per quad.
  struct Step {
    long long q, r, dq, dr, den;
    Step(long long first, long long src_len, long long dst_len)
        : q(0), r(0), dq(2 * src_len / (2 * dst_len)), dr(2 * src_len % (2 * dst_len)), den(2 * dst_len) {
      long long num = (2 * first + 1) * src_len;
      q = num / den, r = num % den;
    }
    void Next() {
      q += dq, r += dr;
      if (r >= den) r -= den, ++q;
    }
  };
  const int* columns = nullptr;
  if (!unscaled) {
    _columns.resize(static_cast<size_t>(visible.w));
    Step sx(visible.x - dst.x, src.w, dst.w);
    for (int x = 0; x < visible.w; ++x, sx.Next())
      _columns[x] = src.x + static_cast<int>(std::min<long long>(sx.q, src.w - 1));
    columns = _columns.data();
  }
  Step sy(visible.y - dst.y, src.h, dst.h);
  for (int y = visible.y; y < visible.y + visible.h; ++y, sy.Next()) {
    int row = src.y + static_cast<int>(std::min<long long>(sy.q, src.h - 1));
    const auto* srow = reinterpret_cast<const uint32_t*>(pixels + row * s->pitch);
    if (!columns) srow += src.x + (visible.x - dst.x);
    auto* drow = reinterpret_cast<uint32_t*>(frame + y * _surface->pitch) + visible.x;
    BlendRow(drow, srow, columns, visible.w, ta, modulate, tr, tg, tb);
  }
  return true;
}

bool SoftwareRenderer::QuadDirect(const Texture* texture, const SDL_Vertex* quad, const SDL_Rect& clip,
                                  SDL_Color tint) {
  if (_queued) SDL_RenderFlush(_renderer), _queued = false;
  const SDL_FPoint p0 = quad[0].position, p1 = quad[1].position, p3 = quad[3].position;
  const float e1x = p1.x - p0.x, e1y = p1.y - p0.y, e2x = p3.x - p0.x, e2y = p3.y - p0.y;
  const float cross = e1x * e2y - e1y * e2x;
  if (std::fabs(cross) < 1e-6f) return true;  // a line: nothing covered
  const float len1 = std::hypot(e1x, e1y), len2 = std::hypot(e2x, e2y);
  const float h1 = std::fabs(cross) / len2, h2 = std::fabs(cross) / len1;  // heights over each edge pair
  float minx = p0.x, maxx = p0.x, miny = p0.y, maxy = p0.y;
  for (int i = 1; i < 4; ++i) {
    minx = std::min(minx, quad[i].position.x), maxx = std::max(maxx, quad[i].position.x);
    miny = std::min(miny, quad[i].position.y), maxy = std::max(maxy, quad[i].position.y);
  }
  SDL_Rect area{0, 0, _surface->w, _surface->h},
      box{static_cast<int>(std::floor(minx)), static_cast<int>(std::floor(miny)), 0, 0};
  box.w = static_cast<int>(std::ceil(maxx)) - box.x;
  box.h = static_cast<int>(std::ceil(maxy)) - box.y;
  if (!SDL_IntersectRect(&area, &clip, &area) || !SDL_IntersectRect(&area, &box, &box)) return true;

  // The texture rect of the quad in texel units; samples never read outside it.
  const SDL_Surface* s = texture ? texture->Surface() : nullptr;
  const float u0 = quad[0].tex_coord.x, v0 = quad[0].tex_coord.y;
  const float du1 = quad[1].tex_coord.x - u0, dv1 = quad[1].tex_coord.y - v0;
  const float du2 = quad[3].tex_coord.x - u0, dv2 = quad[3].tex_coord.y - v0;
  float tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;
  if (s) {
    float ua = std::min({u0, u0 + du1, u0 + du2}), ub = std::max({u0, u0 + du1, u0 + du2});
    float va = std::min({v0, v0 + dv1, v0 + dv2}), vb = std::max({v0, v0 + dv1, v0 + dv2});
    tx0 = ua * s->w, tx1 = ub * s->w - 1, ty0 = va * s->h, ty1 = vb * s->h - 1;
    tx0 = std::clamp(tx0, 0.0f, static_cast<float>(s->w - 1)),
    tx1 = std::clamp(tx1, tx0, static_cast<float>(s->w - 1));
    ty0 = std::clamp(ty0, 0.0f, static_cast<float>(s->h - 1)),
    ty1 = std::clamp(ty1, ty0, static_cast<float>(s->h - 1));
  }
  auto texel = [s](int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
  };
  // Tint in 0..1; colours are summed premultiplied (transparent texels bring no colour of their own).
  const float tr = tint.r / 255.0f, tg = tint.g / 255.0f, tb = tint.b / 255.0f, ta = tint.a / 255.0f;
  const float W = s ? static_cast<float>(s->w) : 0, H = s ? static_cast<float>(s->h) : 0;
  const int maxx_texel = static_cast<int>(tx1), maxy_texel = static_cast<int>(ty1);
  // Edge coordinates step linearly across a row.
  const float da_dx = e2y / cross, db_dx = -e1y / cross;
  auto* frame = static_cast<uint8_t*>(_surface->pixels);
  for (int y = box.y; y < box.y + box.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(frame + y * _surface->pitch);
    float qx = box.x + 0.5f - p0.x, qy = y + 0.5f - p0.y;
    float a = (qx * e2y - qy * e2x) / cross, b = (e1x * qy - e1y * qx) / cross;
    // The run of this row that any edge's half-pixel fringe reaches: a and b are linear in x.
    float from = 0, to = static_cast<float>(box.w);
    auto keep_between = [&](float v, float dv, float lo, float hi) {
      if (std::fabs(dv) < 1e-9f) {
        if (v <= lo || v >= hi) to = from;  // never inside on this row
        return;
      }
      float t0 = (lo - v) / dv, t1 = (hi - v) / dv;
      if (t0 > t1) std::swap(t0, t1);
      from = std::max(from, std::floor(t0)), to = std::min(to, std::ceil(t1) + 1);
    };
    keep_between(a, da_dx, -0.5f / h1, 1 + 0.5f / h1);
    keep_between(b, db_dx, -0.5f / h2, 1 + 0.5f / h2);
    if (to <= from) continue;
    int skip = static_cast<int>(from);
    a += da_dx * static_cast<float>(skip), b += db_dx * static_cast<float>(skip);
    int end = box.x + static_cast<int>(to);
    for (int x = box.x + skip; x < end; ++x, a += da_dx, b += db_dx) {
      // How far inside the border the pixel centre lies, in pixels: the edge's coverage.
      float inside = std::min(std::min(a, 1 - a) * h1, std::min(b, 1 - b) * h2);
      if (inside <= -0.5f) continue;
      float coverage = inside >= 0.5f ? 1.0f : inside + 0.5f;
      float pr = 1, pg = 1, pb = 1, pa = 1;  // premultiplied sample
      if (s) {
        float fx = std::clamp((u0 + a * du1 + b * du2) * W - 0.5f, tx0, tx1);
        float fy = std::clamp((v0 + a * dv1 + b * dv2) * H - 0.5f, ty0, ty1);
        int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        int jx = std::min(ix + 1, maxx_texel), jy = std::min(iy + 1, maxy_texel);
        float wx = fx - static_cast<float>(ix), wy = fy - static_cast<float>(iy);
        pr = pg = pb = pa = 0;
        auto add = [&](uint32_t p, float w) {
          float al = static_cast<float>(p >> 24) * w;
          pr += static_cast<float>((p >> 16) & 255) * al, pg += static_cast<float>((p >> 8) & 255) * al;
          pb += static_cast<float>(p & 255) * al, pa += al;
        };
        add(texel(ix, iy), (1 - wx) * (1 - wy));
        add(texel(jx, iy), wx * (1 - wy));
        add(texel(ix, jy), (1 - wx) * wy);
        add(texel(jx, jy), wx * wy);
        constexpr float k = 1.0f / (255.0f * 255.0f);
        pr *= k, pg *= k, pb *= k, pa *= 1.0f / 255.0f;
      }
      float alpha = pa * ta * coverage;
      if (alpha <= 0.5f / 255) continue;
      float keep = 1 - alpha, scale = ta * coverage;
      uint32_t d = row[x];
      auto mix = [&](float premul, float t, int shift) {
        float v = premul * t * scale * 255.0f + static_cast<float>((d >> shift) & 255) * keep;
        return static_cast<uint32_t>(std::min(255.0f, v + 0.5f)) << shift;
      };
      float da = static_cast<float>(d >> 24);
      uint32_t out_a = static_cast<uint32_t>(std::min(255.0f, alpha * 255.0f + da * keep + 0.5f));
      row[x] = (out_a << 24) | mix(pr, tr, 16) | mix(pg, tg, 8) | mix(pb, tb, 0);
    }
  }
  return true;
}

size_t SoftwareRenderer::ShrunkHash::operator()(const ShrunkKey& k) const {
  size_t h = std::hash<uint64_t>()(k.texture);
  for (int v : {k.x, k.y, k.w, k.h, k.to_w, k.to_h}) h = h * 1000003u ^ static_cast<size_t>(v);
  return h;
}

const SoftwareRenderer::Shrunk& SoftwareRenderer::ShrunkCopy(const Texture& texture, const SDL_Rect& src,
                                                             int w, int h) {
  Shrunk& copy = _shrunk[{texture.Id(), src.x, src.y, src.w, src.h, w, h}];
  if (copy.frame == 0) AreaShrink(texture.Surface(), src, w, h, copy.pixels);
  copy.frame = _frame;
  return copy;
}

void SoftwareRenderer::EndFrame() {
  SDL_RenderFlush(_renderer);
  _queued = false;
  // Copies not drawn in this frame go (a picture shrinking under a tween leaves one a frame).
  std::erase_if(_shrunk, [this](const auto& entry) { return entry.second.frame != _frame; });
  ++_frame;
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
