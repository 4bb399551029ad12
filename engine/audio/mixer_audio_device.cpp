/*
 * Plays clips on SDL_mixer channels and decodes their files on a worker thread. A file goes from
 * _queue through _decoding to _decoded, guarded by _mutex, until Chunk moves the result into
 * _chunks, which the worker doesn't touch. Play takes the chunk from there, starts it on a free
 * channel and writes the new voice id into that channel's slot. The other voice methods look the
 * id up again, so an id whose slot has been reused simply isn't found.
 */
#include "engine/audio/mixer_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <fstream>

namespace engine {

namespace {

constexpr int INITIAL_CHANNELS = 16;
constexpr int MAX_CHANNELS = 256;

// Scales 0..1 to the mixer's integer range, rounding to nearest: with a maximum of 128, 0.8 gives
// 102.4 + 0.5, cut to 102.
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
  // Sized by what the mixer really allocated, as a slot's index is its channel number.
  device->_channels.resize(static_cast<size_t>(Mix_AllocateChannels(INITIAL_CHANNELS)));
  return device;
}

// The worker is joined first, so nothing adds to the maps while they are freed; a decode in
// progress finishes and lands in _decoded. Channels are halted before their chunks are freed, and
// the mixer is closed after that.
MixerAudioDevice::~MixerAudioDevice() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
    _queue.clear();
  }
  _changed.notify_all();
  if (_worker.joinable()) _worker.join();
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : _chunks)
    if (chunk) Mix_FreeChunk(chunk);
  for (auto& [file, chunk] : _decoded)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// For a new file, true means it can be opened, not that it decodes: a bad one shows up later as a
// 0 from Play. A file already queued, being decoded or finished isn't queued again.
bool MixerAudioDevice::Prepare(const AudioClip& clip) {
  if (_chunks.contains(clip.file)) return _chunks[clip.file] != nullptr;
  if (!std::ifstream(clip.file, std::ios::binary)) {
    SDL_Log("audio: cannot read %s for %s", clip.file.c_str(), clip.name.c_str());
    return false;
  }
  {
    std::lock_guard lock(_mutex);
    if (_decoding == clip.file || _decoded.contains(clip.file) ||
        std::find(_queue.begin(), _queue.end(), clip.file) != _queue.end())
      return true;
    _queue.push_back(clip.file);
    if (!_worker.joinable()) _worker = std::thread([this] { Work(); });
  }
  _changed.notify_all();
  return true;
}

void MixerAudioDevice::Work() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _changed.wait(lock, [this] { return _stopping || !_queue.empty(); });
    if (_stopping) return;
    _decoding = std::move(_queue.front());
    _queue.pop_front();
    std::string file = _decoding;
    // Decoding runs unlocked so that loading and playing other clips needn't wait for it.
    lock.unlock();
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) SDL_Log("audio: cannot decode %s (%s)", file.c_str(), Mix_GetError());
    lock.lock();
    // The result is stored and _decoding cleared under one lock, so a Chunk call waiting for this
    // file finds it on waking. A failure is stored too, as nullptr.
    _decoded[file] = chunk;
    _decoding.clear();
    _changed.notify_all();
  }
}

Mix_Chunk* MixerAudioDevice::Chunk(const std::string& file) {
  if (auto it = _chunks.find(file); it != _chunks.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  {
    std::unique_lock lock(_mutex);
    if (auto queued = std::find(_queue.begin(), _queue.end(), file); queued != _queue.end()) {
      // Not reached yet: decode it here rather than wait for the ones before it.
      _queue.erase(queued);
      lock.unlock();
      chunk = Mix_LoadWAV(file.c_str());
      if (!chunk) SDL_Log("audio: cannot decode %s (%s)", file.c_str(), Mix_GetError());
    } else {
      _changed.wait(lock, [&] { return _decoding != file; });
      if (auto done = _decoded.find(file); done != _decoded.end()) {
        chunk = done->second;
        // Ownership passes to _chunks, so the destructor frees the chunk once.
        _decoded.erase(done);
      } else {
        lock.unlock();
        chunk = Mix_LoadWAV(file.c_str());  // never queued (loaded before by another name)
      }
    }
  }
  _chunks[file] = chunk;
  return chunk;
}

VoiceId MixerAudioDevice::Play(const AudioClip& clip, float volume, AudioLoop loop, AudioPlayKind kind) {
  Mix_Chunk* chunk = Chunk(clip.file);
  if (!chunk) return 0;
  const int loops = loop == AudioLoop::Loop ? -1 : 0;
  int channel = Mix_PlayChannel(-1, chunk, loops);
  // Doubling runs 16, 32, 64, 128, 256; at the limit a sound that finds no free channel is dropped
  // and Play returns 0.
  if (channel < 0 && static_cast<int>(_channels.size()) < MAX_CHANNELS) {
    // Every channel is busy: more channels rather than a dropped sound.
    _channels.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(_channels.size()) * 2)));
    channel = Mix_PlayChannel(-1, chunk, loops);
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
  // A voice that ended by itself keeps its slot until reuse, so the mixer has to be asked too.
  return channel >= 0 && Mix_Playing(channel) != 0;
}

std::vector<std::string> MixerAudioDevice::PlayingClips() const {
  std::vector<const Channel*> sounding;
  for (size_t i = 0; i < _channels.size(); ++i) {
    if (_channels[i].voice != 0 && Mix_Playing(static_cast<int>(i))) sounding.push_back(&_channels[i]);
  }
  // Channel numbers are reused, so their order isn't the start order.
  std::sort(sounding.begin(), sounding.end(),
            [](const Channel* a, const Channel* b) { return a->started < b->started; });
  std::vector<std::string> clips;
  for (const Channel* channel : sounding) clips.push_back(channel->clip);
  return clips;
}

}  // namespace engine
