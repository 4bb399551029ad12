#pragma once
// Screen size, safe area and dots per inch, in pixels. Read from SDL when it has a display (the
// window's size when a window is given), else the headless defaults: the 1136 x 640 design frame.

#include <optional>

struct SDL_Window;

namespace platform {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct ScreenMetrics {
  static constexpr int HEADLESS_WIDTH = 1136;
  static constexpr int HEADLESS_HEIGHT = 640;
  static constexpr float HEADLESS_DPI = 96;

  int width = HEADLESS_WIDTH;
  int height = HEADLESS_HEIGHT;
  PixelRect safe_area{0, 0, HEADLESS_WIDTH, HEADLESS_HEIGHT};  // desktops have no cut-outs
  float dpi = HEADLESS_DPI;
  bool operator==(const ScreenMetrics&) const = default;

  // SDL's view when its video is up and has a display; nullopt otherwise.
  static std::optional<ScreenMetrics> FromSdl(SDL_Window* window = nullptr);
};

}  // namespace platform
