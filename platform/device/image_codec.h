#pragma once
// PNG and JPEG encoding and decoding of RGBA pictures (profile pictures and banners kept in the
// cache directory), on SDL_image.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom, R G B A
};

class ImageCodec {
 public:
  // Any format SDL_image reads (PNG, JPEG, ...); nullopt with `problem` filled when unreadable.
  static std::optional<RgbaImage> Decode(std::span<const uint8_t> bytes, std::string* problem = nullptr);
  // Empty when the image is malformed or the encoder fails.
  static std::vector<uint8_t> EncodePng(const RgbaImage& image);
  static std::vector<uint8_t> EncodeJpeg(const RgbaImage& image, int quality = 90);
};

}  // namespace platform
