/*
 * Draws frames to a window, through an offscreen texture where possible. BeginFrame redirects
 * drawing into the target, EndFrame copies it to the window and presents it, and Screenshot can
 * read it afterwards. When no target can be had, the same calls draw straight to the window.
 */
#include "engine/render/window_renderer.h"

namespace engine {

std::unique_ptr<WindowRenderer> WindowRenderer::Create(SDL_Window* window, VSync vsync) {
  Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  if (vsync == VSync::On) flags |= SDL_RENDERER_PRESENTVSYNC;
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
  // The software fallback is created without the vsync flag.
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    SDL_Log("render: no renderer for the window: %s", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<WindowRenderer> out(new WindowRenderer());
  out->_useTarget = SDL_RenderTargetSupported(r);
  out->Attach(r);
  return out;
}

WindowRenderer::~WindowRenderer() {
  // The target belongs to the renderer, so it is released before Shutdown.
  if (_target) SDL_DestroyTexture(_target);
  _target = nullptr;
  Shutdown();
}

bool WindowRenderer::EnsureTarget() {
  if (!_useTarget) return false;
  // With a target bound, SDL reports the target's size as the output size, and a resized window
  // would go unnoticed.
  SDL_SetRenderTarget(_renderer, nullptr);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(_renderer, &w, &h);
  if (_target && w == _targetW && h == _targetH) return true;
  if (_target) SDL_DestroyTexture(_target);
  _target = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!_target) {
    SDL_Log("render: no offscreen target (%s); screenshots read the back buffer", SDL_GetError());
    // Turned off for good, so later frames neither retry nor log again.
    _useTarget = false;
    return false;
  }
  _targetW = w, _targetH = h;
  return true;
}

void WindowRenderer::BeginFrame(const Color& clear) {
  if (EnsureTarget()) SDL_SetRenderTarget(_renderer, _target);
  SdlRenderer::BeginFrame(clear);
}

void WindowRenderer::EndFrame() {
  SdlRenderer::EndFrame();
  if (_useTarget && _target) {
    SDL_SetRenderTarget(_renderer, nullptr);
    SDL_SetTextureColorMod(_target, 255, 255, 255);
    SDL_SetTextureAlphaMod(_target, 255);
    // Replaces the window's pixels outright, so translucent pixels in the target do not mix with
    // old back buffer content.
    SDL_SetTextureBlendMode(_target, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(_renderer, _target, nullptr, nullptr);
  }
  SDL_RenderPresent(_renderer);
}

bool WindowRenderer::Screenshot(const std::string& path) {
  SDL_Texture* previous = SDL_GetRenderTarget(_renderer);
  if (_useTarget && _target) SDL_SetRenderTarget(_renderer, _target);
  SDL_Surface* s = ReadPixels();
  // Restores the earlier target, so a capture in mid-frame does not divert the rest of the
  // drawing.
  SDL_SetRenderTarget(_renderer, previous);
  bool ok = SavePng(s, path);
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace engine
