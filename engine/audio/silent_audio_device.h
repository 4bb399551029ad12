// The audio device of headless runs and CI: plays nothing, but a voice lasts its clip's length on
// the device clock (a looping one until stopped), so playing flags behave as with real output.
#pragma once

#include <vector>

#include "engine/audio/audio_device.h"

namespace engine {

class SilentAudioDevice final : public AudioDevice {
 public:
  const char* Name() const override { return "silent"; }
  VoiceId Play(const AudioClip& clip, float volume, AudioLoop loop, AudioPlayKind kind) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  std::vector<std::string> PlayingClips() const override;
  void Update(double now) override;

 protected:
  bool Prepare(const AudioClip&) override { return true; }

 private:
  struct Voice {
    VoiceId id;
    std::string clip;
    double ends;  // device time; ignored when looping
    bool loop;
    float volume;
  };
  bool Sounding(const Voice& voice) const { return voice.loop || Now() < voice.ends; }

  std::vector<Voice> _voices;
  VoiceId _next = 1;
};

}  // namespace engine
