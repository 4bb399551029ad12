#pragma once
// The draw list of one frame: textured quads and triangles in design-frame coordinates (y up),
// each with a tint and the clip rectangle in force. Components append to it from Draw(); a
// Renderer consumes it. Textures are borrowed: they must outlive the frame's rendering, which
// they do because the components drawing them hold them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/math.h"

namespace engine {

class Texture;

// A rectangle of a texture in normalised coordinates: (u0, v0) top-left, (u1, v1) bottom-right.
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct DrawVertex {
  Vec2 pos;  // design-frame (after AddTriangles) or local (as given to AddTriangles)
  Vec2 uv;
};

enum class DrawShape { Quad, Triangles };

struct DrawCommand {
  const Texture* texture = nullptr;  // nullptr: a solid colour
  Color color;
  DrawShape shape = DrawShape::Quad;
  uint32_t first = 0;  // into Vertices()
  uint32_t count = 0;  // 4 for a quad (bottom-left, bottom-right, top-right, top-left)
  int clip = -1;       // into Clips(), -1: unclipped
  // True when a quad's edges stay parallel to the screen axes with the texture upright.
  bool axis_aligned = false;
};

class DrawContext {
 public:
  void Clear();

  // A local rectangle showing `uv` of `texture`, placed by `world`. Invisible colours are skipped.
  void AddQuad(const Texture* texture, const Affine& world, const Rect& local, const UvRect& uv,
               const Color& color);
  // Triangles (three vertices each) in local coordinates, placed by `world`.
  void AddTriangles(const Texture* texture, const Affine& world, std::span<const DrawVertex> local,
                    const Color& color);

  // Clipping for masks: the clip becomes the screen-aligned bounds of `local` under `world`,
  // intersected with the clip in force. Every push needs a pop.
  void PushClip(const Affine& world, const Rect& local);
  void PopClip();
  // The clip in force (design-frame), none when unclipped.
  std::optional<Rect> CurrentClip() const;

  const std::vector<DrawCommand>& Commands() const { return _commands; }
  const std::vector<DrawVertex>& Vertices() const { return _vertices; }
  const std::vector<Rect>& Clips() const { return _clips; }

  // Bitmap pixels per design unit that labels and image bakes use (the renderer's output scale).
  float TextScale() const { return _textScale; }
  void SetTextScale(float scale) { _textScale = scale > 0 ? scale : 1; }

 private:
  std::vector<DrawCommand> _commands;
  std::vector<DrawVertex> _vertices;
  std::vector<Rect> _clips;     // every clip rect used this frame
  std::vector<int> _clipStack;  // indices into _clips; -1 for "clipped to nothing"
  float _textScale = 1;
};

}  // namespace engine
