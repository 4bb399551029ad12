/*
 * Opens the SDL window and turns SDL's events into engine input. Open() starts the SDL subsystems
 * and hands them to the Window, whose destructor releases them. Pump() is meant to be called
 * repeatedly: it empties the queue, converts pointer positions to design units through the
 * renderer, and passes keys and text to the event system. Pause state is kept between calls, so
 * onPause hears changes rather than raw window events.
 */
#include "engine/window.h"

#include <cstdlib>

#include "engine/event_system.h"
#include "engine/render/renderer.h"

namespace engine {

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    if (error)
      *error = "cannot open a window: " + why +
               ". This needs a display (X11 or Wayland); without one run headless, e.g. --headless "
               "--screenshot out.png or --headless --script FILE.";
    return nullptr;
  };
  // A named driver, such as "dummy" in tests, needs no display, so it skips the check below. An
  // empty variable counts as not set.
  const char* driver_hint = std::getenv("SDL_VIDEODRIVER");
  bool forcedDriver = driver_hint && *driver_hint;
  if (!forcedDriver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return fail("no display is set (neither DISPLAY nor WAYLAND_DISPLAY)");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(SDL_GetError());
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w) {
    // The text is copied before the subsystems shut down, as later SDL calls may replace SDL's
    // error message.
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return fail(why);
  }
  // The constructor is private, which rules out std::make_unique here.
  return std::unique_ptr<Window>(new Window(w));
}

Window::~Window() {
  SDL_DestroyWindow(_window);
  // SDL counts subsystem starts, so this balances the one SDL_InitSubSystem call in Open(). The
  // window has to be destroyed first.
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

float Window::Dpi() const {
  float ddpi = 0;
  int display = SDL_GetWindowDisplayIndex(_window);
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) return ddpi;
  return 96;
}

Vec2 Window::PointsToPixels(Vec2 points, const Renderer& renderer) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(_window, &w, &h);
  Vec2 out = renderer.OutputSize();
  // A window without a size would divide by zero. Otherwise the ratio scales: with 800 points
  // across 1600 output pixels, point 100 becomes pixel 200.
  if (w <= 0 || h <= 0) return points;
  return {points.x * out.x / static_cast<float>(w), points.y * out.y / static_cast<float>(h)};
}

bool Window::IsFullscreen() const {
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of SDL_WINDOW_FULLSCREEN, so a plain non-zero
  // test would also accept the exclusive mode. The whole mask has to match.
  return (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::ToggleFullscreen() {
  SDL_SetWindowFullscreen(_window, IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

namespace {
// Writes `key` only when it returns true; on false the caller must not read it. Printable
// characters are not mapped here, as they arrive as SDL_TEXTINPUT.
bool KeyFor(SDL_Keycode code, Key& key) {
  switch (code) {
    case SDLK_BACKSPACE:
      key = Key::Backspace;
      return true;
    case SDLK_DELETE:
      key = Key::Delete;
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      key = Key::Enter;
      return true;
    case SDLK_ESCAPE:
      key = Key::Escape;
      return true;
    case SDLK_LEFT:
      key = Key::Left;
      return true;
    case SDLK_RIGHT:
      key = Key::Right;
      return true;
    case SDLK_HOME:
      key = Key::Home;
      return true;
    case SDLK_END:
      key = Key::End;
      return true;
    case SDLK_AC_BACK:
      key = Key::Back;
      return true;
    default:
      return false;
  }
}
}  // namespace

bool Window::Pump(EventSystem& events, const Renderer& renderer, const std::function<void(bool)>& onPause) {
  auto toDesign = [&](int x, int y) {
    return renderer.PixelToDesign(PointsToPixels({static_cast<float>(x), static_cast<float>(y)}, renderer));
  };
  auto setPaused = [&](bool paused) {
    // Minimising can bring both a minimised and a focus-lost event; the second finds the state
    // unchanged and is dropped. The same holds for restore and focus gained.
    if (paused == _paused) return;
    _paused = paused;
    if (onPause) onPause(paused);
  };
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // The loop goes on, so events queued behind the quit are still delivered. `open` starts as
        // true in each call, so the caller has to act on the false it gets.
        open = false;
        break;
      // The mouse acts as the finger; touches arrive as synthesised mouse events.
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) events.PointerDown(toDesign(e.button.x, e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) events.PointerUp(toDesign(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        events.PointerMove(toDesign(e.motion.x, e.motion.y));
        break;
      case SDL_TEXTINPUT:
        events.TypeText(e.text.text);
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode code = e.key.keysym.sym;
        const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
        if (code == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT))) {
          // Holding the key sends repeats, which would flip the mode back and forth. They are
          // swallowed too, so neither shortcut reaches the scene as a key press.
          if (!e.key.repeat) ToggleFullscreen();
          break;
        }
        Key key;
        if (KeyFor(code, key)) events.PressKey(key);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            setPaused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            setPaused(false);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return open;
}

}  // namespace engine
