/*
 * Draws a PNG in memory from a text and a size. The hash of the text picks two colours, a pixel
 * loop blends them into raw rows, zlib packs the rows, and Chunk gives each part the framing PNG
 * requires. No state is shared between calls.
 */
#include "server/picture.h"

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace server {
namespace {

void PutU32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xff);
}

// The length counts the data alone, while the checksum also covers the four type letters, so type
// and data are joined first.
void Chunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace

std::string DrawPicture(const std::string& seed, int width, int height) {
  uint32_t h = static_cast<uint32_t>(std::hash<std::string>()(seed));
  const uint8_t a[3] = {uint8_t(60 + (h & 0x7f)), uint8_t(40 + ((h >> 7) & 0x7f)),
                        uint8_t(90 + ((h >> 14) & 0x7f))};
  // Nothing wraps below zero: a[2] is 90 to 217, so the middle value stays between 92 and 155.
  const uint8_t b[3] = {uint8_t(255 - a[1]), uint8_t(200 - (a[2] >> 1)), uint8_t(120 + ((h >> 21) & 0x7f))};
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      float t = static_cast<float>(x + y) / static_cast<float>(width + height);
      bool stripe = ((x + y) / 24) % 2 == 0;
      bool frame = x < 6 || y < 6 || x >= width - 6 || y >= height - 6;
      for (int c = 0; c < 3; ++c) {
        float v = a[c] * (1 - t) + b[c] * t;
        if (stripe) v *= 0.88f;
        if (frame) v = 250;
        raw.push_back(static_cast<uint8_t>(v));
      }
    }
  }
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  // compress2 takes size as the room available and writes back the length used, which the resize
  // then cuts to.
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, raw.data(), raw.size(), 6);
  packed.resize(size);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  // The explicit 5 keeps the zero bytes; a plain literal would end at the first.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace server
