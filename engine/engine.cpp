/*
 * Builds the engine for a display mode and drives its frames. Create adds a renderer, and a window
 * when asked, to the scene and draw context made by the constructor; without a display the
 * renderer stays null and Draw does nothing. Run measures real time and calls RunFrame, which
 * times RunFrameSteps, where the scene's phases run in a fixed order. The _drawn flag links frames
 * to Screenshot, telling it whether the current frame already has a picture.
 */
#include "engine/engine.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(__linux__)
#include <unistd.h>
#endif

#include "engine/event_system.h"
#include "engine/render/draw_context.h"
#include "engine/render/renderer.h"
#include "engine/render/software_renderer.h"
#include "engine/render/window_renderer.h"
#include "engine/window.h"

namespace engine {

Engine::Engine() : Engine(EngineOptions{}) {}

// Sets up only what every mode needs. Window and renderer stay null until Create fills them, so
// the default engine has no display.
Engine::Engine(const EngineOptions& options)
    : _options(options),
      _scene(std::make_unique<Scene>(options.screen_size)),
      _drawContext(std::make_unique<DrawContext>()) {}

Engine::~Engine() {
  // The scene's components hold textures the renderer uploaded: the scene goes first.
  _scene.reset();
  // The window renderer was created from the window's native handle, so it is destroyed before the
  // window.
  _renderer.reset();
  _window.reset();
}

std::unique_ptr<Engine> Engine::Create(const EngineOptions& options, std::string* error) {
  std::unique_ptr<Engine> engine(new Engine(options));
  // A dpi given in the options wins. Otherwise 96 stands, unless a window is opened below and
  // reports its own.
  float dpi = options.dpi > 0 ? options.dpi : 96;
  if (options.display == DisplayMode::Headless) {
    engine->_renderer = SoftwareRenderer::Create(options.width, options.height);
    if (!engine->_renderer) {
      if (error) *error = std::string("cannot create the headless surface: ") + SDL_GetError();
      return nullptr;
    }
  } else if (options.display == DisplayMode::Windowed) {
    engine->_window = Window::Open(options.title, options.width, options.height, error);
    if (!engine->_window) return nullptr;
    engine->_renderer = WindowRenderer::Create(engine->_window->Native());
    if (!engine->_renderer) {
      if (error) *error = std::string("cannot draw into the window: ") + SDL_GetError();
      return nullptr;
    }
    if (options.dpi <= 0) dpi = engine->_window->Dpi();
  }
  // Without a renderer the event system keeps its default scale of one pixel per design unit.
  if (engine->_renderer) {
    engine->_renderer->SetDesignSize(options.screen_size);
    engine->_scene->Events().SetPixelsPerUnit(engine->_renderer->PixelsPerUnit());
  }
  engine->_scene->Events().SetDpi(dpi);
  return engine;
}

void Engine::SetPaused(bool paused) {
  // Repeated calls with the same state stop here, so components hear only real changes.
  if (paused == _paused) return;
  _paused = paused;
  _scene->BroadcastPause(paused);
  _scene->ReleaseDestroyed();
}

// The order of a frame, in one place.
void Engine::RunFrame(float dt) {
  // CORVELLA_FRAME_TIMES=1: every frame over 33 ms is reported (stderr), windowed or driven.
  static const bool timing = std::getenv("CORVELLA_FRAME_TIMES") != nullptr;
  const Uint64 started = timing ? SDL_GetPerformanceCounter() : 0;
  RunFrameSteps(dt);
  if (!timing) return;
  double spent = static_cast<double>(SDL_GetPerformanceCounter() - started) /
                 static_cast<double>(SDL_GetPerformanceFrequency());
  if (spent > 0.033)
    std::fprintf(stderr, "engine: frame %llu took %.1f ms\n",
                 static_cast<unsigned long long>(_scene->Time().frame), spent * 1000);
}

void Engine::RunFrameSteps(float dt) {
  Scene& scene = *_scene;
  scene.BeginFrame(dt);
  // 1. Input.
  if (_window && _renderer) {
    // The scale is read again before the input is pumped, so the drag threshold is measured with
    // the renderer's current scale.
    scene.Events().SetPixelsPerUnit(_renderer->PixelsPerUnit());
    // A false result only sets the flag: this frame still runs to its end, and Run stops at its
    // next loop test.
    if (!_window->Pump(scene.Events(), *_renderer, [this](bool paused) { SetPaused(paused); })) _quit = true;
  }
  scene.ReleaseDestroyed();
  // 2. Network: answers that arrived are taken in; the routines awaiting them resume in step 5.
  scene.RunNetworkPump();
  // 3. Fixed steps owed (0.005 s each), 4. per-frame hooks, 5. routines, 6. tweens.
  scene.RunFixedSteps();
  scene.RunUpdates();
  scene.RunRoutines();
  scene.RunTweens();
  // 7. Destroy what is due, 8. draw.
  scene.RunDestroyQueue();
  // With OnDemand the flag is cleared instead, so the next Screenshot draws the state this frame
  // left.
  if (_options.draw == DrawPolicy::EveryFrame)
    Draw();
  else
    _drawn = false;
}

void Engine::Draw() {
  if (!_renderer) return;
  _drawContext->Clear();
  // The scale is set after Clear and before the scene fills the context, so it is in place while
  // text is recorded.
  _drawContext->SetTextScale(_renderer->PixelsPerUnit());
  _scene->Draw(*_drawContext);
  _renderer->BeginFrame(_options.clear_color);
  _renderer->Draw(*_drawContext);
  _renderer->EndFrame();
  _drawn = true;
}

bool Engine::Screenshot(const std::string& path) {
  if (!_renderer) {
    SDL_Log("engine: no display, so no screenshot (%s); open the engine headless or windowed", path.c_str());
    return false;
  }
  if (!_drawn) Draw();
  return _renderer->Screenshot(path);
}

namespace {

// Seconds since this process was started (exec), from the kernel's start time; -1 when unknown.
double SecondsSinceExec() {
#if defined(__linux__)
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char buffer[1024];
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  // Field 22 (start time in clock ticks since boot), counted after the command name's ')'.
  const char* p = std::strrchr(buffer, ')');
  // The search starts at the last ')' because the command name may itself contain spaces or
  // brackets. The first pass finds the space before field 3, and after twenty passes p is at the
  // space before field 22.
  for (int field = 2; p && field < 22; ++field) p = std::strchr(p + 1, ' ');
  if (!p) return -1;
  // Ticks become seconds: at 100 ticks per second, 12345 gives 123.45.
  double start = std::strtod(p + 1, nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec now{};
  // This clock also counts time spent suspended, as the kernel's start time does, so the two can
  // be subtracted.
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - start;
#else
  return -1;
#endif
}

}  // namespace

int Engine::Run() {
  constexpr double kFrame = 1.0 / 60.0;
  constexpr double kMaxDelta = 1.0 / 3.0;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  // CORVELLA_FRAME_TIMES=1: when the first frame showed (stderr); RunFrame reports slow frames.
  const bool timing = std::getenv("CORVELLA_FRAME_TIMES") != nullptr;
  uint64_t frames = 0;
  Uint64 last = SDL_GetPerformanceCounter();
  while (!_quit) {
    Uint64 now = SDL_GetPerformanceCounter();
    // After a stall of 2 s the frame still gets only 1/3 s.
    double dt = std::min(static_cast<double>(now - last) / frequency, kMaxDelta);
    last = now;
    RunFrame(static_cast<float>(dt));
    double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
    if (timing && ++frames == 1)
      std::fprintf(stderr, "engine: first frame presented %.3f s after exec\n", SecondsSinceExec());
    // Sleeps for what is left of the frame, cut to whole milliseconds: 5 ms of work leaves 11.67,
    // so the delay is 11.
    if (spent < kFrame) SDL_Delay(static_cast<Uint32>((kFrame - spent) * 1000.0));
  }
  return 0;
}

}  // namespace engine
