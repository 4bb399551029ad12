#include "engine/render/software_renderer.h"

namespace engine {

std::unique_ptr<SoftwareRenderer> SoftwareRenderer::Create(int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    SDL_Log("render: cannot create a %dx%d frame: %s", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    SDL_Log("render: cannot create the software renderer: %s", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  std::unique_ptr<SoftwareRenderer> out(new SoftwareRenderer());
  out->_surface = surface;
  out->Attach(r);
  return out;
}

SoftwareRenderer::~SoftwareRenderer() {
  // The renderer draws into the surface, so it goes first.
  Shutdown();
  SDL_FreeSurface(_surface);
}

bool SoftwareRenderer::Screenshot(const std::string& path) {
  SDL_Surface* s = ReadPixels();
  bool ok = SavePng(s, path);
  SDL_FreeSurface(s);
  return ok;
}

uint32_t SoftwareRenderer::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return 0;
  const auto* row = static_cast<const uint8_t*>(_surface->pixels) + y * _surface->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x];
}

}  // namespace engine
