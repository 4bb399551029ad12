#pragma once
// Headless backend: an ARGB8888 surface of a fixed size. Axis-aligned quads are blended by our
// own loop; rotated quads and triangles go through SDL's software renderer on the same surface.
// Needs no window or video device (works with SDL_VIDEODRIVER=dummy); tests read its pixels.

#include <memory>
#include <vector>

#include "engine/render/sdl_renderer.h"

namespace engine {

class SoftwareRenderer : public SdlRenderer {
 public:
  // nullptr (and logged) when SDL cannot create the surface or the renderer.
  static std::unique_ptr<SoftwareRenderer> Create(int width, int height);
  ~SoftwareRenderer() override;

  void EndFrame() override;
  bool Screenshot(const std::string& path) override;
  // The frame's pixel at (x, y) (y down) as straight ARGB; 0 outside.
  uint32_t PixelAt(int x, int y) const;
  SDL_Surface* Surface() const { return _surface; }

 private:
  SoftwareRenderer() = default;
  // Axis-aligned quads (nearly everything on screen) are blended straight into the frame,
  // reading the texture's own surface: no upload, one pass per pixel.
  bool BlitDirect(const Texture* texture, const SDL_Rect& src, const SDL_Rect& dst, const SDL_Rect& clip,
                  SDL_Color tint) override;
  // Rotated quads: bilinear samples inside the quad's own texture rect, edges antialiased by the
  // pixel's distance to them.
  bool QuadDirect(const Texture* texture, const SDL_Vertex* quad, const SDL_Rect& clip,
                  SDL_Color tint) override;
  SDL_Surface* _surface = nullptr;
  std::vector<int> _columns;
};

}  // namespace engine
