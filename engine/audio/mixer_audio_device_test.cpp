#include "engine/audio/mixer_audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
