#pragma once
// Renderer on an SDL_Renderer, shared by the window backend (hardware where present) and the
// headless software backend. Owns the uploaded copies of textures, keyed by texture id, and
// frees a copy when its texture is destroyed.

#include <SDL.h>

#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

class Texture;

class SdlRenderer : public Renderer {
 public:
  ~SdlRenderer() override;

  void SetDesignSize(Vec2 size) override;
  void BeginFrame(const Color& clear) override;
  void Draw(const DrawContext& list) override;
  void EndFrame() override;

  Vec2 OutputSize() const override;
  float PixelsPerUnit() const override { return _scale; }
  Vec2 DesignToPixel(Vec2 design) const override;
  Vec2 PixelToDesign(Vec2 pixel) const override;
  const RenderStats& LastFrameStats() const override { return _stats; }

  SDL_Renderer* Native() const { return _renderer; }

 protected:
  SdlRenderer() = default;
  // Takes ownership of `renderer`.
  void Attach(SDL_Renderer* renderer);
  void UpdateMapping();
  // Frees the uploaded textures and the SDL renderer (before a subclass frees its target).
  void Shutdown();
  // Reads the current render target into a new ARGB8888 surface (caller frees).
  SDL_Surface* ReadPixels();
  static bool SavePng(SDL_Surface* surface, const std::string& path);
  // A backend may draw an axis-aligned quad itself (src in texture pixels, dst and clip in output
  // pixels, texture nullptr for a solid colour); false leaves it to SDL.
  virtual bool BlitDirect(const Texture* texture, const SDL_Rect& src, const SDL_Rect& dst,
                          const SDL_Rect& clip, SDL_Color tint) {
    (void)texture, (void)src, (void)dst, (void)clip, (void)tint;
    return false;
  }

  // A backend may draw a rotated or sheared quad itself, filtered (`quad` in output pixels:
  // bottom-left, bottom-right, top-right, top-left, with texture coordinates); false leaves it to
  // SDL's geometry.
  virtual bool QuadDirect(const Texture* texture, const SDL_Vertex* quad, const SDL_Rect& clip,
                          SDL_Color tint) {
    (void)texture, (void)quad, (void)clip, (void)tint;
    return false;
  }

  SDL_Renderer* _renderer = nullptr;
  bool _queued = false;  // SDL holds draws not yet flushed to the target

 private:
  SDL_Texture* Upload(const Texture& texture);
  void DropReleased();

  Vec2 _design{1136, 640};
  float _scale = 1;
  Vec2 _offset;  // pixel position of the design frame's top-left corner
  int _outW = 0, _outH = 0;
  int _consumer = 0;
  std::unordered_map<uint64_t, SDL_Texture*> _uploaded;
  std::vector<SDL_Vertex> _scratch;
  RenderStats _stats, _building;
};

}  // namespace engine
