/*
 * Converts between encoded pictures and tightly packed RGBA bytes through SDL surfaces. Decoding
 * loads any supported format, converts it to RGBA and copies it out row by row. Encoding wraps the
 * caller's pixels in a surface without copying them and lets SDL_image write into a vector through
 * VectorStream. Failure shows as nullopt or an empty vector.
 */
#include "platform/device/image_codec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

// call_once lets several threads make their first codec call at the same moment.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// An SDL stream that appends everything written to a byte vector (SDL has no growable memory stream).
struct VectorStream {
  // SDL counts in items, not bytes, so the return value is `count`; anything less would mean a
  // failed write.
  static size_t SDLCALL Write(SDL_RWops* ops, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(ops->hidden.unknown.data1);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size * count);
    return count;
  }
  static Sint64 SDLCALL Size(SDL_RWops* ops) {
    return static_cast<Sint64>(static_cast<std::vector<uint8_t>*>(ops->hidden.unknown.data1)->size());
  }
  // Since data is only appended, the position is always the end. Asking for the current position
  // therefore returns the size, and real seeks are refused.
  static Sint64 SDLCALL Seek(SDL_RWops* ops, Sint64, int whence) {
    return whence == RW_SEEK_CUR ? Size(ops) : -1;
  }
  static size_t SDLCALL Read(SDL_RWops*, void*, size_t, size_t) { return 0; }
  // Frees the stream alone; the vector belongs to the caller and outlives it.
  static int SDLCALL Close(SDL_RWops* ops) {
    SDL_FreeRW(ops);
    return 0;
  }

  static SDL_RWops* Open(std::vector<uint8_t>& out) {
    SDL_RWops* ops = SDL_AllocRW();
    if (!ops) return nullptr;
    ops->size = &Size;
    ops->seek = &Seek;
    ops->read = &Read;
    ops->write = &Write;
    ops->close = &Close;
    ops->type = SDL_RWOPS_UNKNOWN;
    ops->hidden.unknown.data1 = &out;
    return ops;
  }
};

// The sizes are widened before multiplying, so large dimensions do not overflow int. Wrap relies
// on this check, as SDL reads height rows of width * 4 bytes.
bool IsWellFormed(const RgbaImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
}

// The surface borrows the pixels, so the image must outlive it. The const_cast is there only
// because SDL takes a non-const pointer.
SDL_Surface* Wrap(const RgbaImage& image) {
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels.data()), image.width,
                                            image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
}

}  // namespace

std::optional<RgbaImage> ImageCodec::Decode(std::span<const uint8_t> bytes, std::string* problem) {
  InitOnce();
  SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes SDL_image close the stream, on failure as well.
  SDL_Surface* loaded = in ? IMG_Load_RW(in, 1) : nullptr;
  if (!loaded) {
    if (problem) *problem = std::string("cannot decode picture: ") + IMG_GetError();
    return std::nullopt;
  }
  // RGBA32 means the byte order R, G, B, A in memory on both little-endian and big-endian
  // machines.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    if (problem) *problem = std::string("cannot convert picture: ") + SDL_GetError();
    return std::nullopt;
  }
  RgbaImage image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // SDL may pad its rows, so the source advances by pitch and the target by width * 4.
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * rgba->w * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

std::vector<uint8_t> ImageCodec::EncodePng(const RgbaImage& image) {
  std::vector<uint8_t> out;
  if (!IsWellFormed(image)) return out;
  InitOnce();
  SDL_Surface* surface = Wrap(image);
  SDL_RWops* stream = surface ? VectorStream::Open(out) : nullptr;
  // The 1 closes the stream after saving, which ends in VectorStream::Close.
  const bool ok = stream && IMG_SavePNG_RW(surface, stream, 1) == 0;
  SDL_FreeSurface(surface);
  // A failed encoder may have written part of a file already.
  if (!ok) out.clear();
  return out;
}

std::vector<uint8_t> ImageCodec::EncodeJpeg(const RgbaImage& image, int quality) {
  std::vector<uint8_t> out;
  if (!IsWellFormed(image)) return out;
  InitOnce();
  SDL_Surface* surface = Wrap(image);
  SDL_RWops* stream = surface ? VectorStream::Open(out) : nullptr;
  const bool ok = stream && IMG_SaveJPG_RW(surface, stream, 1, quality) == 0;
  SDL_FreeSurface(surface);
  if (!ok) out.clear();
  return out;
}

}  // namespace platform
