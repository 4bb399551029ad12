/*
 * Drives one main voice, a list of one-shots and an optional delayed start on the current audio
 * device. Play, and Update once a delay is over, go through StartMain, which replaces the main
 * voice. Voice ids are kept with the serial of the device that issued them, and that serial is
 * checked before an id is used, since the device can be replaced between calls.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/node.h"
#include "engine/scene.h"

namespace engine {

AudioDevice& AudioSource::Device() const {
  AudioDevice& device = AudioDevice::Current();
  // Several sources may do this in one frame; the device takes the same time each time.
  device.Update(GetScene().Time().unscaled_time);
  return device;
}

// Each device numbers its voices from 1, so an id from a replaced device could match a different
// voice on the new one.
bool AudioSource::Owns(VoiceId voice) const {
  return voice != 0 && _device_serial == AudioDevice::Current().Serial();
}

void AudioSource::SetClip(const std::string& path) {
  _clip = AudioDevice::Current().LoadClip(path);
}

void AudioSource::SetVolume(float volume) {
  _volume = std::clamp(volume, 0.0f, 1.0f);
  if (Owns(_main)) Device().SetVolume(_main, _volume);
}

void AudioSource::StartMain() {
  AudioDevice& device = Device();
  if (Owns(_main)) device.Stop(_main);
  _main = 0;
  if (!_clip) return;
  // Must come before taking the new serial, which would make the old device's one-shot ids look
  // valid.
  if (_device_serial != device.Serial()) _one_shots.clear();
  _device_serial = device.Serial();
  _main = device.Play(*_clip, _volume, _loop ? AudioLoop::Loop : AudioLoop::Once, AudioPlayKind::Main);
}

void AudioSource::Play() {
  _play_at.reset();
  if (!IsActiveAndEnabled()) return;  // as with any engine: a disabled source stays silent
  StartMain();
}

void AudioSource::PlayDelayed(float seconds) {
  if (seconds <= 0 || !IsActiveAndEnabled()) {
    Play();
    return;
  }
  if (Owns(_main)) Device().Stop(_main);
  _main = 0;
  _play_at = GetScene().Time().unscaled_time + seconds;
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume_scale) {
  if (!clip || !IsActiveAndEnabled()) return;
  AudioDevice& device = Device();
  if (_device_serial != device.Serial()) {
    _main = 0;
    _one_shots.clear();
    _device_serial = device.Serial();
  }
  // Drops finished one-shots so the list doesn't grow with each call.
  std::erase_if(_one_shots, [&](VoiceId v) { return !device.IsPlaying(v); });
  const float volume = std::clamp(_volume * volume_scale, 0.0f, 1.0f);
  if (VoiceId voice = device.Play(*clip, volume, AudioLoop::Once, AudioPlayKind::OneShot))
    _one_shots.push_back(voice);
}

void AudioSource::PlayOneShot(const std::string& path, float volume_scale) {
  PlayOneShot(AudioDevice::Current().LoadClip(path), volume_scale);
}

void AudioSource::Stop() {
  _play_at.reset();
  if (_device_serial == AudioDevice::Current().Serial()) {
    AudioDevice& device = Device();
    if (_main) device.Stop(_main);
    for (VoiceId voice : _one_shots) device.Stop(voice);
  }
  _main = 0;
  _one_shots.clear();
}

bool AudioSource::IsPlaying() const {
  if (_play_at) return _clip != nullptr;
  return Owns(_main) && Device().IsPlaying(_main);
}

void AudioSource::Update(float) {
  AudioDevice& device = Device();  // keeps the device clock with the frames while sources exist
  (void)device;
  // The tolerance absorbs rounding in summed frame times: ten frames of 0.1 s may land just under
  // a 1.0 s deadline and should still start the voice on the tenth.
  if (!_play_at || GetScene().Time().unscaled_time < *_play_at - 1e-6) return;
  _play_at.reset();
  StartMain();
}

}  // namespace engine
