// A Game on a display-less engine with the virtual clock: a scripted transport, a manual UTC clock,
// a seeded random generator, a headless device and a settings store in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "platform/clock.h"
#include "platform/device/device.h"
#include "platform/http/scripted_transport.h"
#include "platform/notify/notification_center.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/store/recording_store.h"
#include "platform/testing/temp_folder.h"

namespace game {
// The calls the subsystem stand-ins of core/game_standins.cpp received, oldest first ("CheckEvent",
// "RequestBannerInfo(true)", ...); the fixture empties it before each test. When a stand-in gives
// way to its subsystem, the tests reading its entries move to that subsystem's own observable.
std::vector<std::string>& StandInCalls();
}  // namespace game

namespace game::testing {

// A generator that hands out scripted draws in order (then the low end of each range) and records
// every range asked for, to force and see the game's random choices.
class ScriptedRandom final : public platform::Random {
 public:
  explicit ScriptedRandom(std::deque<int32_t> draws) : _draws(std::move(draws)) {}
  int32_t Range(int32_t low, int32_t high) override {
    ranges.emplace_back(low, high);
    if (_draws.empty()) return low;
    int32_t value = _draws.front();
    _draws.pop_front();
    return value;
  }
  double Value() override { return 0; }
  std::vector<std::pair<int32_t, int32_t>> ranges;

 private:
  std::deque<int32_t> _draws;
};

inline constexpr const char* TEST_SERVER = "http://game.test";
inline constexpr const char* TEST_KEY = "q7w8e9r0t1y2u3i4o5p6a7s8d9f0g1h2";

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds the Game node (creation runs at once); the first run happens on the next Step.
  Game& Create();
  // Create() and one frame: the first run, which sends the server check.
  Game& Boot();
  // One frame of `dt` seconds on both the engine and the transport's virtual clock.
  void Step(float dt = 1.0f / 60);
  void StepFrames(int frames, float dt = 1.0f / 60);

  // Scripts `body` (HTTP 200) for the next request to `path`.
  void AnswerNext(const std::string& path, const std::string& body, double delay = 0);
  // Sends `path` through HttpRequest with one "info" value; scripts `body`; runs frames until the
  // answer was handled. Returns whether the callback ran and what it got.
  struct Outcome {
    bool called = false;
    int32_t result = 0;
    std::string message;
  };
  Outcome Request(const std::string& path, const std::string& body);
  Outcome Request(const std::string& path, const platform::HttpResponse& response);

  // The decrypted "info" fields of a sent address.
  static std::vector<std::string> InfoFields(const std::string& url);
  static std::string QueryValue(const std::string& url, const std::string& key);

  // Texts of every label under `node` (the node included), in tree order.
  static std::vector<std::string> Texts(const engine::Node& node);
  // Nodes named `name` anywhere in the scene.
  std::vector<engine::Node*> FindAll(const std::string& name) const;
  bool AlertShown(const std::string& title) const;
  // The open shop's title ("BUY CHIPS", ...); empty when no shop is open.
  std::string ShopTitle() const;

  // Boots, answers the server check with `auths` (the offered sign-ins, ":"-separated) and logs in
  // as a guest whose login answer is `answer`; runs frames until the lobby has opened.
  Game& LogInAsGuest(const std::string& answer, const std::string& auths = "GUEST");

  std::unique_ptr<platform::testing::TempFolder> _folder;
  std::filesystem::path _dir;
  platform::ManualClock _clock;
  std::unique_ptr<platform::ScopedClock> _scopedClock;
  platform::SeededRandom _random{1234};
  std::unique_ptr<platform::ScopedRandom> _scopedRandom;
  platform::ScriptedTransport _transport;
  platform::RecordingStore _storeService;
  std::unique_ptr<platform::Device> _device;
  std::unique_ptr<platform::PreferenceStore> _store;
  std::unique_ptr<engine::Engine> _engine;
  platform::SocialSdk* _social = nullptr;  // set before Create() to give the game a social network
  // The local-notification service the game is given, in memory; what it showed is recorded.
  platform::RecordingPresenter _shown;
  std::unique_ptr<platform::NotificationCenter> _notifications;
  // The scheduled notification `id`, if any.
  std::optional<platform::LocalNotification> Scheduled(int32_t id) const;
  Game* _game = nullptr;
};

// A started game whose first run's server check stays unanswered, for tests that send their own
// requests; the received theme and round data are cleared before and after each test.
class UnansweredStartFixture : public GameFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace game::testing
