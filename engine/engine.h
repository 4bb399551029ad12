// The frame loop. An Engine owns the Scene, the display (none, a headless software surface, or a
// window) and its renderer. RunFrame writes down the order of one frame; Step(dt) is the virtual
// clock that tests and the automation driver use (it never sleeps); Run() is the real-time loop.
#pragma once

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/scene.h"

namespace engine {

class DrawContext;
class Renderer;
class Window;

enum class DisplayMode {
  None,      // nothing is drawn: logic tests
  Headless,  // a software surface of width x height pixels: screenshots without a display
  Windowed,  // an SDL window of width x height points
};

// Whether a frame draws: every frame (a window, renderer tests), or only when a screenshot asks for
// the current state (headless scripts that advance long stretches of time).
enum class DrawPolicy { EveryFrame, OnDemand };

struct EngineOptions {
  DisplayMode display = DisplayMode::None;
  Vec2 screen_size = Scene::DESIGN_SIZE;  // design units
  int width = 1136;
  int height = 640;
  std::string title = "Corvella";
  Color clear_color = Color::Black();
  float dpi = 0;  // 0: the window's, or 96
  DrawPolicy draw = DrawPolicy::EveryFrame;
};

class Engine {
 public:
  // A display-less engine (DisplayMode::None).
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Opens the display the options ask for; nullptr with a message in `error` saying what to do.
  static std::unique_ptr<Engine> Create(const EngineOptions& options, std::string* error);

  Scene& GetScene() { return *_scene; }
  Renderer* GetRenderer() { return _renderer.get(); }
  Window* GetWindow() { return _window.get(); }
  const EngineOptions& Options() const { return _options; }

  // One frame: clock, input, network pump, fixed steps, per-frame hooks, routines, tweens, destroy
  // queue, draw.
  void RunFrame(float dt);
  // The virtual clock: one frame of dt seconds, at once.
  void Step(float dt) { RunFrame(dt); }
  // The real-time loop at up to 60 frames per second until the window closes or Quit() is called.
  // A frame's time is capped at 1/3 s so a stall (debugger, dragged window) does not leap the game.
  int Run();
  void Quit() { _quit = true; }
  bool QuitRequested() const { return _quit; }

  // Focus lost/minimised (true) or regained (false): every active component hears OnApplicationPause.
  void SetPaused(bool paused);
  bool IsPaused() const { return _paused; }

  void SetDrawPolicy(DrawPolicy policy) { _options.draw = policy; }
  // Draws the current state (unless the last frame drew it) and writes it as PNG.
  bool Screenshot(const std::string& path);

 private:
  void RunFrameSteps(float dt);
  explicit Engine(const EngineOptions& options);
  void Draw();

  EngineOptions _options;
  std::unique_ptr<Scene> _scene;
  std::unique_ptr<Window> _window;
  std::unique_ptr<Renderer> _renderer;
  std::unique_ptr<DrawContext> _drawContext;
  bool _quit = false;
  bool _paused = false;
  bool _drawn = false;
};

}  // namespace engine
