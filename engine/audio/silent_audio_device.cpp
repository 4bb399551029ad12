/*
 * Simulates playback with a list of voices that each hold an end time on the device clock. Play
 * appends a voice, and Update moves the clock and then removes the ones that have run out, which
 * leaves the list in start order.
 */
#include "engine/audio/silent_audio_device.h"

#include <algorithm>

namespace engine {

VoiceId SilentAudioDevice::Play(const AudioClip& clip, float volume, AudioLoop loop, AudioPlayKind kind) {
  Record(clip, volume, loop, kind);
  const VoiceId id = _next++;
  // A 0.9 s clip started at 0.3 ends at 1.2; a clip of unknown length (0) ends at once unless it
  // loops.
  _voices.push_back({id, clip.name, Now() + clip.duration, loop == AudioLoop::Loop, volume});
  return id;
}

void SilentAudioDevice::Stop(VoiceId voice) {
  std::erase_if(_voices, [voice](const Voice& v) { return v.id == voice; });
}

void SilentAudioDevice::SetVolume(VoiceId voice, float volume) {
  for (auto& v : _voices) {
    if (v.id == voice) v.volume = volume;
  }
}

bool SilentAudioDevice::IsPlaying(VoiceId voice) const {
  return std::any_of(_voices.begin(), _voices.end(),
                     [&](const Voice& v) { return v.id == voice && Sounding(v); });
}

std::vector<std::string> SilentAudioDevice::PlayingClips() const {
  std::vector<std::string> clips;
  for (const auto& v : _voices) {
    if (Sounding(v)) clips.push_back(v.clip);
  }
  return clips;
}

void SilentAudioDevice::Update(double now) {
  // The clock must move first, since Sounding compares against it.
  AudioDevice::Update(now);
  std::erase_if(_voices, [this](const Voice& v) { return !Sounding(v); });
}

}  // namespace engine
