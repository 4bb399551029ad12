/*
 * Tests AudioSource against the silent device, whose clock follows the scene's frames, so start
 * and end times can be worked out without sound hardware. The fixture loads a small manifest and
 * installs a fresh device for each test; the cases then read the device's records and sounding
 * clips to check layering, delays, disabling, clip lookup and device replacement.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_test_util.h"
#include "engine/audio/silent_audio_device.h"
#include "engine/node.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "platform/testing/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class EngineAudioSource : public ::testing::Test {
 protected:
  // Only plain.wav is written. The manifest sounds need no file here: their durations are given,
  // and the silent device's Prepare accepts any clip.
  void SetUp() override {
    _dir = _folder.Path();
    testing_audio::WriteWav(_dir / "plain.wav", 0.25f);
    std::ofstream(_dir / "manifest.json") << R"({"version":1,"sounds":{
        "Sounds/bingo":{"file":"bingo.wav","duration":1.0},
        "Sounds/m_12":{"file":"m_12.wav","duration":0.9},
        "Sounds/bgm":{"file":"bgm.wav","duration":2.0}}})";
    ASSERT_TRUE(Resources::Instance().LoadManifest((_dir / "manifest.json").string()));
    AudioDevice::Install(std::make_unique<SilentAudioDevice>());
    _node = &_scene.CreateNode("Audio");
    _source = &_node->AddComponent<AudioSource>();
  }
  void TearDown() override {
    Resources::Instance().Clear();
    AudioDevice::Install(nullptr);
  }

  // One engine frame: time moves first so that updates see the new time, and queued destruction
  // comes last.
  void Frame(float dt = 0.1f) {
    _scene.BeginFrame(dt);
    _scene.RunUpdates();
    _scene.RunDestroyQueue();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  AudioDevice& Device() { return AudioDevice::Current(); }

  platform::testing::TempFolder _folder{"audio-source"};
  fs::path _dir;
  Scene _scene;
  Node* _node = nullptr;
  AudioSource* _source = nullptr;
};

// The first frame puts Play at 0.1 s and two more put the one-shots at 0.3 s. Volumes multiply:
// 0.8 * 0.5 = 0.4 for the first one-shot, and 0.8 * 1 for the second.
TEST_F(EngineAudioSource, OneShotsLayerOverTheMainVoiceAndAreRecorded) {
  _source->SetClip("Sounds/bgm");
  _source->SetVolume(0.8f);
  _source->SetLoop(true);
  Frame();
  _source->Play();
  Frames(2);
  _source->PlayOneShot("Sounds/m_12", 0.5f);
  _source->PlayOneShot("Sounds/m_12");
  EXPECT_TRUE(_source->IsPlaying());
  EXPECT_EQ(Device().PlayingClips(), (std::vector<std::string>{"Sounds/bgm", "Sounds/m_12", "Sounds/m_12"}));

  const auto& records = Device().Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].clip, "Sounds/bgm");
  EXPECT_NEAR(records[0].time, 0.1, 1e-6);
  EXPECT_FLOAT_EQ(records[0].volume, 0.8f);
  EXPECT_FALSE(records[0].one_shot);
  EXPECT_TRUE(records[0].loop);
  EXPECT_TRUE(records[1].one_shot);
  EXPECT_FLOAT_EQ(records[1].volume, 0.4f);
  EXPECT_NEAR(records[1].time, 0.3, 1e-6);
  EXPECT_FLOAT_EQ(records[2].volume, 0.8f);

  // Ten frames bring the clock to 1.3 s, past the one-shots' end at 0.3 + 0.9 = 1.2 s.
  Frames(10);  // the one-shots (0.9 s) have ended, the loop goes on
  EXPECT_EQ(Device().PlayingClips(), std::vector<std::string>{"Sounds/bgm"});
  _source->PlayOneShot("Sounds/m_12");
  _source->Stop();
  EXPECT_FALSE(_source->IsPlaying());
  EXPECT_TRUE(Device().PlayingClips().empty());
}

// The 0.9 s clip still sounds at 0.5 s and is over at 1.0 s.
TEST_F(EngineAudioSource, MainVoiceEndsWithItsClipAndPlayCutsTheLastOne) {
  _source->SetClip("Sounds/m_12");
  _source->Play();
  Frames(5);
  EXPECT_TRUE(_source->IsPlaying());
  Frames(5);
  EXPECT_FALSE(_source->IsPlaying());

  _source->Play();
  _source->SetClip("Sounds/bingo");
  _source->Play();  // a new call cuts off the previous one
  EXPECT_EQ(Device().PlayingClips(), std::vector<std::string>{"Sounds/bingo"});
  // Records survive a cut: the first play, the replay and the one that replaced it make three.
  EXPECT_EQ(Device().Records().size(), 3u);
}

TEST_F(EngineAudioSource, DelayedPlayStartsOnUnscaledTimeAndCanBeCancelled) {
  _scene.SetTimeScale(0.5f);  // delays are not slowed by the time scale
  _source->SetClip("Sounds/bingo");
  _source->PlayDelayed(1.0f);
  EXPECT_TRUE(_source->IsPlaying());
  // Nine frames reach 0.9 s unscaled and the tenth 1.0 s; on scaled time the clock would only be
  // at 0.5 s by then.
  Frames(9);
  EXPECT_TRUE(Device().Records().empty());
  Frame();
  ASSERT_EQ(Device().Records().size(), 1u);
  EXPECT_NEAR(Device().Records()[0].time, 1.0, 1e-6);
  EXPECT_EQ(Device().PlayingClips(), std::vector<std::string>{"Sounds/bingo"});

  _source->PlayDelayed(0.5f);  // replaces the main voice: silence until it starts
  EXPECT_TRUE(Device().PlayingClips().empty());
  _source->Stop();
  EXPECT_FALSE(_source->IsPlaying());
  Frames(10);
  EXPECT_EQ(Device().Records().size(), 1u);
}

TEST_F(EngineAudioSource, VoicesEndWithTheNodeOrWhenDisabled) {
  _source->SetClip("Sounds/bgm");
  _source->SetLoop(true);
  _source->Play();
  _source->SetEnabled(false);
  EXPECT_TRUE(Device().PlayingClips().empty());
  _source->SetEnabled(true);
  _source->Play();
  _source->PlayOneShot("Sounds/bingo");
  EXPECT_EQ(Device().PlayingClips().size(), 2u);
  // Destruction is queued; the frame below carries it out, and OnDestroy then stops both voices.
  _scene.Destroy(*_node);
  Frame();
  EXPECT_TRUE(Device().PlayingClips().empty());
}

TEST_F(EngineAudioSource, DisabledOrInactiveSourceStaysSilent) {
  _source->SetClip("Sounds/bingo");
  _source->SetEnabled(false);
  _source->Play();
  _source->PlayOneShot("Sounds/m_12");
  _source->SetEnabled(true);
  _node->SetActive(false);
  // On an inactive node this falls through to Play, which leaves no pending start, so the ten
  // frames find nothing to fire.
  _source->PlayDelayed(0.5f);
  Frames(10);
  EXPECT_TRUE(Device().Records().empty());
  _node->SetActive(true);
  _source->Play();
  EXPECT_EQ(Device().Records().size(), 1u);
}

TEST_F(EngineAudioSource, ClipsByFilePathAndUnknownNames) {
  auto clip = Device().LoadClip((_dir / "plain.wav").string());
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->duration, 0.25, 0.01);
  EXPECT_EQ(Device().LoadClip((_dir / "plain.wav").string()), clip);  // cached

  _source->SetClip("Sounds/nope");
  EXPECT_FALSE(_source->GetClip());
  _source->Play();
  _source->PlayOneShot("Sounds/nope");
  EXPECT_TRUE(Device().Records().empty());
  const auto& missing = Resources::Instance().Missing();
  EXPECT_NE(std::find(missing.begin(), missing.end(), "sound:Sounds/nope"), missing.end());
}

// Both devices number their first voice 1, so only the serial tells the old loop from a voice on
// the new device.
TEST_F(EngineAudioSource, ReplacedDeviceDropsTheOldVoices) {
  _source->SetClip("Sounds/bgm");
  _source->SetLoop(true);
  _source->Play();
  auto old = AudioDevice::Install(AudioDevice::Open(AudioOutput::Silent));
  EXPECT_STREQ(AudioDevice::Current().Name(), "silent");
  EXPECT_FALSE(_source->IsPlaying());
  _source->Stop();  // must not reach the new device with the old voice ids
  _source->Play();
  EXPECT_TRUE(_source->IsPlaying());
  EXPECT_EQ(old->PlayingClips(), std::vector<std::string>{"Sounds/bgm"});
}

}  // namespace
}  // namespace engine
