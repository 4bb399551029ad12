#pragma once
// Text label: a font by resource path ("Fonts/Asap-Bold"), size, colour, alignment 0-8 in the
// node's rect (the box), line spacing, best fit, word wrap, rich-text tags, outline and shadow,
// and a switchable font material from the manifest. Labels never take taps.
//
// Rendering is cached: the label is baked into one texture when its text or style changes and
// drawn from it otherwise. Changing only the opacity (fades) does not re-bake.
//
// Best fit: the label uses the largest whole size, not above the best-fit maximum, whose text
// fits the box. The maximum starts at DEFAULT_BEST_FIT_MAX and SetFontSize(n > 0) sets both the
// size and the maximum; SetFontSize(0) keeps the defaults.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/render/graphic_effect.h"
#include "engine/render/rich_text.h"
#include "engine/render/text_layout.h"
#include "engine/render/texture.h"

namespace engine {

class Text : public Component {
 public:
  static constexpr int DEFAULT_FONT_SIZE = 14;
  static constexpr int DEFAULT_BEST_FIT_MAX = 40;
  static constexpr int DEFAULT_BEST_FIT_MIN = 2;
  // Used when no font was set, so a label always shows something.
  static constexpr const char* FALLBACK_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  Text() = default;
  explicit Text(std::string text) : _text(std::move(text)) {}

  // The text with its tags, as set.
  const std::string& GetString() const { return _text; }
  void SetText(std::string text);
  std::optional<std::string> GetText() const override { return _text; }

  const std::string& GetFont() const { return _font; }
  void SetFont(std::string fontPath);  // "Fonts/..." through Resources, or a font file path

  int GetFontSize() const { return _fontSize; }
  // n > 0: the size and the best-fit maximum; 0 keeps the default maximum.
  void SetFontSize(int size);
  int GetAlignment() const { return _alignment; }
  void SetAlignment(int anchor);  // 0 upper left ... 8 lower right
  float GetLineSpacing() const { return _lineSpacing; }
  void SetLineSpacing(float spacing);
  BestFit GetBestFit() const { return _bestFit; }
  void SetBestFit(BestFit fit);
  void SetBestFitRange(int minSize, int maxSize);
  int GetBestFitMax() const { return _bestFitMax; }
  WrapMode GetWrap() const { return _wrap; }
  void SetWrap(WrapMode wrap);
  RichTextMode GetRichText() const { return _rich; }
  void SetRichText(RichTextMode mode);

  void SetOutline(const GraphicEffect& effect);
  void ClearOutline();
  const std::optional<GraphicEffect>& GetOutline() const { return _outline; }
  void SetShadow(const GraphicEffect& effect);
  void ClearShadow();
  const std::optional<GraphicEffect>& GetShadow() const { return _shadow; }

  // A font material by manifest name (outline colour/width, face colour); "" for none.
  const std::string& GetMaterial() const { return _material; }
  void SetMaterial(std::string name);

  bool IsGraphic() const override { return true; }
  Color GetColor() const override { return _color; }
  void SetColor(const Color& color) override;
  bool IsRaycastTarget() const override { return false; }
  const char* TypeName() const override { return "Text"; }

  void Draw(DrawContext& context) override;

  // Bakes now if anything changed (at `textScale` bitmap pixels per unit). Draw calls this.
  void Refresh(float textScale = 1);
  // After Refresh: the size best fit chose (design units), the text block's size, and the
  // baked texture with its rect in local coordinates.
  float RenderedFontSize() const { return _renderedSize; }
  Vec2 RenderedSize() const { return _renderedBlock; }
  const std::shared_ptr<Texture>& BakedTexture() const { return _baked; }
  Rect BakedRect() const;
  // How often this label was baked, and glyphs rendered by every label of the process.
  int BakeCount() const { return _bakeCount; }
  static uint64_t GlyphRenders();

 private:
  void Dirty() { _dirty = true; }
  void Bake(Vec2 box, float scale);

  std::string _text;
  std::string _font;
  int _fontSize = DEFAULT_FONT_SIZE;
  int _bestFitMin = DEFAULT_BEST_FIT_MIN;
  int _bestFitMax = DEFAULT_BEST_FIT_MAX;
  BestFit _bestFit = BestFit::Off;
  int _alignment = 0;
  float _lineSpacing = 1;
  WrapMode _wrap = WrapMode::Words;
  RichTextMode _rich = RichTextMode::Markup;
  Color _color = Color::White();
  std::optional<GraphicEffect> _outline, _shadow;
  std::string _material;

  bool _dirty = true;
  Vec2 _bakedBox{-1, -1};
  float _bakedScale = 0;
  std::shared_ptr<Texture> _baked;
  Rect _bakedRect;  // relative to the box's lower-left corner
  float _renderedSize = 0;
  Vec2 _renderedBlock;
  int _bakeCount = 0;
};

}  // namespace engine
