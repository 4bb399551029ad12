/*
 * Wraps SDL surfaces as shared textures and tells renderers when one has died. The loading,
 * decoding and blank-creation paths all end in FromSurface, so a Texture always owns a non-null
 * ARGB8888 surface, which the pixel readers rely on. The destructor posts the id to the queue of
 * each registered consumer, and a consumer collects its own queue through TakeReleased. The queues
 * and the id counter have no lock.
 */
#include "engine/render/texture.h"

#include <SDL_image.h>

#include <map>

namespace engine {

namespace {

// Counts up from 1 and ids are not reused, so a late release cannot hit a newer texture.
uint64_t g_next_id = 1;

// Renderers are few and live on the main thread; each keeps its own queue of dead ids.
// Never destroyed: textures held by other statics (the resource cache) die after it at exit.
std::map<int, std::vector<uint64_t>>& Consumers() {
  static auto* consumers = new std::map<int, std::vector<uint64_t>>;
  return *consumers;
}

}  // namespace

Texture::Texture(SDL_Surface* surface) : _surface(surface), _id(g_next_id++) {}

Texture::~Texture() {
  SDL_FreeSurface(_surface);
  // Consumers get the id whether or not they ever uploaded the texture, so they must accept ids
  // they do not know.
  for (auto& [id, queue] : Consumers()) queue.push_back(_id);
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface) {
  if (!surface) return nullptr;
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    // The source is owned from here on, so it is freed before the result is checked, on failure
    // too.
    SDL_FreeSurface(surface);
    if (!converted) return nullptr;
    surface = converted;
  }
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
  return std::shared_ptr<Texture>(new Texture(surface));
}

std::shared_ptr<Texture> Texture::Load(const std::string& file) {
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) return nullptr;
  return FromSurface(s);
}

std::shared_ptr<Texture> Texture::Decode(const void* data, size_t size) {
  // SDL takes the length as an int; a larger size would turn wrong in the cast below.
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  // The 1 makes SDL_image close the stream, also when decoding fails; FromSurface then turns the
  // null surface into nullptr.
  return FromSurface(IMG_Load_RW(rw, 1));
}

bool Texture::SavePng(const std::string& file) const {
  if (IMG_SavePNG(_surface, file.c_str()) == 0) return true;
  SDL_Log("texture: cannot write '%s': %s", file.c_str(), IMG_GetError());
  return false;
}

bool Texture::SaveJpg(const std::string& file, int quality) const {
  if (IMG_SaveJPG(_surface, file.c_str(), quality) == 0) return true;
  SDL_Log("texture: cannot write '%s': %s", file.c_str(), IMG_GetError());
  return false;
}

std::shared_ptr<Texture> Texture::Create(int w, int h) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;  // SDL hands out new surfaces cleared
  return FromSurface(s);
}

bool Texture::IsOpaque() const {
  if (_opaque < 0) {
    _opaque = 1;
    for (int y = 0; y < _surface->h && _opaque; ++y) {
      // Rows are stepped by pitch in bytes, since SDL may pad them beyond width * 4.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(_surface->pixels) +
                                                          y * _surface->pitch);
      for (int x = 0; x < _surface->w; ++x)
        if ((row[x] >> 24) != 255) {
          _opaque = 0;
          break;
        }
    }
  }
  return _opaque == 1;
}

uint32_t Texture::PixelAt(int x, int y) const {
  // Outside the picture the answer is 0, the same as a fully transparent pixel.
  if (x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return 0;
  const auto* row = static_cast<const uint8_t*>(_surface->pixels) + y * _surface->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x];
}

std::vector<uint64_t> Texture::TakeReleased(int consumer) {
  auto& c = Consumers();
  auto it = c.find(consumer);
  if (it == c.end()) return {};
  std::vector<uint64_t> out;
  // Swapping hands over the queue and leaves an empty one, so an id is delivered once per
  // consumer.
  out.swap(it->second);
  return out;
}

int Texture::RegisterConsumer() {
  static int next = 1;
  int id = next++;
  // Indexing creates the empty queue; only textures destroyed after this are reported to it.
  Consumers()[id];
  return id;
}

void Texture::UnregisterConsumer(int consumer) {
  Consumers().erase(consumer);
}

}  // namespace engine
