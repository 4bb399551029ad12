#include "engine/audio/mixer_audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/audio_test_util.h"
#include "platform/testing/temp_folder.h"

namespace engine {
namespace {

// Runs on SDL's dummy audio driver, which consumes samples like a card would.
TEST(EngineMixerAudioDevice, PlaysStopsAndRecordsRealClips) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  platform::testing::TempFolder folder("mixer");
  const auto dir = folder.Path();
  testing_audio::WriteWav(dir / "tone.wav", 2.0f);
  auto device = MixerAudioDevice::Open();
  ASSERT_TRUE(device) << "SDL_mixer did not open on the dummy driver";
  EXPECT_STREQ(device->Name(), "sdl_mixer");

  auto clip = device->LoadClip((dir / "tone.wav").string());
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->duration, 2.0, 0.01);
  EXPECT_FALSE(device->LoadClip((dir / "missing.wav").string()));

  const VoiceId once = device->Play(*clip, 0.5f, AudioLoop::Once, AudioPlayKind::OneShot);
  const VoiceId loop = device->Play(*clip, 1.0f, AudioLoop::Loop, AudioPlayKind::Main);
  ASSERT_NE(once, 0u);
  EXPECT_TRUE(device->IsPlaying(once));
  EXPECT_TRUE(device->IsPlaying(loop));
  EXPECT_EQ(device->PlayingClips().size(), 2u);
  device->Stop(once);
  EXPECT_FALSE(device->IsPlaying(once));
  EXPECT_TRUE(device->IsPlaying(loop));

  // More voices than the first channel set holds: none is dropped.
  for (int i = 0; i < 40; ++i)
    EXPECT_NE(device->Play(*clip, 1.0f, AudioLoop::Once, AudioPlayKind::OneShot), 0u);
  EXPECT_EQ(device->PlayingClips().size(), 41u);

  ASSERT_EQ(device->Records().size(), 42u);
  EXPECT_TRUE(device->Records()[0].one_shot);
  EXPECT_FLOAT_EQ(device->Records()[0].volume, 0.5f);
  EXPECT_TRUE(device->Records()[1].loop);
}

// Clips decode behind the game's back; whichever is played first, in whatever state its decode
// is, plays at once, and a device closed with decodes still queued closes cleanly.
TEST(EngineMixerAudioDevice, ClipsLoadedInBulkPlayAtOnceInAnyOrder) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  platform::testing::TempFolder folder("mixer-bulk");
  const auto dir = folder.Path();
  std::vector<std::shared_ptr<const AudioClip>> clips;
  {
    auto device = MixerAudioDevice::Open();
    ASSERT_TRUE(device);
    for (int i = 0; i < 20; ++i) {
      auto file = dir / ("call" + std::to_string(i) + ".wav");
      testing_audio::WriteWav(file, 5.0f);  // long enough to still sound when checked on a busy machine
      clips.push_back(device->LoadClip(file.string()));
      ASSERT_TRUE(clips.back());
    }
    for (int i : {19, 0, 7, 19})
      EXPECT_NE(device->Play(*clips[static_cast<size_t>(i)], 1.0f, AudioLoop::Once, AudioPlayKind::OneShot),
                0u)
          << i;
    EXPECT_EQ(device->PlayingClips().size(), 4u);
  }
  auto device = MixerAudioDevice::Open();
  ASSERT_TRUE(device);
  for (auto& clip : clips) ASSERT_TRUE(device->LoadClip(clip->file));
  // Closed at once, most decodes still waiting.
}

TEST(EngineMixerAudioDevice, NoUsableOutputFallsBackToSilent) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto device = AudioDevice::Open(AudioOutput::Auto);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(device);
  EXPECT_STREQ(device->Name(), "silent");
  EXPECT_STREQ(AudioDevice::Open(AudioOutput::Silent)->Name(), "silent");
}

}  // namespace
}  // namespace engine
