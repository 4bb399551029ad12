#include "engine/render/text_rasterizer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font_cache.h"

namespace engine {

namespace {

uint64_t g_glyph_renders = 0;

int CountGlyphs(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80 && c != ' ' && c != '\t') ++n;
  return n;
}

// Straight-alpha RGBA canvas; channels kept apart for simple blending.
struct Canvas {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // r g b a
  Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 4, 0) {}
};

inline void Over(uint8_t* d, int r, int g, int b, int a) {
  if (a <= 0) return;
  int da = d[3];
  if (da == 0 || a >= 255) {
    d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(b);
    d[3] = static_cast<uint8_t>(a);
    return;
  }
  int inv = 255 - a;
  int oa = a * 255 + da * inv;  // scaled by 255
  d[0] = static_cast<uint8_t>((r * a * 255 + d[0] * da * inv) / oa);
  d[1] = static_cast<uint8_t>((g * a * 255 + d[1] * da * inv) / oa);
  d[2] = static_cast<uint8_t>((b * a * 255 + d[2] * da * inv) / oa);
  d[3] = static_cast<uint8_t>(oa / 255);
}

// Paints glyph coverage (the alpha of a white TTF render) in a colour that may vary by row.
template <class RowColor>
void PaintCoverage(Canvas& c, SDL_Surface* glyphs, int x0, int y0, RowColor row_color) {
  SDL_LockSurface(glyphs);
  for (int y = 0; y < glyphs->h; ++y) {
    int cy = y0 + y;
    if (cy < 0 || cy >= c.h) continue;
    Rgba8 col = row_color(cy);
    const auto* src =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(glyphs->pixels) + y * glyphs->pitch);
    uint8_t* dst_row = c.px.data() + static_cast<size_t>(cy) * c.w * 4;
    for (int x = 0; x < glyphs->w; ++x) {
      int cx = x0 + x;
      if (cx < 0 || cx >= c.w) continue;
      int cov = static_cast<int>(src[x] >> 24);
      if (!cov) continue;
      Over(dst_row + cx * 4, col.r, col.g, col.b, cov * col.a / 255);
    }
  }
  SDL_UnlockSurface(glyphs);
}

// Paints the alpha shape of `src` in one colour at an offset.
void PaintShape(Canvas& dst, const Canvas& src, int dx, int dy, Rgba8 col) {
  for (int y = 0; y < src.h; ++y) {
    int ty = y + dy;
    if (ty < 0 || ty >= dst.h) continue;
    const uint8_t* s = src.px.data() + static_cast<size_t>(y) * src.w * 4;
    uint8_t* d = dst.px.data() + static_cast<size_t>(ty) * dst.w * 4;
    for (int x = 0; x < src.w; ++x) {
      int tx = x + dx;
      if (tx < 0 || tx >= dst.w) continue;
      int a = s[x * 4 + 3];
      if (a) Over(d + tx * 4, col.r, col.g, col.b, a * col.a / 255);
    }
  }
}

void PaintCanvas(Canvas& dst, const Canvas& src) {
  for (size_t i = 0; i < src.px.size(); i += 4)
    if (src.px[i + 3]) Over(dst.px.data() + i, src.px[i], src.px[i + 1], src.px[i + 2], src.px[i + 3]);
}

Rgba8 Mul(Rgba8 a, Rgba8 b) {
  return {static_cast<uint8_t>(a.r * b.r / 255), static_cast<uint8_t>(a.g * b.g / 255),
          static_cast<uint8_t>(a.b * b.b / 255), static_cast<uint8_t>(a.a * b.a / 255)};
}

Rgba8 Mix(Rgba8 a, Rgba8 b, float t) {
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace

uint64_t TextRasterizer::GlyphRenders() {
  return g_glyph_renders;
}

TextBitmap TextRasterizer::Bake(const std::vector<RichSpan>& spans, const TextLayoutResult& layout,
                                const TextPaint& paint) {
  TextBitmap out;
  if (layout.lines.empty() || layout.width <= 0) return out;
  int mat_w = paint.material ? static_cast<int>(std::ceil(paint.material->outline_width)) : 0;
  if (paint.material && paint.material->outline.a == 0) mat_w = 0;
  auto extent = [](const std::optional<TextEffect>& e) {
    return e ? static_cast<int>(std::ceil(std::max(std::fabs(e->dx), std::fabs(e->dy)))) : 0;
  };
  // Room for outlines, shadows and the lean of italic glyphs.
  int pad = mat_w + extent(paint.shadow) + extent(paint.outline) + static_cast<int>(layout.size * 0.25f) + 1;
  int w = static_cast<int>(std::ceil(layout.width)) + 2 * pad;
  int h = static_cast<int>(std::ceil(layout.height)) + 2 * pad;
  Canvas body(w, h);
  int glyphs = 0;
  int column = std::clamp(paint.alignment, 0, 8) % 3;
  Rgba8 face_tint = paint.material ? paint.material->face : Rgba8{};

  // Material outlines go first into the body so every face sits above every outline.
  for (int pass = mat_w > 0 ? 0 : 1; pass < 2; ++pass) {
    bool outline_pass = pass == 0;
    for (const auto& line : layout.lines) {
      float shift = column == 0   ? 0
                    : column == 1 ? (layout.width - line.width) / 2
                                  : layout.width - line.width;
      float top = line.baseline - line.ascent;
      float bottom = line.baseline + line.descent;
      for (const auto& piece : line.pieces) {
        if (CountGlyphs(piece.text) == 0) continue;
        const RichSpan& span = spans[piece.span];
        const std::string& file =
            span.fallback_font && !paint.fallback_file.empty() ? paint.fallback_file : paint.font_file;
        TTF_Font* font = FontCache::Instance().Get(
            {file, piece.pixel_size, piece.bold, piece.italic, outline_pass ? mat_w : 0});
        if (!font) continue;
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, piece.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) continue;
        glyphs += CountGlyphs(piece.text);
        int x0 = pad + static_cast<int>(std::lround(shift + piece.x)) - (outline_pass ? mat_w : 0);
        int y0 = pad + static_cast<int>(std::lround(line.baseline)) - TTF_FontAscent(font) -
                 (outline_pass ? mat_w : 0);
        if (outline_pass) {
          Rgba8 oc = paint.material->outline;
          PaintCoverage(body, s, x0, y0, [oc](int) { return oc; });
        } else {
          Rgba8 base = Mul(span.color.value_or(paint.color), face_tint);
          std::optional<GradientColors> grad;
          if (!span.gradient.empty() && paint.gradients) grad = paint.gradients(span.gradient);
          if (grad) {
            float y_top = pad + top, span_h = std::max(1.0f, bottom - top);
            PaintCoverage(body, s, x0, y0, [&](int cy) {
              float t = std::clamp((cy + 0.5f - y_top) / span_h, 0.0f, 1.0f);
              return Mul(base, Mix(grad->top, grad->bottom, t));
            });
          } else {
            PaintCoverage(body, s, x0, y0, [base](int) { return base; });
          }
        }
        SDL_FreeSurface(s);
      }
    }
  }
  g_glyph_renders += static_cast<uint64_t>(glyphs);
  out.glyphs = glyphs;

  Canvas final_canvas(w, h);
  if (paint.shadow) {
    PaintShape(final_canvas, body, static_cast<int>(std::lround(paint.shadow->dx)),
               static_cast<int>(std::lround(paint.shadow->dy)), paint.shadow->color);
  }
  if (paint.outline) {
    int dx = static_cast<int>(std::lround(paint.outline->dx)),
        dy = static_cast<int>(std::lround(paint.outline->dy));
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) PaintShape(final_canvas, body, sx * dx, sy * dy, paint.outline->color);
  }
  PaintCanvas(final_canvas, body);

  // Crop to the inked pixels: the margin was only room for effects, and every transparent pixel
  // kept would be read again on every frame the label is drawn.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = final_canvas.px.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x)
      if (s[x * 4 + 3]) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  }
  if (x1 < 0) return out;
  auto texture = Texture::Create(x1 - x0 + 1, y1 - y0 + 1);
  if (!texture) return out;
  SDL_Surface* dst = texture->Surface();
  SDL_LockSurface(dst);
  for (int y = y0; y <= y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (y - y0) * dst->pitch);
    const uint8_t* s = final_canvas.px.data() + static_cast<size_t>(y) * w * 4;
    for (int x = x0; x <= x1; ++x) {
      const uint8_t* p = s + x * 4;
      row[x - x0] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  }
  SDL_UnlockSurface(dst);
  out.texture = std::move(texture);
  out.left = static_cast<float>(x0 - pad);
  out.top = static_cast<float>(y0 - pad);
  return out;
}

}  // namespace engine
