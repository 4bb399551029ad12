#pragma once
// The drawing backend interface. A frame is BeginFrame, Draw (one or more draw lists, in order),
// EndFrame; Screenshot writes the last completed frame (or the one in progress) as PNG.
// The design frame (centred on the origin, y up) is scaled uniformly to fit the output and
// centred in it.

#include <cstdint>
#include <string>

#include "engine/math.h"

namespace engine {

class DrawContext;

struct RenderStats {
  int commands = 0;  // draw commands consumed
  int culled = 0;    // of those, skipped as outside the output or their clip
  int uploads = 0;   // textures uploaded to the backend
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // The design frame's size in design units (the scene's ScreenSize()).
  virtual void SetDesignSize(Vec2 size) = 0;
  virtual void BeginFrame(const Color& clear) = 0;
  virtual void Draw(const DrawContext& list) = 0;
  virtual void EndFrame() = 0;
  // Writes the frame as PNG; false (and logged) on failure.
  virtual bool Screenshot(const std::string& path) = 0;

  // Output size in pixels and pixels per design unit (what labels should bake at).
  virtual Vec2 OutputSize() const = 0;
  virtual float PixelsPerUnit() const = 0;
  // Output pixel of a design-frame point, and back (pointer input maps through the latter).
  virtual Vec2 DesignToPixel(Vec2 design) const = 0;
  virtual Vec2 PixelToDesign(Vec2 pixel) const = 0;

  virtual const RenderStats& LastFrameStats() const = 0;
};

}  // namespace engine
