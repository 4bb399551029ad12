#pragma once
// Bakes a laid-out label into one ARGB texture: shadow, outline copies, material outline, face.
// Baking is the only place glyphs are rendered; the glyph counter lets tests and the bench see
// that an unchanged label costs nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/rich_text.h"
#include "engine/render/text_layout.h"
#include "engine/render/texture.h"

namespace engine {

struct GradientColors {
  Rgba8 top, bottom;
  bool operator==(const GradientColors&) const = default;
};

// A copy of the glyph shapes in one colour, moved by an offset (pixels, y down).
struct TextEffect {
  Rgba8 color{0, 0, 0, 128};
  float dx = 1, dy = 1;
  bool operator==(const TextEffect&) const = default;
};

// A thick outline drawn around the glyphs themselves, and a face colour (a font material).
struct TextMaterialStyle {
  Rgba8 face{255, 255, 255, 255};
  Rgba8 outline{0, 0, 0, 0};
  float outline_width = 0;  // pixels
  bool operator==(const TextMaterialStyle&) const = default;
};

struct TextPaint {
  std::string font_file;
  std::string fallback_file;  // for runs marked fallback_font
  Rgba8 color;                // colour of runs without a <color> tag
  int alignment = 0;          // 0..8, only its column matters inside the bitmap
  std::optional<TextEffect> shadow;
  std::optional<TextEffect> outline;  // four copies at (+-dx, +-dy)
  std::optional<TextMaterialStyle> material;
  // Named gradient presets for <gradient="NAME">; unknown names leave the colour as is.
  std::function<std::optional<GradientColors>(const std::string&)> gradients;
};

struct TextBitmap {
  std::shared_ptr<Texture> texture;  // nullptr when nothing is visible
  float left = 0, top = 0;           // texture's top-left relative to the text block's top-left (pixels)
  int glyphs = 0;                    // glyphs rendered to make it
};

class TextRasterizer {
 public:
  static TextBitmap Bake(const std::vector<RichSpan>& spans, const TextLayoutResult& layout,
                         const TextPaint& paint);
  // Glyphs rendered since the process started (every label, every bake).
  static uint64_t GlyphRenders();
};

}  // namespace engine
