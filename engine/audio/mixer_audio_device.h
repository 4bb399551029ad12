// The audio device on SDL_mixer: each voice is a mixer channel; clips are decoded once per file.
// Loading a clip only checks its file; a worker thread decodes clips in the order they were
// loaded, so a game that loads every sound at start shows its first frame at once. A clip played
// before the worker reached it is decoded right then (or waited for, if the worker is on it).
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
  // The decoded chunk of `file` (nullptr when it cannot be decoded), taking it from the worker.
  Mix_Chunk* Chunk(const std::string& file);
  void Work();

  struct Channel {
    VoiceId voice = 0;
    std::string clip;
    uint64_t started = 0;  // start order, for PlayingClips
  };
  std::map<std::string, Mix_Chunk*> _chunks;  // by file, decoded (nullptr: undecodable); main thread only
  // Shared with the worker, under _mutex.
  std::mutex _mutex;
  std::condition_variable _changed;
  std::deque<std::string> _queue;              // files waiting to be decoded
  std::string _decoding;                       // the file the worker decodes now
  std::map<std::string, Mix_Chunk*> _decoded;  // finished by the worker, not yet taken
  bool _stopping = false;
  std::thread _worker;
  std::vector<Channel> _channels;
  VoiceId _next = 1;
  uint64_t _started = 0;
};

}  // namespace engine
