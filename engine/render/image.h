#pragma once
// Image: draws a sprite (or a plain rectangle of its colour when it has none) over its node's
// rect, simple, sliced, tiled or filled. Images take taps by default (a transparent full-screen
// image blocks taps to what lies below). The sprite is shared; the node owns the component.

#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/render/graphic_effect.h"
#include "engine/render/image_geometry.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace engine {

class Image : public Component {
 public:
  Image() = default;
  explicit Image(std::shared_ptr<const Sprite> sprite) : _sprite(std::move(sprite)) {}

  const std::shared_ptr<const Sprite>& GetSprite() const { return _sprite; }
  void SetSprite(std::shared_ptr<const Sprite> sprite) {
    _sprite = std::move(sprite);
    _spriteMissing = false;
  }
  // Through Resources: an atlas sprite by name, or a picture by resource path. An empty name
  // means no sprite (a plain rectangle of the colour); an unknown name draws nothing at all.
  void SetSpriteByName(const std::string& atlasName);
  void SetSpriteFromPath(const std::string& resourcePath);
  // A sprite was asked for by name or path and not found (the image then draws nothing).
  bool IsSpriteMissing() const { return _spriteMissing; }

  ImageType GetType() const { return _type; }
  void SetType(ImageType type) { _type = type; }
  // The game's int draw type: 0 simple, 1 sliced, 2 tiled, 3 filled (others: simple).
  void SetType(int type);

  FillMethod GetFillMethod() const { return _fill.method; }
  void SetFillMethod(FillMethod method) { _fill.method = method; }
  int GetFillOrigin() const { return _fill.origin; }
  void SetFillOrigin(int origin) { _fill.origin = origin; }
  float GetFillAmount() const { return _fill.amount; }
  void SetFillAmount(float amount);  // clamped to 0..1
  bool GetFillClockwise() const { return _fill.clockwise; }
  void SetFillClockwise(bool clockwise) { _fill.clockwise = clockwise; }

  // Resizes the node to the sprite's native size (no change without a sprite).
  void SetNativeSize();

  void SetRaycastTarget(bool takesTaps) { _raycastTarget = takesTaps; }
  bool IsRaycastTarget() const override { return _raycastTarget; }

  void SetOutline(const GraphicEffect& effect) { _outline = effect; }
  void ClearOutline() { _outline.reset(); }
  const std::optional<GraphicEffect>& GetOutline() const { return _outline; }
  void SetShadow(const GraphicEffect& effect) { _shadow = effect; }
  void ClearShadow() { _shadow.reset(); }
  const std::optional<GraphicEffect>& GetShadow() const { return _shadow; }

  bool IsGraphic() const override { return true; }
  Color GetColor() const override { return _color; }
  void SetColor(const Color& color) override { _color = color; }
  const char* TypeName() const override { return "Image"; }

  // Sliced and tiled images, and any image with an outline, draw from a baked texture (shared by
  // images of the same sprite and pixel size); others draw their mesh.
  void Draw(DrawContext& context) override;
  // The mesh Draw would emit for the current rect, in local coordinates.
  void BuildMesh(ImageMesh& out) const;

 private:
  void Emit(DrawContext& context, const Affine& world, const Color& color) const;
  bool DrawBaked(DrawContext& context, const Affine& world, const Color& color);

  std::shared_ptr<const Sprite> _sprite;
  bool _spriteMissing = false;  // a named sprite was asked for and not found
  Color _color = Color::White();
  ImageType _type = ImageType::Simple;
  FillParams _fill;
  bool _raycastTarget = true;
  std::optional<GraphicEffect> _outline, _shadow;
  mutable ImageMesh _mesh;  // reused between frames to avoid allocations
  // The bake in use and what it was made for.
  std::shared_ptr<Texture> _bakedShape, _bakedOutline;
  const Sprite* _bakedSprite = nullptr;
  ImageType _bakedType = ImageType::Simple;
  int _bakedW = 0, _bakedH = 0, _bakedDx = 0, _bakedDy = 0;
};

}  // namespace engine
