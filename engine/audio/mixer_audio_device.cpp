#include "engine/audio/mixer_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace engine {

namespace {

constexpr int INITIAL_CHANNELS = 16;
constexpr int MAX_CHANNELS = 256;

int MixerVolume(float volume) {
  return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SDL_Log("audio: no sound output (%s); playing silently", SDL_GetError());
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    SDL_Log("audio: cannot open the mixer (%s); playing silently", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<MixerAudioDevice> device(new MixerAudioDevice());
  device->_channels.resize(static_cast<size_t>(Mix_AllocateChannels(INITIAL_CHANNELS)));
  return device;
}

MixerAudioDevice::~MixerAudioDevice() {
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : _chunks) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudioDevice::Prepare(const AudioClip& clip) {
  if (_chunks.contains(clip.file)) return true;
  Mix_Chunk* chunk = Mix_LoadWAV(clip.file.c_str());
  if (!chunk) {
    SDL_Log("audio: cannot read %s for %s (%s)", clip.file.c_str(), clip.name.c_str(), Mix_GetError());
    return false;
  }
  _chunks.emplace(clip.file, chunk);
  return true;
}

VoiceId MixerAudioDevice::Play(const AudioClip& clip, float volume, AudioLoop loop, AudioPlayKind kind) {
  auto chunk = _chunks.find(clip.file);
  if (chunk == _chunks.end() && (!Prepare(clip) || (chunk = _chunks.find(clip.file)) == _chunks.end()))
    return 0;
  const int loops = loop == AudioLoop::Loop ? -1 : 0;
  int channel = Mix_PlayChannel(-1, chunk->second, loops);
  if (channel < 0 && static_cast<int>(_channels.size()) < MAX_CHANNELS) {
    // Every channel is busy: more channels rather than a dropped sound.
    _channels.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(_channels.size()) * 2)));
    channel = Mix_PlayChannel(-1, chunk->second, loops);
  }
  if (channel < 0) return 0;
  Mix_Volume(channel, MixerVolume(volume));
  Record(clip, volume, loop, kind);
  const VoiceId id = _next++;
  _channels[static_cast<size_t>(channel)] = {id, clip.name, ++_started};
  return id;
}

int MixerAudioDevice::ChannelOf(VoiceId voice) const {
  if (voice == 0) return -1;
  for (size_t i = 0; i < _channels.size(); ++i) {
    if (_channels[i].voice == voice) return static_cast<int>(i);
  }
  return -1;
}

void MixerAudioDevice::Stop(VoiceId voice) {
  const int channel = ChannelOf(voice);
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  _channels[static_cast<size_t>(channel)] = {};
}

void MixerAudioDevice::SetVolume(VoiceId voice, float volume) {
  if (const int channel = ChannelOf(voice); channel >= 0) Mix_Volume(channel, MixerVolume(volume));
}

bool MixerAudioDevice::IsPlaying(VoiceId voice) const {
  const int channel = ChannelOf(voice);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

std::vector<std::string> MixerAudioDevice::PlayingClips() const {
  std::vector<const Channel*> sounding;
  for (size_t i = 0; i < _channels.size(); ++i) {
    if (_channels[i].voice != 0 && Mix_Playing(static_cast<int>(i))) sounding.push_back(&_channels[i]);
  }
  std::sort(sounding.begin(), sounding.end(),
            [](const Channel* a, const Channel* b) { return a->started < b->started; });
  std::vector<std::string> clips;
  for (const Channel* channel : sounding) clips.push_back(channel->clip);
  return clips;
}

}  // namespace engine
