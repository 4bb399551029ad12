#include "engine/render/image_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr float PI = 3.14159265358979323846f;

float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// The uv of a point at fractions (fx, fy) of the rect (y up), inside the uv rect.
Vec2 UvAt(const UvRect& uv, float fx, float fy) {
  return {Lerp(uv.u0, uv.u1, fx), Lerp(uv.v1, uv.v0, fy)};
}

// A sub-rectangle of a uv rect given by fractions of its extent (y up).
UvRect SubUv(const UvRect& uv, float fx0, float fy0, float fx1, float fy1) {
  return {Lerp(uv.u0, uv.u1, fx0), Lerp(uv.v1, uv.v0, fy1), Lerp(uv.u0, uv.u1, fx1), Lerp(uv.v1, uv.v0, fy0)};
}

void AddQuad(ImageMesh& out, float x0, float y0, float x1, float y1, const UvRect& uv) {
  if (x1 - x0 <= 1e-6f || y1 - y0 <= 1e-6f) return;
  out.quads.push_back({{x0, y0, x1 - x0, y1 - y0}, uv});
}

// Nine-slice bands along one axis: positions of the 4 edges in the rect and in the sprite (0..1).
struct Bands {
  float pos[4];
  float frac[4];
};

// A rect narrower than both borders squeezes them on screen but still samples the whole border of
// the sprite, so rounded corners shrink instead of being cut off.
Bands MakeBands(float start, float length, float lo, float hi, float native) {
  float nlo = native > 0 ? std::clamp(lo / native, 0.0f, 1.0f) : 0;
  float nhi = native > 0 ? std::clamp(hi / native, 0.0f, 1.0f) : 0;
  if (lo + hi > length && lo + hi > 0) {
    float k = length / (lo + hi);
    lo *= k, hi *= k;
  }
  return {{start, start + lo, start + length - hi, start + length}, {0, nlo, 1 - nhi, 1}};
}

// Point on the boundary of the square [-1,1]^2 in the direction of `angle`.
Vec2 SquarePoint(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  float m = std::max(std::fabs(c), std::fabs(s));
  return {c / m, s / m};
}

}  // namespace

UvRect ImageGeometry::SpriteUv(const Sprite* sprite) {
  if (!sprite || !sprite->texture) return {};
  float tw = static_cast<float>(sprite->texture->Width()), th = static_cast<float>(sprite->texture->Height());
  return {sprite->px / tw, sprite->py / th, (sprite->px + sprite->pw) / tw, (sprite->py + sprite->ph) / th};
}

void ImageGeometry::Simple(const Rect& rect, const Sprite* sprite, ImageMesh& out) {
  AddQuad(out, rect.x, rect.y, rect.x + rect.w, rect.y + rect.h, SpriteUv(sprite));
}

void ImageGeometry::Sliced(const Rect& rect, const Sprite* sprite, ImageMesh& out) {
  if (!sprite || sprite->border.IsZero()) return Simple(rect, sprite, out);
  const auto& b = sprite->border;
  UvRect uv = SpriteUv(sprite);
  Bands bx = MakeBands(rect.x, rect.w, b.left, b.right, sprite->size.x);
  Bands by = MakeBands(rect.y, rect.h, b.bottom, b.top, sprite->size.y);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      AddQuad(out, bx.pos[i], by.pos[j], bx.pos[i + 1], by.pos[j + 1],
              SubUv(uv, bx.frac[i], by.frac[j], bx.frac[i + 1], by.frac[j + 1]));
}

void ImageGeometry::Tiled(const Rect& rect, const Sprite* sprite, ImageMesh& out) {
  if (!sprite || sprite->size.x <= 0 || sprite->size.y <= 0) return Simple(rect, sprite, out);
  const auto& b = sprite->border;
  UvRect uv = SpriteUv(sprite);
  Bands bx = MakeBands(rect.x, rect.w, b.left, b.right, sprite->size.x);
  Bands by = MakeBands(rect.y, rect.h, b.bottom, b.top, sprite->size.y);
  // The centre tile is the sprite without its borders.
  float tile_w = sprite->size.x * (bx.frac[2] - bx.frac[1]);
  float tile_h = sprite->size.y * (by.frac[2] - by.frac[1]);
  if (tile_w <= 1e-3f || tile_h <= 1e-3f) return Sliced(rect, sprite, out);
  float span_w = bx.pos[2] - bx.pos[1], span_h = by.pos[2] - by.pos[1];
  int nx = static_cast<int>(std::ceil(span_w / tile_w - 1e-4f)),
      ny = static_cast<int>(std::ceil(span_h / tile_h - 1e-4f));
  if (static_cast<long long>(std::max(nx, 1)) * std::max(ny, 1) > MAX_TILES) return Sliced(rect, sprite, out);

  // Cells along one axis: for band 1 (the middle) repeated tiles, the last one cut short.
  auto cells = [](const Bands& bands, float tile, int n, int band, auto&& emit) {
    if (band != 1) {
      emit(bands.pos[band], bands.pos[band + 1], bands.frac[band], bands.frac[band + 1]);
      return;
    }
    for (int k = 0; k < n; ++k) {
      float p0 = bands.pos[1] + k * tile, p1 = std::min(p0 + tile, bands.pos[2]);
      float f1 = bands.frac[1] + (bands.frac[2] - bands.frac[1]) * ((p1 - p0) / tile);
      emit(p0, p1, bands.frac[1], f1);
    }
  };
  for (int j = 0; j < 3; ++j)
    cells(by, tile_h, ny, j, [&](float y0, float y1, float fy0, float fy1) {
      for (int i = 0; i < 3; ++i)
        cells(bx, tile_w, nx, i, [&](float x0, float x1, float fx0, float fx1) {
          AddQuad(out, x0, y0, x1, y1, SubUv(uv, fx0, fy0, fx1, fy1));
        });
    });
}

void ImageGeometry::Filled(const Rect& rect, const Sprite* sprite, const FillParams& fill, ImageMesh& out) {
  float amount = std::clamp(fill.amount, 0.0f, 1.0f);
  if (amount <= 0) return;
  UvRect uv = SpriteUv(sprite);
  if (fill.method == FillMethod::Horizontal) {
    float f0 = fill.origin == 1 ? 1 - amount : 0, f1 = fill.origin == 1 ? 1 : amount;
    AddQuad(out, rect.x + rect.w * f0, rect.y, rect.x + rect.w * f1, rect.y + rect.h,
            SubUv(uv, f0, 0, f1, 1));
    return;
  }
  if (fill.method == FillMethod::Vertical) {
    float f0 = fill.origin == 1 ? 1 - amount : 0, f1 = fill.origin == 1 ? 1 : amount;
    AddQuad(out, rect.x, rect.y + rect.h * f0, rect.x + rect.w, rect.y + rect.h * f1,
            SubUv(uv, 0, f0, 1, f1));
    return;
  }
  if (amount >= 1) return Simple(rect, sprite, out);
  // Radial: a fan from the centre over the rect seen as the square [-1,1]^2, so a quarter of
  // the amount always covers a quarter of the rect whatever its aspect.
  static constexpr float START[4] = {-PI / 2, 0, PI / 2, PI};  // bottom, right, top, left
  float start = START[std::clamp(fill.origin, 0, 3)];
  float dir = fill.clockwise ? -1.0f : 1.0f;
  float sweep = amount * 2 * PI;
  // The start, the corners passed (at most four in a turn) and the end: no heap for a fan drawn
  // every frame.
  std::array<float, 24> angles{};
  size_t count = 0;
  angles[count++] = start;
  // The corners sit at odd multiples of 45 degrees; the fan must bend there.
  for (int k = -8; k <= 8; ++k) {
    float corner = PI / 4 + k * PI / 2;
    float along = (corner - start) * dir;
    if (along > 1e-5f && along < sweep - 1e-5f) angles[count++] = corner;
  }
  std::sort(angles.begin() + 1, angles.begin() + count,
            [&](float a, float b) { return (a - start) * dir < (b - start) * dir; });
  angles[count++] = start + dir * sweep;
  auto vertex = [&](Vec2 n) {
    float fx = (n.x + 1) / 2, fy = (n.y + 1) / 2;
    return DrawVertex{{rect.x + rect.w * fx, rect.y + rect.h * fy}, UvAt(uv, fx, fy)};
  };
  DrawVertex centre = vertex({0, 0});
  for (size_t i = 0; i + 1 < count; ++i) {
    out.triangles.push_back(centre);
    out.triangles.push_back(vertex(SquarePoint(angles[i])));
    out.triangles.push_back(vertex(SquarePoint(angles[i + 1])));
  }
}

}  // namespace engine
