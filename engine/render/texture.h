#pragma once
// A picture in memory (an ARGB8888 SDL surface) that sprites and baked labels draw from.
// Shared by shared_ptr: sprites, labels and draw lists of the current frame hold it; each
// renderer uploads it lazily and frees its copy once the texture is gone.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture {
 public:
  // Takes ownership of `surface`, converting it to ARGB8888 when needed. nullptr when
  // `surface` is null or the conversion fails.
  static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface);
  // Loads a PNG (or any format SDL_image reads); nullptr when it cannot be read.
  static std::shared_ptr<Texture> Load(const std::string& file);
  // Decodes PNG or JPEG bytes (a downloaded picture); nullptr when they are not a picture.
  static std::shared_ptr<Texture> Decode(const void* data, size_t size);
  // A blank (transparent) texture of w x h pixels.
  static std::shared_ptr<Texture> Create(int w, int h);

  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int Width() const { return _surface->w; }
  int Height() const { return _surface->h; }
  SDL_Surface* Surface() const { return _surface; }
  // True when every pixel is fully opaque. Computed on first use: fill a texture before drawing it.
  bool IsOpaque() const;
  // Unique for the process; renderers key their uploaded copies by it.
  uint64_t Id() const { return _id; }
  // Writes the picture to a file; false (and logged) on failure. JPEG drops the alpha channel.
  bool SavePng(const std::string& file) const;
  bool SaveJpg(const std::string& file, int quality = 90) const;
  // Straight-alpha ARGB of one pixel (for tests and hit checks).
  uint32_t PixelAt(int x, int y) const;

  // Ids of textures destroyed since the last call (one queue per consumer slot).
  static std::vector<uint64_t> TakeReleased(int consumer);
  static int RegisterConsumer();
  static void UnregisterConsumer(int consumer);

 private:
  explicit Texture(SDL_Surface* surface);
  SDL_Surface* _surface;
  uint64_t _id;
  mutable int _opaque = -1;  // -1 not known yet
};

}  // namespace engine
