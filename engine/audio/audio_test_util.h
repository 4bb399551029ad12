// Test helpers: a generated WAV file and a manifest naming sounds, in the test's temp folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine::testing_audio {

// A mono 16-bit tone of `seconds` at 22050 Hz.
inline void WriteWav(const std::filesystem::path& path, float seconds) {
  const uint32_t rate = 22050, frames = static_cast<uint32_t>(seconds * rate), data = frames * 2;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(data);
  for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>((i / 25) % 2 ? 8000 : -8000));
}

}  // namespace engine::testing_audio
