/*
 * Records drawing as commands that index into shared vertex and clip lists, with positions already
 * transformed by the caller's matrix. PushClip and PopClip maintain a stack whose top is stamped
 * on each command added meanwhile, so the order of clip and draw calls matters. Shapes that cannot
 * show are dropped before they reach the lists.
 */
#include "engine/render/draw_context.h"

#include <algorithm>

namespace engine {

namespace {

// An empty clip: everything drawn under it is culled.
constexpr int CLIP_NOTHING = -2;

}  // namespace

// The text scale survives, so it need not be set again for each frame.
void DrawContext::Clear() {
  _commands.clear();
  _vertices.clear();
  _clips.clear();
  _clipStack.clear();
}

void DrawContext::AddQuad(const Texture* texture, const Affine& world, const Rect& local, const UvRect& uv,
                          const Color& color) {
  // Scaled to nothing (a pop-in at scale 0): nothing to draw.
  if (color.a <= 0.0f || local.w == 0 || local.h == 0 || world.Determinant() == 0) return;
  int clip = _clipStack.empty() ? -1 : _clipStack.back();
  if (clip == CLIP_NOTHING) return;
  DrawCommand cmd;
  cmd.texture = texture;
  cmd.color = color;
  cmd.shape = DrawShape::Quad;
  cmd.first = static_cast<uint32_t>(_vertices.size());
  cmd.count = 4;
  cmd.clip = clip;
  // The exact comparisons make this false for mirrored and quarter-turned quads too, though their
  // edges are parallel to the axes.
  cmd.axis_aligned = world.b == 0 && world.c == 0 && world.a > 0 && world.d > 0 && local.w > 0 && local.h > 0;
  // Positions run up and texture rows run down, so the bottom corners take v1.
  _vertices.push_back({world.Apply({local.x, local.y}), {uv.u0, uv.v1}});
  _vertices.push_back({world.Apply({local.x + local.w, local.y}), {uv.u1, uv.v1}});
  _vertices.push_back({world.Apply({local.x + local.w, local.y + local.h}), {uv.u1, uv.v0}});
  _vertices.push_back({world.Apply({local.x, local.y + local.h}), {uv.u0, uv.v0}});
  _commands.push_back(cmd);
}

void DrawContext::AddTriangles(const Texture* texture, const Affine& world, std::span<const DrawVertex> local,
                               const Color& color) {
  if (color.a <= 0.0f || local.size() < 3 || world.Determinant() == 0) return;
  int clip = _clipStack.empty() ? -1 : _clipStack.back();
  if (clip == CLIP_NOTHING) return;
  DrawCommand cmd;
  cmd.texture = texture;
  cmd.color = color;
  cmd.shape = DrawShape::Triangles;
  cmd.first = static_cast<uint32_t>(_vertices.size());
  // Leftover vertices that form no full triangle are dropped: 8 become 6.
  cmd.count = static_cast<uint32_t>(local.size() - local.size() % 3);
  cmd.clip = clip;
  for (uint32_t i = 0; i < cmd.count; ++i) _vertices.push_back({world.Apply(local[i].pos), local[i].uv});
  _commands.push_back(cmd);
}

// A rotated rectangle clips to its bounding box, which is larger than the rectangle itself.
void DrawContext::PushClip(const Affine& world, const Rect& local) {
  Vec2 corners[4] = {world.Apply({local.x, local.y}), world.Apply({local.x + local.w, local.y}),
                     world.Apply({local.x + local.w, local.y + local.h}),
                     world.Apply({local.x, local.y + local.h})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const auto& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  if (!_clipStack.empty()) {
    int top = _clipStack.back();
    if (top == CLIP_NOTHING) {
      // Pushed even though nothing changes, so that the matching PopClip removes this entry and
      // not the outer one.
      _clipStack.push_back(CLIP_NOTHING);
      return;
    }
    // Read before the push_back below, which may move the list and leave this reference dangling.
    const Rect& outer = _clips[top];
    x0 = std::max(x0, outer.x), y0 = std::max(y0, outer.y);
    x1 = std::min(x1, outer.x + outer.w), y1 = std::min(y1, outer.y + outer.h);
  }
  // Rectangles that only touch count as empty.
  if (x1 <= x0 || y1 <= y0) {
    _clipStack.push_back(CLIP_NOTHING);
    return;
  }
  _clips.push_back({x0, y0, x1 - x0, y1 - y0});
  _clipStack.push_back(static_cast<int>(_clips.size()) - 1);
}

void DrawContext::PopClip() {
  // The rectangle stays in _clips because recorded commands still refer to it by index.
  if (!_clipStack.empty()) _clipStack.pop_back();
}

std::optional<Rect> DrawContext::CurrentClip() const {
  if (_clipStack.empty()) return std::nullopt;
  int top = _clipStack.back();
  // A zero rectangle means everything is clipped, unlike nullopt, which means no clip.
  if (top == CLIP_NOTHING) return Rect{0, 0, 0, 0};
  return _clips[top];
}

}  // namespace engine
