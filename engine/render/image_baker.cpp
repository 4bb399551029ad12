/*
 * Renders image meshes into textures on the CPU and caches them by what they were made from. Shape
 * resamples the sprite for each quad of the mesh, and Outline stamps that finished shape four
 * times into a larger texture. Each has a static cache of weak pointers, so a bake is reused only
 * while some caller holds it. The caches and the counter have no lock, so calls must not overlap
 * between threads. Pixels are 32-bit, with alpha in the top byte and colours not premultiplied.
 */
#include "engine/render/image_baker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace engine {

namespace {

uint64_t g_bakes = 0;

// The sprite's address, texture and rect; the draw type; the pixel size.
using ShapeKey = std::tuple<const Sprite*, uint64_t, int, int, int, int, int>;
using OutlineKey = std::tuple<uint64_t, int, int>;

// Null means either an unknown key or a bake already freed; the caller then bakes again and Store
// overwrites the dead entry.
template <class K>
std::shared_ptr<Texture> Lookup(std::map<K, std::weak_ptr<Texture>>& cache, const K& key) {
  auto it = cache.find(key);
  if (it == cache.end()) return nullptr;
  return it->second.lock();
}

template <class K>
void Store(std::map<K, std::weak_ptr<Texture>>& cache, const K& key, const std::shared_ptr<Texture>& t) {
  // Expired entries are dropped whenever the cache doubles, so it stays near the live set.
  static size_t limit = 64;
  if (cache.size() >= limit) {
    std::erase_if(cache, [](const auto& e) { return e.second.expired(); });
    limit = std::max<size_t>(64, cache.size() * 2);
  }
  cache[key] = t;
}

uint32_t* Row(SDL_Surface* s, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}

// Bilinear sample on premultiplied values inside the source box [sx0, sx1) x [sy0, sy1), so
// neither neighbouring slices nor transparent black bleed into the result.
uint32_t Sample(SDL_Surface* src, float x, float y, int sx0, int sy0, int sx1, int sy1) {
  // Texel centres lie at half positions, so 3.5 becomes 3.0 and reads texel 3 alone. The clamp
  // also rules out negatives, so the casts below round down.
  x = std::clamp(x - 0.5f, static_cast<float>(sx0), static_cast<float>(sx1 - 1));
  y = std::clamp(y - 0.5f, static_cast<float>(sy0), static_cast<float>(sy1 - 1));
  int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  int x1 = std::min(x0 + 1, sx1 - 1), y1 = std::min(y0 + 1, sy1 - 1);
  float fx = x - x0, fy = y - y0;
  uint32_t p[4] = {Row(src, y0)[x0], Row(src, y0)[x1], Row(src, y1)[x0], Row(src, y1)[x1]};
  float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  float a = 0, r = 0, g = 0, b = 0;
  for (int i = 0; i < 4; ++i) {
    float pa = static_cast<float>(p[i] >> 24) * w[i];
    a += pa;
    r += static_cast<float>((p[i] >> 16) & 255) * pa;
    g += static_cast<float>((p[i] >> 8) & 255) * pa;
    b += static_cast<float>(p[i] & 255) * pa;
  }
  // The division by a below undoes the alpha weighting and needs a above zero. Opaque red halfway
  // to a transparent texel gives alpha 128 and still red 255.
  if (a <= 0.001f) return 0;
  auto ch = [a](float v) { return static_cast<uint32_t>(std::clamp(v / a + 0.5f, 0.0f, 255.0f)); };
  return (static_cast<uint32_t>(std::clamp(a + 0.5f, 0.0f, 255.0f)) << 24) | (ch(r) << 16) | (ch(g) << 8) |
         ch(b);
}

inline void Over(uint32_t& d, uint32_t s) {
  uint32_t sa = s >> 24;
  if (sa == 0) return;
  uint32_t da = d >> 24;
  if (sa == 255 || da == 0) {
    d = s;
    return;
  }
  uint32_t inv = 255 - sa;
  // The resulting alpha times 255: 128 over 128 gives 32640 + 16256 = 48896, so alpha 191. It
  // cannot be zero, as sa is above zero here.
  uint32_t oa = sa * 255 + da * inv;
  auto mix = [&](int shift) {
    uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
    return ((sc * sa * 255 + dc * da * inv) / oa) << shift;
  };
  d = ((oa / 255) << 24) | mix(16) | mix(8) | mix(0);
}

}  // namespace

uint64_t ImageBaker::BakeCount() {
  return g_bakes;
}

std::shared_ptr<Texture> ImageBaker::Shape(const Sprite& sprite, ImageType type, const Rect& rect,
                                           const ImageMesh& mesh, int pw, int ph) {
  if (!sprite.texture || pw <= 0 || ph <= 0 || static_cast<long long>(pw) * ph > MAX_PIXELS) return nullptr;
  static std::map<ShapeKey, std::weak_ptr<Texture>> cache;
  ShapeKey key{&sprite, sprite.texture->Id(), sprite.px, sprite.py, static_cast<int>(type), pw, ph};
  if (auto hit = Lookup(cache, key)) return hit;

  auto out = Texture::Create(pw, ph);
  if (!out) return nullptr;
  SDL_Surface* src = sprite.texture->Surface();
  SDL_Surface* dst = out->Surface();
  float tw = static_cast<float>(src->w), th = static_cast<float>(src->h);
  float kx = pw / rect.w, ky = ph / rect.h;
  for (const auto& q : mesh.quads) {
    // Destination pixels, y down from the rect's top.
    float x0 = (q.rect.x - rect.x) * kx, x1 = (q.rect.x + q.rect.w - rect.x) * kx;
    // Mesh y goes up but rows go down: at scale 1 in a rect 100 high, a quad 5 high at the bottom
    // covers rows 95 to 99.
    float y0 = (rect.y + rect.h - q.rect.y - q.rect.h) * ky, y1 = (rect.y + rect.h - q.rect.y) * ky;
    // Rounding edges rather than widths lets neighbours meet: an edge at 10.4 ends one quad at 10
    // and starts the next there.
    int ix0 = std::clamp(static_cast<int>(std::lround(x0)), 0, pw),
        ix1 = std::clamp(static_cast<int>(std::lround(x1)), 0, pw);
    int iy0 = std::clamp(static_cast<int>(std::lround(y0)), 0, ph),
        iy1 = std::clamp(static_cast<int>(std::lround(y1)), 0, ph);
    float su0 = q.uv.u0 * tw, su1 = q.uv.u1 * tw, sv0 = q.uv.v0 * th, sv1 = q.uv.v1 * th;
    // The 0.01 absorbs float error: an edge at 9.9999 starts at texel 10, not at 9 in the
    // neighbouring slice. The box keeps at least one texel.
    int sx0 = std::clamp(static_cast<int>(std::floor(su0 + 0.01f)), 0, src->w - 1);
    int sx1 = std::clamp(static_cast<int>(std::ceil(su1 - 0.01f)), sx0 + 1, src->w);
    int sy0 = std::clamp(static_cast<int>(std::floor(sv0 + 0.01f)), 0, src->h - 1);
    int sy1 = std::clamp(static_cast<int>(std::ceil(sv1 - 0.01f)), sy0 + 1, src->h);
    for (int y = iy0; y < iy1; ++y) {
      // Measured from the unrounded edge, so rounding does not shift the picture. The fraction can
      // fall slightly outside 0..1, which Sample's clamp catches.
      float fy = (y + 0.5f - y0) / std::max(1e-6f, y1 - y0);
      float sy = sv0 + fy * (sv1 - sv0);
      uint32_t* row = Row(dst, y);
      for (int x = ix0; x < ix1; ++x) {
        float fx = (x + 0.5f - x0) / std::max(1e-6f, x1 - x0);
        row[x] = Sample(src, su0 + fx * (su1 - su0), sy, sx0, sy0, sx1, sy1);
      }
    }
  }
  ++g_bakes;
  Store(cache, key, out);
  return out;
}

std::shared_ptr<Texture> ImageBaker::Outline(const std::shared_ptr<Texture>& shape, int dx, int dy) {
  if (!shape) return nullptr;
  // The four copies are symmetric, so (1, -1) and (1, 1) share one bake.
  dx = std::abs(dx), dy = std::abs(dy);
  static std::map<OutlineKey, std::weak_ptr<Texture>> cache;
  OutlineKey key{shape->Id(), dx, dy};
  if (auto hit = Lookup(cache, key)) return hit;
  int w = shape->Width() + 2 * dx, h = shape->Height() + 2 * dy;
  if (static_cast<long long>(w) * h > MAX_PIXELS) return nullptr;
  auto out = Texture::Create(w, h);
  if (!out) return nullptr;
  SDL_Surface* src = shape->Surface();
  SDL_Surface* dst = out->Surface();
  // Seen from a centred shape, the offsets 0 and 2 * dx are -dx and +dx.
  for (int oy : {0, 2 * dy})
    for (int ox : {0, 2 * dx})
      for (int y = 0; y < src->h; ++y) {
        const uint32_t* s = Row(src, y);
        uint32_t* d = Row(dst, y + oy) + ox;
        // Blended rather than copied, or transparent parts of a later copy would erase an earlier
        // one.
        for (int x = 0; x < src->w; ++x) Over(d[x], s[x]);
      }
  ++g_bakes;
  Store(cache, key, out);
  return out;
}

}  // namespace engine
