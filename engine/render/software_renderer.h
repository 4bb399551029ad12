#pragma once
// Headless backend: an ARGB8888 surface of a fixed size. Axis-aligned quads are blended by our
// own loop; rotated quads and triangles go through SDL's software renderer on the same surface.
// Needs no window or video device (works with SDL_VIDEODRIVER=dummy); tests read its pixels.

#include <cstdint>
#include <memory>
#include <unordered_map>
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
  // reading the texture's own surface (or its shrunk copy): no upload, one pass per pixel.
  bool BlitDirect(const Texture* texture, const SDL_Rect& src, const SDL_Rect& dst, const SDL_Rect& clip,
                  SDL_Color tint) override;
  // Rotated quads: bilinear samples inside the quad's own texture rect, edges antialiased by the
  // pixel's distance to them.
  bool QuadDirect(const Texture* texture, const SDL_Vertex* quad, const SDL_Rect& clip,
                  SDL_Color tint) override;
  // A shrunk picture is drawn from an area-filtered copy at its size on screen, made when it is
  // first drawn at that size and kept while it is drawn every frame (textures do not change once
  // drawn, as the window backend's uploads also assume).
  struct ShrunkKey {
    uint64_t texture;
    int x, y, w, h, to_w, to_h;
    bool operator==(const ShrunkKey&) const = default;
  };
  struct ShrunkHash {
    size_t operator()(const ShrunkKey& k) const;
  };
  struct Shrunk {
    std::vector<uint32_t> pixels;
    uint64_t frame = 0;  // the last frame it was drawn in
  };
  const Shrunk& ShrunkCopy(const Texture& texture, const SDL_Rect& src, int w, int h);

  SDL_Surface* _surface = nullptr;
  std::vector<int> _columns;
  std::unordered_map<ShrunkKey, Shrunk, ShrunkHash> _shrunk;
  uint64_t _frame = 1;
};

}  // namespace engine
