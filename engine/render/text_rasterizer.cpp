#include "engine/render/text_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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

// Straight-alpha ARGB canvas (the texture's own layout, so the result is copied row by row),
// with the bounds of the pixels painted so far: passes and the crop only visit those.
struct Canvas {
  int w = 0, h = 0;
  uint32_t* px = nullptr;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inked pixels, inclusive; x1 < x0 when none
  // Scratch memory is kept between bakes (one per canvas role) and kept all zero: a canvas
  // clears what it painted when it goes, so the next bake neither allocates nor clears it all.
  Canvas(std::vector<uint32_t>& scratch, int w_, int h_) : w(w_), h(h_) {
    size_t need = static_cast<size_t>(w_) * h_;
    if (scratch.size() < need) scratch.resize(need, 0);
    px = scratch.data();
    x0 = w_, y0 = h_;
  }
  ~Canvas() {
    for (int y = y0; y <= y1 && x0 <= x1; ++y) std::fill(Row(y) + x0, Row(y) + x1 + 1, 0u);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  uint32_t* Row(int y) const { return px + static_cast<size_t>(y) * w; }
  void Mark(int y, int first, int last) {
    x0 = std::min(x0, first), x1 = std::max(x1, last);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  bool Empty() const { return x1 < x0; }
};

inline void Over(uint32_t& pixel, int r, int g, int b, int a) {
  int da = static_cast<int>(pixel >> 24);
  if (da == 0 || a >= 255) {
    pixel = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
            (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
    return;
  }
  int dr = static_cast<int>((pixel >> 16) & 255), dg = static_cast<int>((pixel >> 8) & 255),
      db = static_cast<int>(pixel & 255);
  int inv = 255 - a;
  int oa = a * 255 + da * inv;  // scaled by 255
  auto mix = [&](int s, int d) { return static_cast<uint32_t>((s * a * 255 + d * da * inv) / oa); };
  pixel = (static_cast<uint32_t>(oa / 255) << 24) | (mix(r, dr) << 16) | (mix(g, dg) << 8) | mix(b, db);
}

// Paints glyph coverage (the alpha of a white TTF render) in a colour that may vary by row.
template <class RowColor>
void PaintCoverage(Canvas& c, SDL_Surface* glyphs, int x0, int y0, RowColor row_color) {
  SDL_LockSurface(glyphs);
  int from = std::max(0, -x0), to = std::min(glyphs->w, c.w - x0);
  // Onto a clear canvas an opaque colour is just the coverage as alpha (what Over gives there).
  const bool fresh = c.Empty();
  for (int y = 0; y < glyphs->h; ++y) {
    int cy = y0 + y;
    if (cy < 0 || cy >= c.h) continue;
    Rgba8 col = row_color(cy);
    const auto* src =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(glyphs->pixels) + y * glyphs->pitch);
    uint32_t* dst = c.Row(cy) + x0;
    if (fresh && col.a == 255) {
      int first = from, last = to - 1;
      while (first < to && (src[first] >> 24) == 0) ++first;
      if (first == to) continue;
      while ((src[last] >> 24) == 0) --last;
      const uint32_t rgb = (uint32_t{col.r} << 16) | (uint32_t{col.g} << 8) | col.b;
      for (int x = first; x <= last; ++x) {
        uint32_t cov = src[x] >> 24;
        dst[x] = cov ? (cov << 24) | rgb : 0;
      }
      c.Mark(cy, x0 + first, x0 + last);
      continue;
    }
    int first = -1, last = -1;
    for (int x = from; x < to; ++x) {
      // Most of a glyph run is empty: step over pairs of clear pixels at once.
      if (x + 1 < to && ((src[x] | src[x + 1]) >> 24) == 0) {
        ++x;
        continue;
      }
      int cov = static_cast<int>(src[x] >> 24);
      if (!cov) continue;
      int a = cov * col.a / 255;
      if (a <= 0) continue;
      Over(dst[x], col.r, col.g, col.b, a);
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) c.Mark(cy, x0 + first, x0 + last);
  }
  SDL_UnlockSurface(glyphs);
}

// Paints the alpha shape of `src` in one colour at an offset.
void PaintShape(Canvas& dst, const Canvas& src, int dx, int dy, Rgba8 col) {
  if (src.Empty()) return;
  int from = std::max(src.x0, -dx), to = std::min(src.x1, dst.w - 1 - dx);
  for (int y = src.y0; y <= src.y1; ++y) {
    int ty = y + dy;
    if (ty < 0 || ty >= dst.h) continue;
    const uint32_t* s = src.Row(y);
    uint32_t* d = dst.Row(ty) + dx;
    int first = -1, last = -1;
    for (int x = from; x <= to; ++x) {
      int a = static_cast<int>(s[x] >> 24) * col.a / 255;
      if (a <= 0) continue;
      Over(d[x], col.r, col.g, col.b, a);
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) dst.Mark(ty, first + dx, last + dx);
  }
}

void PaintCanvas(Canvas& dst, const Canvas& src) {
  if (src.Empty()) return;
  for (int y = src.y0; y <= src.y1; ++y) {
    const uint32_t* s = src.Row(y);
    uint32_t* d = dst.Row(y);
    for (int x = src.x0; x <= src.x1; ++x) {
      uint32_t p = s[x];
      if (p >> 24)
        Over(d[x], static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
             static_cast<int>(p & 255), static_cast<int>(p >> 24));
    }
  }
  dst.Mark(src.y0, src.x0, src.x1);
  dst.Mark(src.y1, src.x0, src.x1);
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
  static thread_local std::vector<uint32_t> body_memory, final_memory;
  Canvas body(body_memory, w, h);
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
        // The face pass draws with the font the layout measured with: its render is reused.
        bool reuse = !outline_pass && piece.rendered >= 0 &&
                     static_cast<size_t>(piece.rendered) < layout.renders.surfaces.size();
        SDL_Surface* s =
            reuse ? layout.renders.surfaces[static_cast<size_t>(piece.rendered)].get()
                  : TTF_RenderUTF8_Blended(font, piece.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) continue;
        glyphs += CountGlyphs(piece.text);
        int x0 = pad + static_cast<int>(std::lround(shift + piece.x)) - (outline_pass ? mat_w : 0);
        // An outlined face reports an ascent grown by twice the outline, and its baseline sits
        // one outline width above that: ascent - outline.
        int y0 = pad + static_cast<int>(std::lround(line.baseline)) - TTF_FontAscent(font) +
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
        if (!reuse) SDL_FreeSurface(s);
      }
    }
  }
  g_glyph_renders += static_cast<uint64_t>(glyphs);
  out.glyphs = glyphs;

  // Effects need a second canvas under the body; plain labels are the body itself.
  bool effects = paint.shadow || paint.outline;
  std::optional<Canvas> layered;
  if (effects) {
    layered.emplace(final_memory, w, h);
    if (paint.shadow) {
      PaintShape(*layered, body, static_cast<int>(std::lround(paint.shadow->dx)),
                 static_cast<int>(std::lround(paint.shadow->dy)), paint.shadow->color);
    }
    if (paint.outline) {
      int dx = static_cast<int>(std::lround(paint.outline->dx)),
          dy = static_cast<int>(std::lround(paint.outline->dy));
      for (int sx : {-1, 1})
        for (int sy : {-1, 1}) PaintShape(*layered, body, sx * dx, sy * dy, paint.outline->color);
    }
    PaintCanvas(*layered, body);
  }
  const Canvas& final_canvas = effects ? *layered : body;

  // Crop to the inked pixels: the margin was only room for effects, and every transparent pixel
  // kept would be read again on every frame the label is drawn.
  if (final_canvas.Empty()) return out;
  int x0 = final_canvas.x0, y0 = final_canvas.y0, x1 = final_canvas.x1, y1 = final_canvas.y1;
  auto texture = Texture::Create(x1 - x0 + 1, y1 - y0 + 1);
  if (!texture) return out;
  SDL_Surface* dst = texture->Surface();
  SDL_LockSurface(dst);
  for (int y = y0; y <= y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (y - y0) * dst->pitch);
    std::copy(final_canvas.Row(y) + x0, final_canvas.Row(y) + x1 + 1, row);
  }
  SDL_UnlockSurface(dst);
  out.texture = std::move(texture);
  out.left = static_cast<float>(x0 - pad);
  out.top = static_cast<float>(y0 - pad);
  return out;
}

}  // namespace engine
