#pragma once
// Headless backend: SDL's software renderer drawing into an ARGB8888 surface of a fixed size.
// Needs no window or video device (works with SDL_VIDEODRIVER=dummy); tests read its pixels.

#include <memory>

#include "engine/render/sdl_renderer.h"

namespace engine {

class SoftwareRenderer : public SdlRenderer {
 public:
  // nullptr (and logged) when SDL cannot create the surface or the renderer.
  static std::unique_ptr<SoftwareRenderer> Create(int width, int height);
  ~SoftwareRenderer() override;

  bool Screenshot(const std::string& path) override;
  // The frame's pixel at (x, y) (y down) as straight ARGB; 0 outside.
  uint32_t PixelAt(int x, int y) const;
  SDL_Surface* Surface() const { return _surface; }

 private:
  SoftwareRenderer() = default;
  SDL_Surface* _surface = nullptr;
};

}  // namespace engine
