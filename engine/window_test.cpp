#include "engine/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/view.h"

namespace engine {
namespace {

struct Target : Component {
  bool IsRaycastTarget() const override { return true; }
};

struct PauseLog : Component {
  std::vector<bool> seen;
  void OnApplicationPause(bool paused) override { seen.push_back(paused); }
};

void PushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void PushWindowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  SDL_PushEvent(&e);
}

// The window's events, pumped by the frame loop: a click in window pixels lands on the button at the
// matching design point of the letterboxed frame; focus loss and return pause and resume.
TEST(EngineWindow, PumpedClicksMapToDesignUnitsAndFocusPauses) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  EngineOptions options;
  options.display = DisplayMode::Windowed;
  options.width = 568;   // half the design frame: 0.5 pixels per unit
  options.height = 400;  // taller than 16:9, so the frame is letterboxed top and bottom
  std::string error;
  auto engine = Engine::Create(options, &error);
  ASSERT_TRUE(engine) << error;
  Scene& scene = engine->GetScene();
  Node& view = scene.CreateNode("View");
  view.SetAnchors({0, 0}, {1, 1});
  view.SetSizeDelta({0, 0});
  view.AddComponent<View>();
  Node& button = scene.CreateNode("Button", &view);
  button.SetLocalPosition({200, 100});
  button.SetSizeDelta({40, 40});
  button.AddComponent<Target>();
  int clicks = 0;
  button.AddComponent<Button>().AddOnClick([&] { ++clicks; });
  auto& pauses = view.AddComponent<PauseLog>();

  Renderer& renderer = *engine->GetRenderer();
  EXPECT_NEAR(renderer.PixelsPerUnit(), 0.5f, 1e-4f);
  Vec2 pixel = renderer.DesignToPixel({200, 100});
  EXPECT_NEAR(pixel.x, 284 + 100, 1);
  EXPECT_NEAR(pixel.y, 200 - 50, 1);  // the frame is centred vertically
  engine->Step(0.016f);
  PushMouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(pixel.x), static_cast<int>(pixel.y));
  PushMouse(SDL_MOUSEBUTTONUP, static_cast<int>(pixel.x) + 2, static_cast<int>(pixel.y));
  engine->Step(0.016f);
  EXPECT_EQ(clicks, 1);
  PushMouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(pixel.x) + 30, static_cast<int>(pixel.y));
  PushMouse(SDL_MOUSEBUTTONUP, static_cast<int>(pixel.x) + 30, static_cast<int>(pixel.y));
  engine->Step(0.016f);
  EXPECT_EQ(clicks, 1);  // 60 units to the right: beside the button

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  engine->Step(0.016f);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  engine->Step(0.016f);
  EXPECT_EQ(pauses.seen, (std::vector<bool>{true, false}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  engine->Step(0.016f);
  EXPECT_TRUE(engine->QuitRequested());
}

void PushKey(SDL_Keycode code, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = code;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// F11 and Alt+Enter toggle full screen in the window itself; the phone's back key reaches the scene.
TEST(EngineWindow, FullScreenKeysAndTheBackKey) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  EngineOptions options;
  options.display = DisplayMode::Windowed;
  options.width = 568;
  options.height = 320;
  std::string error;
  auto engine = Engine::Create(options, &error);
  ASSERT_TRUE(engine) << error;
  std::vector<Key> heard;
  engine->GetScene().Events().SetKeyListener([&](Key key) { heard.push_back(key); });
  Window& window = *engine->GetWindow();
  EXPECT_FALSE(window.IsFullscreen());
  PushKey(SDLK_F11);
  engine->Step(0.016f);
  EXPECT_TRUE(window.IsFullscreen());
  PushKey(SDLK_RETURN, KMOD_LALT);
  engine->Step(0.016f);
  EXPECT_FALSE(window.IsFullscreen());
  PushKey(SDLK_RETURN);  // Enter alone is a key like any other
  PushKey(SDLK_AC_BACK);
  PushKey(SDLK_ESCAPE);
  engine->Step(0.016f);
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_EQ(heard, (std::vector<Key>{Key::Enter, Key::Back, Key::Escape}));
}

}  // namespace
}  // namespace engine
