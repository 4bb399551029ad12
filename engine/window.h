// The desktop window: an SDL window and the SDL event pump. Pointer positions are converted from
// window points to design units through the renderer's letterbox mapping; focus loss and minimising
// are reported as pause, regaining them as resume; F11 and Alt+Enter toggle full screen. Owned by
// the Engine.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/math.h"

namespace engine {

class EventSystem;
class Renderer;

class Window {
 public:
  // nullptr when no display can be opened; `error` then says why and how to run headless.
  static std::unique_ptr<Window> Open(const std::string& title, int width, int height, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* Native() const { return _window; }
  // The display's dots per inch (96 when SDL cannot tell).
  float Dpi() const;

  // Drains SDL's queue into `events`. Returns false once the user asked to close the window.
  bool Pump(EventSystem& events, const Renderer& renderer, const std::function<void(bool paused)>& onPause);

  // Between a window and the whole desktop (F11 and Alt+Enter do it from the keyboard).
  void ToggleFullscreen();
  bool IsFullscreen() const;

  // Window points to renderer output pixels (they differ on high-density displays).
  Vec2 PointsToPixels(Vec2 points, const Renderer& renderer) const;

 private:
  explicit Window(SDL_Window* window) : _window(window) {}
  SDL_Window* _window;
  bool _paused = false;
};

}  // namespace engine
