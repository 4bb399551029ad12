#include "engine/render/image.h"

#include <algorithm>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/resources.h"

namespace engine {

void Image::SetSpriteByName(const std::string& atlasName) {
  _sprite = atlasName.empty() ? nullptr : Resources::Instance().GetSprite(atlasName);
  _spriteMissing = !atlasName.empty() && !_sprite;
}

void Image::SetSpriteFromPath(const std::string& resourcePath) {
  _sprite = resourcePath.empty() ? nullptr : Resources::Instance().LoadSprite(resourcePath);
  _spriteMissing = !resourcePath.empty() && !_sprite;
}

void Image::SetType(int type) {
  _type = type >= 0 && type <= 3 ? static_cast<ImageType>(type) : ImageType::Simple;
}

void Image::SetFillAmount(float amount) {
  _fill.amount = std::clamp(amount, 0.0f, 1.0f);
}

void Image::SetNativeSize() {
  if (_sprite) GetNode().SetSize(_sprite->size);
}

void Image::BuildMesh(ImageMesh& out) const {
  out.Clear();
  Rect rect = GetNode().LocalRect();
  const Sprite* s = _sprite.get();
  switch (_type) {
    case ImageType::Simple:
      ImageGeometry::Simple(rect, s, out);
      break;
    case ImageType::Sliced:
      ImageGeometry::Sliced(rect, s, out);
      break;
    case ImageType::Tiled:
      ImageGeometry::Tiled(rect, s, out);
      break;
    case ImageType::Filled:
      ImageGeometry::Filled(rect, s, _fill, out);
      break;
  }
}

void Image::Emit(DrawContext& context, const Affine& world, const Color& color) const {
  const Texture* tex = _sprite ? _sprite->texture.get() : nullptr;
  for (const auto& q : _mesh.quads) context.AddQuad(tex, world, q.rect, q.uv, color);
  if (!_mesh.triangles.empty()) context.AddTriangles(tex, world, _mesh.triangles, color);
}

void Image::Draw(DrawContext& context) {
  Color color = _color * GetTint();
  if (color.a <= 0) return;
  // A sprite that is missing or failed to load draws nothing rather than a placeholder.
  if (_spriteMissing || (_sprite && !_sprite->texture)) return;
  BuildMesh(_mesh);
  Affine world = GetNode().WorldMatrix();
  auto effect = [&](const GraphicEffect& e, Vec2 d) {
    Color c = e.color.WithAlpha(e.color.a * color.a);
    Emit(context, world * Affine::Translate(d), c);
  };
  if (_shadow) effect(*_shadow, _shadow->distance);
  if (_outline) {
    Vec2 d = _outline->distance;
    for (Vec2 o : {Vec2{d.x, d.y}, Vec2{d.x, -d.y}, Vec2{-d.x, d.y}, Vec2{-d.x, -d.y}}) effect(*_outline, o);
  }
  Emit(context, world, color);
}

}  // namespace engine
