// The audio device on SDL_mixer: each voice is a mixer channel; clips are decoded once per file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"

struct Mix_Chunk;

namespace engine {

class MixerAudioDevice final : public AudioDevice {
 public:
  // Opens SDL audio and the mixer; nullptr (logged) when there is no usable output.
  static std::unique_ptr<MixerAudioDevice> Open();
  ~MixerAudioDevice() override;

  const char* Name() const override { return "sdl_mixer"; }
  VoiceId Play(const AudioClip& clip, float volume, AudioLoop loop, AudioPlayKind kind) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  std::vector<std::string> PlayingClips() const override;

 protected:
  bool Prepare(const AudioClip& clip) override;

 private:
  MixerAudioDevice() = default;
  int ChannelOf(VoiceId voice) const;

  struct Channel {
    VoiceId voice = 0;
    std::string clip;
    uint64_t started = 0;  // start order, for PlayingClips
  };
  std::map<std::string, Mix_Chunk*> _chunks;  // by file
  std::vector<Channel> _channels;
  VoiceId _next = 1;
  uint64_t _started = 0;
};

}  // namespace engine
