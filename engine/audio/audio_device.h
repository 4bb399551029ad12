// The audio output the AudioSource components play through. One device is chosen at start:
// SDL_mixer when it opens, else (or when asked) the silent device, which plays nothing but keeps
// time like a real one. Both record every play (clip, time, volume, one-shot or not) so that tests
// and automation runs can assert what was heard.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

using VoiceId = uint64_t;  // 0 is "no voice"

enum class AudioLoop { Once, Loop };
enum class AudioPlayKind { Main, OneShot };
enum class AudioOutput {
  Auto,    // SDL_mixer when the audio device opens, else silent
  Silent,  // never touch the sound card (CI, headless runs)
};

struct PlayRecord {
  std::string clip;  // the clip's name
  double time = 0;   // device time (unscaled seconds of the frame clock) when it started
  float volume = 1;
  bool one_shot = false;
  bool loop = false;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Chooses and opens the device for this run.
  static std::unique_ptr<AudioDevice> Open(AudioOutput output);
  // The device the components play through; a silent device until one is installed.
  static AudioDevice& Current();
  // Installs `device` (nullptr: back to a fresh silent one) and returns the previous one. Voices of
  // the previous device are treated as ended by the components.
  static std::unique_ptr<AudioDevice> Install(std::unique_ptr<AudioDevice> device);

  // A clip by resource path (through the engine's resources manifest) or by file path; cached.
  // nullptr when neither knows it or the device cannot read it.
  std::shared_ptr<const AudioClip> LoadClip(const std::string& path);

  virtual const char* Name() const = 0;
  virtual VoiceId Play(const AudioClip& clip, float volume, AudioLoop loop, AudioPlayKind kind) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  // Names of the clips sounding now, in start order.
  virtual std::vector<std::string> PlayingClips() const = 0;

  // Moves the device clock (unscaled frame time); idempotent within a frame. Every AudioSource
  // does this in its Update; the frame loop should too, so voices end when no source is left.
  virtual void Update(double now) { _now = now; }
  double Now() const { return _now; }

  const std::vector<PlayRecord>& Records() const { return _records; }
  void ClearRecords() { _records.clear(); }
  // Distinguishes devices over the process's life, so that a voice id is never read on another one.
  uint64_t Serial() const { return _serial; }

 protected:
  AudioDevice();
  // Makes a loaded clip ready to play (decoding it, for a real device); false when it cannot.
  virtual bool Prepare(const AudioClip& clip) = 0;
  void Record(const AudioClip& clip, float volume, AudioLoop loop, AudioPlayKind kind);

 private:
  double _now = 0;
  uint64_t _serial;
  std::vector<PlayRecord> _records;
  std::map<std::string, std::shared_ptr<const AudioClip>> _clips;
};

}  // namespace engine
