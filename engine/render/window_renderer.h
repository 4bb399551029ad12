#pragma once
// Window backend: an SDL_Renderer on the window engine-core opened (accelerated when present,
// else SDL's software renderer). Frames are drawn into an offscreen target when the driver
// supports it, so Screenshot can read the last frame after it was presented.

#include <memory>

#include "engine/render/sdl_renderer.h"

namespace engine {

enum class VSync { Off, On };

class WindowRenderer : public SdlRenderer {
 public:
  // Does not own `window`. nullptr (and logged) when no renderer can be created.
  static std::unique_ptr<WindowRenderer> Create(SDL_Window* window, VSync vsync = VSync::On);
  ~WindowRenderer() override;

  void BeginFrame(const Color& clear) override;
  void EndFrame() override;
  bool Screenshot(const std::string& path) override;

 private:
  WindowRenderer() = default;
  bool EnsureTarget();

  SDL_Texture* _target = nullptr;
  int _targetW = 0, _targetH = 0;
  bool _useTarget = false;
};

}  // namespace engine
