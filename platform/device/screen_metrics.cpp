/*
 * Fills the metrics from the window if there is one, otherwise from the current mode of display 0.
 */
#include "platform/device/screen_metrics.h"

#include <SDL.h>

namespace platform {

std::optional<ScreenMetrics> ScreenMetrics::FromSdl(SDL_Window* window) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetNumVideoDisplays() < 1) return std::nullopt;
  ScreenMetrics metrics;
  int display = 0;
  if (window) {
    SDL_GetWindowSizeInPixels(window, &metrics.width, &metrics.height);
    display = SDL_GetWindowDisplayIndex(window);
    // SDL reports failure as a negative index; the first display then supplies the dpi.
    if (display < 0) display = 0;
  } else {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return std::nullopt;
    metrics.width = mode.w;
    metrics.height = mode.h;
  }
  metrics.safe_area = {0, 0, metrics.width, metrics.height};
  float diagonal = 0, horizontal = 0, vertical = 0;
  // Without a usable answer dpi keeps its default.
  if (SDL_GetDisplayDPI(display, &diagonal, &horizontal, &vertical) == 0 && diagonal > 0)
    metrics.dpi = diagonal;
  return metrics;
}

}  // namespace platform
