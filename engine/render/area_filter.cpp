/*
 * Shrinks in two passes, which works because a pixel's area weight is the product of its
 * horizontal and vertical weights. Spans works out the weights for one axis; AreaShrink applies
 * them across each source row into a float buffer, then down its columns. Colours stay multiplied
 * by alpha between the passes and are divided by it only at the end.
 */
#include "engine/render/area_filter.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The texels one destination pixel covers along an axis, with their weights (summing to 1).
struct Span {
  int first = 0;
  int count = 0;
  size_t weights = 0;  // offset into the axis' weight list
};

// Shrinking 3 texels to 2 pixels gives a step of 1.5: pixel 0 takes texels 0 and 1 with weights
// 0.67 and 0.33, pixel 1 takes texels 1 and 2 with 0.33 and 0.67.
void Spans(int src_len, int dst_len, std::vector<Span>& spans, std::vector<float>& weights) {
  spans.resize(static_cast<size_t>(dst_len));
  weights.clear();
  const double step = static_cast<double>(src_len) / dst_len;
  for (int i = 0; i < dst_len; ++i) {
    double lo = i * step, hi = std::min<double>(src_len, (i + 1) * step);
    // ceil(hi) - 1 leaves out the next texel when the pixel ends exactly on a texel edge.
    int first = static_cast<int>(lo), last = std::min(src_len - 1, static_cast<int>(std::ceil(hi)) - 1);
    spans[i] = {first, last - first + 1, weights.size()};
    for (int j = first; j <= last; ++j)
      weights.push_back(static_cast<float>((std::min<double>(hi, j + 1) - std::max<double>(lo, j)) / step));
  }
}

}  // namespace

void AreaShrink(const SDL_Surface* surface, const SDL_Rect& src, int w, int h, std::vector<uint32_t>& out) {
  std::vector<Span> xs, ys;
  std::vector<float> wx, wy;
  Spans(src.w, w, xs, wx);
  Spans(src.h, h, ys, wy);
  // Across first: every source row to w premultiplied pixels (b, g, r, a as floats).
  std::vector<float> across(static_cast<size_t>(src.h) * w * 4);
  for (int y = 0; y < src.h; ++y) {
    // The pitch is in bytes, so the row is found on a byte pointer before the cast to pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                        (src.y + y) * surface->pitch) +
                      src.x;
    float* o = &across[static_cast<size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x, o += 4) {
      float b = 0, g = 0, r = 0, a = 0;
      for (int k = 0; k < xs[x].count; ++k) {
        uint32_t p = row[xs[x].first + k];
        float pa = static_cast<float>(p >> 24) * wx[xs[x].weights + k];
        b += static_cast<float>(p & 255) * pa, g += static_cast<float>((p >> 8) & 255) * pa;
        r += static_cast<float>((p >> 16) & 255) * pa, a += pa;
      }
      o[0] = b, o[1] = g, o[2] = r, o[3] = a;
    }
  }
  // Then down, back to straight alpha.
  out.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float b = 0, g = 0, r = 0, a = 0;
      for (int k = 0; k < ys[y].count; ++k) {
        const float* p = &across[(static_cast<size_t>(ys[y].first + k) * w + x) * 4];
        float wk = wy[ys[y].weights + k];
        b += p[0] * wk, g += p[1] * wk, r += p[2] * wk, a += p[3] * wk;
      }
      uint32_t pixel = 0;
      // Below 0.5 alpha would round to 0; leaving the pixel at 0 also avoids dividing by zero.
      if (a >= 0.5f) {
        auto channel = [a](float premul) {
          // An opaque white texel averaged with a transparent one has a = 127.5 and premul =
          // 32512.5, which gives 255 again: still white, at alpha 128.
          return static_cast<uint32_t>(std::min(255.0f, premul / a + 0.5f));
        };
        pixel = (static_cast<uint32_t>(std::min(255.0f, a + 0.5f)) << 24) | (channel(r) << 16) |
                (channel(g) << 8) | channel(b);
      }
      out[static_cast<size_t>(y) * w + x] = pixel;
    }
  }
}

}  // namespace engine
