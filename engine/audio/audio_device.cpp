/*
 * Keeps the process's current audio device in one slot and turns paths into shared clips. Open
 * picks a device, Install puts it in the slot and hands the old one to the caller, and Current
 * fills an empty slot with a silent device so that it has something to return. LoadClip resolves a
 * path, lets the concrete device prepare the clip, then caches it in that device.
 */
#include "engine/audio/audio_device.h"

#include <SDL.h>

#include <atomic>
#include <filesystem>

#include "engine/audio/mixer_audio_device.h"
#include "engine/audio/silent_audio_device.h"
#include "engine/render/resources.h"

namespace engine {

namespace {

std::unique_ptr<AudioDevice>& Installed() {
  static std::unique_ptr<AudioDevice> device;
  return device;
}

// Length of a WAV file from its header; 0 for other formats.
float WavDuration(const std::string& file) {
  SDL_AudioSpec format{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.c_str(), &format, &buffer, &length)) return 0;
  SDL_FreeWAV(buffer);
  // Bytes for one sample across the channels: 16-bit mono gives 16 / 8 * 1 = 2, so 44100 bytes at
  // 22050 Hz last 1 second.
  const int frame_bytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
  return frame_bytes > 0 && format.freq > 0 ? static_cast<float>(length) / (frame_bytes * format.freq) : 0;
}

}  // namespace

AudioDevice::AudioDevice() {
  // Starts at 1 because AudioSource uses serial 0 for having no device yet.
  static std::atomic<uint64_t> next{1};
  _serial = next++;
}

std::unique_ptr<AudioDevice> AudioDevice::Open(AudioOutput output) {
  if (output == AudioOutput::Auto) {
    if (auto mixer = MixerAudioDevice::Open()) return mixer;
  }
  return std::make_unique<SilentAudioDevice>();
}

AudioDevice& AudioDevice::Current() {
  if (!Installed()) Installed() = std::make_unique<SilentAudioDevice>();
  return *Installed();
}

std::unique_ptr<AudioDevice> AudioDevice::Install(std::unique_ptr<AudioDevice> device) {
  auto previous = std::move(Installed());
  Installed() = device ? std::move(device) : std::make_unique<SilentAudioDevice>();
  return previous;
}

std::shared_ptr<const AudioClip> AudioDevice::LoadClip(const std::string& path) {
  if (path.empty()) return nullptr;
  if (auto it = _clips.find(path); it != _clips.end()) return it->second;
  auto clip = std::make_shared<AudioClip>();
  clip->name = path;
  std::error_code code;
  if (std::filesystem::is_regular_file(path, code)) {
    clip->file = path;
    clip->duration = WavDuration(path);
  } else if (auto sound = Resources::Instance().GetSound(path)) {
    clip->file = sound->file;
    clip->duration = sound->duration > 0 ? sound->duration : WavDuration(sound->file);
  } else {
    return nullptr;  // Resources logged and recorded the miss
  }
  // Failures are not cached, so a later call with the same path tries again.
  if (!Prepare(*clip)) return nullptr;
  _clips.emplace(path, clip);
  return clip;
}

void AudioDevice::Record(const AudioClip& clip, float volume, AudioLoop loop, AudioPlayKind kind) {
  _records.push_back({clip.name, _now, volume, kind == AudioPlayKind::OneShot, loop == AudioLoop::Loop});
}

}  // namespace engine
