// Game: the audio sources and clips prepared at creation, and the sound-effect operation every
// screen uses, and the round's calls.
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/node.h"
#include "game/core/game.h"

namespace game {

// Three sources sit on one node because a source holds one current clip: effects, number calls and
// music can each set theirs without replacing the clip of another.
void Game::PrepareAudio() {
  auto& node = GetNode();
  audioSource = engine::Ref<engine::AudioSource>(node.AddComponent<engine::AudioSource>());
  callingSource = engine::Ref<engine::AudioSource>(node.AddComponent<engine::AudioSource>());
  bgmSource = engine::Ref<engine::AudioSource>(node.AddComponent<engine::AudioSource>());

  auto& device = engine::AudioDevice::Current();
  auto load = [&device](const char* name) { return device.LoadClip(std::string("Sounds/") + name); };
  buttonSound = load("button");
  closeSound = load("close");
  daubSound = load("daub");
  tickSound = load("tick");
  boardChangeSound = load("board_change");
  bellSound = load("bell");
  chipDropSound = load("chip_drop");
  coinDropSound = load("coin_drop");
  clapSound = load("clap");
  creditSound = load("credit");
  giftSound = load("gift");
  puzzleAddSound = load("puzzle_add");
  rewardSound = load("reward");
  powerupSound = load("powerup");
  callingSound[0] = device.LoadClip("Sounds/m_bingo");
  // Slot n holds the call for number n, so callers index by the number itself. Slot 0 is taken by
  // the bingo call, which is why the array needs 76 entries.
  for (int n = 1; n <= 75; ++n) callingSound[n] = device.LoadClip("Sounds/m_" + std::to_string(n));
}

// A delay above zero goes through the source's clip slot, while zero or less plays as a one-shot
// at the given volume. A null clip is ignored.
void Game::PlaySound(const std::shared_ptr<const engine::AudioClip>& clip, float volume, float delay) {
  if (!isSound || !audioSource || !clip) return;
  if (delay > 0) {
    audioSource->SetClip(clip);
    audioSource->PlayDelayed(delay);
  } else {
    audioSource->PlayOneShot(clip, volume);
  }
}

// The clip is taken by value, so the suspended routine keeps its own copy. Passing delay 0
// afterwards selects the one-shot branch, and isSound is read after the wait, not before it.
engine::Routine Game::PlaySoundDelayed(Clip clip, float volume, float delay) {
  co_await engine::WaitSeconds{delay};
  PlaySound(clip, volume, 0);
}

void Game::PlayCalling(const Clip& clip) {
  if (!isCaller || !callingSource || !clip) return;
  callingSource->SetClip(clip);
  callingSource->Play();
}

// With the caller on, the voice depends on isCaller alone and uses audioSource; otherwise the
// effect plays at once. Either way the effect follows a second later if isSound is still set.
void Game::PlayBingoCall() {
  if (isCaller) {
    if (audioSource && callingSound[0]) {
      audioSource->SetClip(callingSound[0]);
      audioSource->Play();
    }
  } else {
    PlaySound(engine::AudioDevice::Current().LoadClip("Sounds/bingo"), 1, 0);
  }
  GetNode().StartRoutine(PlaySoundDelayed(engine::AudioDevice::Current().LoadClip("Sounds/bingo"), 1, 1));
}

void Game::PlayBackgroundMusic() {
  if (!bgmSource) return;
  bgmSource->SetClip(engine::AudioDevice::Current().LoadClip("Sounds/bgm_alices-birthday"));
  bgmSource->SetLoop(true);
  bgmSource->SetVolume(0.5f);
  // Clip, loop and volume are set even with music off; only the start depends on isBGM.
  if (isBGM) bgmSource->Play();
}

}  // namespace game
