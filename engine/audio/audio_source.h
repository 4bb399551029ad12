// A sound source on a node: one clip with its volume and loop flag played as the source's main
// voice, plus any number of one-shots layered over it. Plays through AudioDevice::Current(); the
// node owns the source, and the source's voices end with it. Delays run on unscaled frame time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/component.h"

namespace engine {

class AudioSource : public Component {
 public:
  const char* TypeName() const override { return "AudioSource"; }

  const std::shared_ptr<const AudioClip>& GetClip() const { return _clip; }
  void SetClip(std::shared_ptr<const AudioClip> clip) { _clip = std::move(clip); }
  // By resource path ("Sounds/bingo") or file path; an unknown one leaves no clip (logged).
  void SetClip(const std::string& path);

  float GetVolume() const { return _volume; }
  void SetVolume(float volume);  // clamped to 0..1, applies to the main voice at once
  bool GetLoop() const { return _loop; }
  void SetLoop(bool loop) { _loop = loop; }

  // The play operations do nothing while the source is disabled or its node inactive.
  // (Re)starts the clip as the main voice, cutting off the previous main voice (not one-shots).
  void Play();
  // Plays the main voice after `seconds`; a later Play, PlayDelayed or Stop replaces it.
  void PlayDelayed(float seconds);
  // Plays `clip` once at volume × `volume_scale`, over whatever else plays.
  void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume_scale = 1);
  void PlayOneShot(const std::string& path, float volume_scale = 1);
  // Stops the main voice, a pending delayed play and every one-shot of this source.
  void Stop();
  // The main voice sounds or waits for its delay.
  bool IsPlaying() const;

  void Update(float dt) override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

 private:
  AudioDevice& Device() const;  // brought to the current frame time
  bool Owns(VoiceId voice) const;
  void StartMain();

  std::shared_ptr<const AudioClip> _clip;
  float _volume = 1;
  bool _loop = false;
  VoiceId _main = 0;
  std::vector<VoiceId> _one_shots;
  uint64_t _device_serial = 0;     // the device the voices above belong to
  std::optional<double> _play_at;  // unscaled frame time of a pending delayed play
};

}  // namespace engine
