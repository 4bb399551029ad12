/*
 * Turns a label's text and style into one cached texture and draws it as a tinted quad. The
 * setters store a value and mark the label dirty only when it matters to the bitmap, so several
 * changes in a row cost one bake. Draw calls Refresh, which runs Bake if the style, box size or
 * scale has changed. Bake parses, lays out and rasterizes in bitmap pixels, then converts the
 * results back to design units.
 */
#include "engine/render/text.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/resources.h"
#include "engine/render/text_rasterizer.h"

namespace engine {

namespace {

// Clamps each channel, then rounds to nearest, so 0.5 becomes 128. Alpha comes from the argument
// and `c.a` is ignored, which lets Bake paint the face opaque.
Rgba8 ToRgba8(const Color& c, float alpha) {
  auto ch = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(alpha)};
}

}  // namespace

void Text::SetText(std::string text) {
  if (text == _text) return;
  _text = std::move(text);
  Dirty();
}

void Text::SetFont(std::string fontPath) {
  if (fontPath == _font) return;
  _font = std::move(fontPath);
  Dirty();
}

// Zero and negative sizes are ignored. Both fields are compared because SetBestFitRange can move
// the maximum alone: with size 14 and maximum 30, SetFontSize(14) still has to bring the maximum
// down to 14.
void Text::SetFontSize(int size) {
  if (size <= 0) return;
  if (size == _fontSize && size == _bestFitMax) return;
  _fontSize = size;
  _bestFitMax = size;
  Dirty();
}

void Text::SetAlignment(int anchor) {
  anchor = std::clamp(anchor, 0, 8);
  if (anchor == _alignment) return;
  _alignment = anchor;
  Dirty();
}

void Text::SetLineSpacing(float spacing) {
  if (spacing == _lineSpacing) return;
  _lineSpacing = spacing;
  Dirty();
}

void Text::SetBestFit(BestFit fit) {
  if (fit == _bestFit) return;
  _bestFit = fit;
  Dirty();
}

// Bad bounds are raised, not rejected: (0, -5) becomes 1 to 1 and (20, 10) becomes 20 to 20.
void Text::SetBestFitRange(int minSize, int maxSize) {
  minSize = std::max(1, minSize);
  maxSize = std::max(minSize, maxSize);
  if (minSize == _bestFitMin && maxSize == _bestFitMax) return;
  _bestFitMin = minSize, _bestFitMax = maxSize;
  Dirty();
}

void Text::SetWrap(WrapMode wrap) {
  if (wrap == _wrap) return;
  _wrap = wrap;
  Dirty();
}

void Text::SetRichText(RichTextMode mode) {
  if (mode == _rich) return;
  _rich = mode;
  Dirty();
}

void Text::SetOutline(const GraphicEffect& effect) {
  if (_outline == effect) return;
  _outline = effect;
  Dirty();
}

void Text::ClearOutline() {
  if (!_outline) return;
  _outline.reset();
  Dirty();
}

void Text::SetShadow(const GraphicEffect& effect) {
  if (_shadow == effect) return;
  _shadow = effect;
  Dirty();
}

void Text::ClearShadow() {
  if (!_shadow) return;
  _shadow.reset();
  Dirty();
}

void Text::SetMaterial(std::string name) {
  if (name == _material) return;
  _material = std::move(name);
  Dirty();
}

void Text::SetColor(const Color& color) {
  // Opacity is applied when drawing; only a change of hue needs a new bake.
  if (color.r != _color.r || color.g != _color.g || color.b != _color.b) Dirty();
  _color = color;
}

Rect Text::BakedRect() const {
  Rect box = GetNode().LocalRect();
  return {box.x + _bakedRect.x, box.y + _bakedRect.y, _bakedRect.w, _bakedRect.h};
}

uint64_t Text::GlyphRenders() {
  return TextRasterizer::GlyphRenders();
}

void Text::Refresh(float textScale) {
  Vec2 box = GetNode().LocalRect().Size();
  if (!_dirty && box == _bakedBox && textScale == _bakedScale) return;
  Bake(box, textScale);
}

void Text::Bake(Vec2 box, float k) {
  // Best fit starts its search at the size of the last bake (a changed counter keeps its size).
  int hint = _bakedScale == k && _renderedSize > 0 ? static_cast<int>(std::lround(_renderedSize * k)) : 0;
  // The hint reads the last scale and size, so these resets must come after it. Clearing before
  // the early returns means an empty text or unknown font draws nothing and is not retried every
  // frame.
  _dirty = false;
  _bakedBox = box;
  _bakedScale = k;
  _baked.reset();
  _renderedSize = 0;
  _renderedBlock = {};
  if (_text.empty()) return;
  auto& res = Resources::Instance();
  static const std::string fallback = FALLBACK_FONT_FILE;
  const std::string* file = &fallback;
  if (!_font.empty()) {
    file = res.FindFontFile(_font);
    if (!file) return;  // logged by Resources; an unknown font draws nothing
  }
  std::optional<FontMaterial> material;
  if (!_material.empty()) material = res.GetMaterial(_material);

  auto spans = TextLayout::WithFallback(RichText::Parse(_text, _rich), *file, fallback);
  // Kept between bakes so the font names are not copied into fresh strings each time.
  static thread_local LayoutRequest req;
  // The request is reused by every label on the thread, so each bake assigns every field; one left
  // out would carry over from another label.
  req.font_file = *file;
  req.fallback_file = fallback;
  float size = _bestFit == BestFit::On ? static_cast<float>(_bestFitMax) : static_cast<float>(_fontSize);
  req.size = size * k;
  req.min_size = static_cast<float>(_bestFitMin) * k;
  req.scale = k;
  req.size_hint = hint;
  req.box_w = box.x * k;
  req.box_h = box.y * k;
  req.line_spacing = _lineSpacing;
  req.wrap = _wrap;
  req.best_fit = _bestFit;
  auto layout = TextLayout::Layout(spans, req);

  static thread_local TextPaint paint;
  paint.font_file = *file;
  paint.fallback_file = fallback;
  paint.color = ToRgba8(_color, 1);
  paint.alignment = _alignment;
  // Effect distances are design units, y up; the bitmap is pixels, y down.
  auto effect = [k](const GraphicEffect& e) {
    // A distance of (1, -1) at k = 2 becomes dx 2, dy 2: right and down in the bitmap.
    return TextEffect{ToRgba8(e.color, e.color.a), e.distance.x * k, -e.distance.y * k};
  };
  paint.shadow.reset();
  paint.outline.reset();
  paint.material.reset();
  if (_shadow) paint.shadow = effect(*_shadow);
  if (_outline) paint.outline = effect(*_outline);
  if (material)
    paint.material = TextMaterialStyle{material->face, material->outline, material->outline_width * k};
  if (!paint.gradients) {
    paint.gradients = [](const std::string& name) -> std::optional<GradientColors> {
      auto g = Resources::Instance().GetGradient(name);
      if (!g) return std::nullopt;
      return GradientColors{g->top, g->bottom};
    };
  }
  // Laid-out pieces refer to runs by index, so this must be the same `spans` that was passed to
  // Layout.
  auto bitmap = TextRasterizer::Bake(spans, layout, paint);
  ++_bakeCount;
  _renderedSize = layout.size / k;
  _renderedBlock = {layout.width / k, layout.height / k};
  if (!bitmap.texture) return;

  // Placed relative to the box's lower-left corner, so moving the pivot needs no new bake.
  Rect r{0, 0, box.x, box.y};
  float bw = _renderedBlock.x, bh = _renderedBlock.y;
  // Alignment 5 gives column 2, row 1: right, middle. A 60 x 20 block in a 100 x 40 box then has
  // its left edge at 40 and, with y up, its top edge at 40 - 10 = 30.
  int col = _alignment % 3, row = _alignment / 3;
  float block_left = r.x + (col == 0 ? 0 : col == 1 ? (r.w - bw) / 2 : r.w - bw);
  float block_top = r.y + r.h - (row == 0 ? 0 : row == 1 ? (r.h - bh) / 2 : r.h - bh);
  float tw = bitmap.texture->Width() / k, th = bitmap.texture->Height() / k;
  float left = block_left + bitmap.left / k;
  float top = block_top - bitmap.top / k;
  // Whole design pixels at scale 1 keep the label on the renderer's exact blit path.
  if (k == 1) left = std::round(left), top = std::round(top);
  // The bitmap's top offset runs downwards, so it was subtracted; the rect starts at its lower
  // edge, hence `top - th`.
  _bakedRect = {left, top - th, tw, th};
  _baked = std::move(bitmap.texture);
}

void Text::Draw(DrawContext& context) {
  Refresh(context.TextScale());
  if (!_baked) return;
  // The bitmap already holds the hue, so only the opacity of `_color` goes into the tint; using
  // its RGB here would apply the colour twice.
  Color tint = Color(1, 1, 1, _color.a) * GetTint();
  context.AddQuad(_baked.get(), GetNode().WorldMatrix(), BakedRect(), UvRect{}, tint);
}

}  // namespace engine
