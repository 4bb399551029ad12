/*
 * Draws a sprite or a plain rectangle by one of two routes. Draw settles the colour, drops
 * invisible or missing images, then lets DrawBaked try to show the image from cached textures.
 * When that returns false it has added nothing to the context, so Draw builds the mesh and emits
 * it for the shadow, the outline copies and the image. Both routes add them in that order, back to
 * front. They share _mesh as a scratch buffer, which is current only right after BuildMesh.
 */
#include "engine/render/image.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/image_baker.h"
#include "engine/render/resources.h"

namespace engine {

void Image::SetSpriteByName(const std::string& atlasName) {
  _sprite = atlasName.empty() ? nullptr : Resources::Instance().GetSprite(atlasName);
  // Set again on each call, so a successful or empty request clears an earlier failure.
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
  // The geometry functions append, so without this the quads of the previous build would be drawn
  // again.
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

bool Image::DrawBaked(DrawContext& context, const Affine& world, const Color& color) {
  const Sprite* s = _sprite.get();
  // The bake is not compared against the fill settings, so a filled image would keep showing an
  // old amount.
  if (!s || _type == ImageType::Filled) return false;
  bool many_quads = (_type == ImageType::Sliced && !s->border.IsZero()) || _type == ImageType::Tiled;
  if (!many_quads && !_outline) return false;
  Rect rect = GetNode().LocalRect();
  float k = context.TextScale();
  int pw = static_cast<int>(std::lround(std::fabs(rect.w) * k)),
      ph = static_cast<int>(std::lround(std::fabs(rect.h) * k));
  if (rect.w <= 0 || rect.h <= 0 || pw <= 0 || ph <= 0) return false;
  // Colour is not compared because it is applied when the quads are drawn, so a fade keeps the
  // bake.
  if (!_bakedShape || _bakedSprite != s || _bakedType != _type || _bakedW != pw || _bakedH != ph) {
    BuildMesh(_mesh);
    _bakedShape = ImageBaker::Shape(*s, _type, rect, _mesh, pw, ph);
    // The outline is made from the shape's pixels, so a new shape makes it stale even at the same
    // dx and dy.
    _bakedOutline.reset();
    _bakedSprite = s, _bakedType = _type, _bakedW = pw, _bakedH = ph;
  }
  if (!_bakedShape) return false;
  int dx = 0, dy = 0;
  if (_outline) {
    dx = static_cast<int>(std::lround(std::fabs(_outline->distance.x) * k));
    dy = static_cast<int>(std::lround(std::fabs(_outline->distance.y) * k));
    if (!_bakedOutline || dx != _bakedDx || dy != _bakedDy) {
      _bakedOutline = ImageBaker::Outline(_bakedShape, dx, dy);
      _bakedDx = dx, _bakedDy = dy;
    }
  }
  UvRect full;
  if (_shadow) {
    // Effects fade with the image: a shadow alpha of 0.5 on an image at 0.5 gives 0.25.
    Color c = _shadow->color.WithAlpha(_shadow->color.a * color.a);
    context.AddQuad(_bakedShape.get(), world * Affine::Translate(_shadow->distance), rect, full, c);
  }
  if (_outline && _bakedOutline) {
    Color c = _outline->color.WithAlpha(_outline->color.a * color.a);
    // The margin comes from the rounded pixels so that the quad matches the texture: distance 1 at
    // k 1.5 gives dx 2 and ex 1.33. k is above zero here, or pw would have been 0.
    float ex = dx / k, ey = dy / k;
    context.AddQuad(_bakedOutline.get(), world, {rect.x - ex, rect.y - ey, rect.w + 2 * ex, rect.h + 2 * ey},
                    full, c);
  }
  context.AddQuad(_bakedShape.get(), world, rect, full, color);
  return true;
}

void Image::Draw(DrawContext& context) {
  Color color = _color * GetTint();
  if (color.a <= 0) return;
  // A sprite that is missing or failed to load draws nothing rather than a placeholder.
  if (_spriteMissing || (_sprite && !_sprite->texture)) return;
  Affine world = GetNode().WorldMatrix();
  if (DrawBaked(context, world, color)) return;
  BuildMesh(_mesh);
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
