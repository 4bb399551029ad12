// libFuzzer target: server answers through the real request routine of Game. Each input is one HTTP
// 200 body, or two bodies split at the first 0x1E byte (a byte no readable body holds), handled one
// after the other so that the second answer meets what the first distributed. After each answer the
// judge checks the outcome: readable bodies distributed consistently, unreadable ones refused as
// "Invalid Data" with the state untouched. A broken rule aborts with its name.
//
//   build/fuzz/game/fuzz/game_fuzz_answer_distribution game/fuzz/corpus protocol/fuzz/corpus/packet
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/fuzz/answer_judge.h"
#include "game/round/statics.h"
#include "platform/clock.h"
#include "platform/device/device.h"
#include "platform/http/scripted_transport.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/prefs/preference_store.h"
#include "platform/random.h"

namespace {

namespace fs = std::filesystem;
using game::Game;

constexpr const char* SERVER = "http://game.test";
constexpr const char* KEY = "q7w8e9r0t1y2u3i4o5p6a7s8d9f0g1h2";
constexpr char ANSWER_SEPARATOR = '\x1e';
// The transport keeps every sent address; a fresh world now and then keeps memory flat (a world takes
// seconds to build, mostly the game's resources, so not too often).
constexpr int INPUTS_PER_WORLD = 100000;
constexpr int MAX_FRAMES = 8;

// A Game on a display-less engine with the virtual clock, as the game's tests build it, made once
// and reused: each input starts from the same distributed state (ResetState).
class FuzzWorld {
 public:
  FuzzWorld() {
    _dir = fs::temp_directory_path() / ("corvella-fuzz-distribution-" + std::to_string(::getpid()));
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    platform::SetDataDirectory(_dir);
    platform::SetCacheDirectory(_dir / "cache");
    using namespace std::chrono;
    _clock.Set(sys_days(year(2026) / 12 / 22) + hours(20));
    _store = std::make_unique<platform::PreferenceStore>(_dir / "prefs");
    if (!game::SecurityPlayerPrefs::Install(_store.get(), {"0123456789abcdefghijklmnopqrstuvw",
                                                           "zyxwvutsrqponmlkjihgfedcba9876543",
                                                           {1, 2, 3, 4, 5, 6, 7, 8}})) {
      std::fprintf(stderr, "fuzz world: the settings store did not install in %s\n", _dir.c_str());
      std::abort();
    }
    _device = std::make_unique<platform::Device>(platform::DeviceSettings{}, platform::DeviceMode::Headless);
    _engine = std::make_unique<engine::Engine>();
    game::GameServices services;
    services.settings.server_url = SERVER;
    services.settings.cipher_key = KEY;
    services.transport = &_transport;
    services.device = _device.get();
    _game = &_engine->GetScene().CreateNode("Game").AddComponent<Game>(std::move(services));
    // The first run sends the server check, which stays unanswered.
    Step();
    _info = _game->MakeInfo("1").value_or("");
  }

  ~FuzzWorld() {
    _engine.reset();
    game::Statics::ThemeData.reset();
    game::Statics::RoundConfigData.reset();
    game::SecurityPlayerPrefs::Uninstall();
    _store.reset();
    platform::SetDataDirectory({});
    platform::SetCacheDirectory({});
    std::error_code ignored;
    fs::remove_all(_dir, ignored);
  }

  // Every field the distribution writes back to a start that varies a little with the input.
  void ResetState(uint8_t seed) {
    Game& g = *_game;
    g._userData.reset();
    g._themeData.reset();
    game::Statics::ThemeData.reset();
    game::Statics::RoundConfigData.reset();
    g._theme = seed % 10;  // clamping from above the catalogue, and from inside it
    g._productData.clear();
    g._puzzleData.clear();
    g._puzzleRewardData.clear();
    g._userCardUnlockData.clear();
    g._inboxData.clear();
    g._friendData.clear();
    g._questData.clear();
    g._eventData.reset();
    g._newsData.reset();
    g._versionData.reset();
    g._rewardData.clear();
    g._questNews = 0;
    g.dailyQuest_time = {};
    g.dailyBonus_time = {};
    // A room to be torn down by card unlocks.
    if (!g.themeView) g.themeView = engine::Ref<engine::Node>(_engine->GetScene().CreateNode("ThemeView"));
  }

  const fs::path& Directory() const { return _dir; }

  void Answer(const std::string& path, const std::string& body) {
    for (engine::Node* alert : FindAll("Alert")) alert->DestroyImmediate();
    _game->StartLoading("Loading...");
    const auto before = game::fuzz::DistributedState::Of(*_game);

    game::fuzz::AnswerOutcome outcome;
    _transport.Expect(std::string(SERVER) + path, platform::HttpResponse::Ok(body));
    bool* called = &outcome.called;
    int32_t* result = &outcome.result;
    std::string* message = &outcome.message;
    _game->GetNode().StartRoutine(_game->HttpRequest(
        path, {{"info", _info}}, [called, result, message](int32_t r, const std::string& m) {
          *called = true;
          *result = r;
          *message = m;
        }));
    for (int frame = 0; frame < MAX_FRAMES && !outcome.finished; ++frame) {
      Step();
      outcome.connection_alert = AlertShown("Connection Error");
      outcome.finished = outcome.called || outcome.connection_alert;
    }
    outcome.loading_shown = _game->loadingView && _game->loadingView->IsActiveSelf();

    const std::string problem = game::fuzz::Judge(body, before, *_game, outcome);
    if (!problem.empty()) {
      std::fprintf(stderr, "answer to %s broke a rule: %s\n", path.c_str(), problem.c_str());
      std::abort();
    }
  }

 private:
  void Step() {
    constexpr float DT = 1.0f / 60;
    _transport.Advance(DT);
    _clock.Advance(
        std::chrono::duration_cast<platform::UtcTime::duration>(std::chrono::duration<double>(DT)));
    _engine->Step(DT);
  }

  std::vector<engine::Node*> FindAll(const std::string& name) {
    std::vector<engine::Node*> out;
    std::function<void(engine::Node&)> walk = [&](engine::Node& n) {
      if (!n.IsAlive() || n.IsDestroying()) return;
      if (n.GetName() == name) out.push_back(&n);
      for (size_t i = 0; i < n.ChildCount(); ++i) walk(n.GetChild(i));
    };
    auto& scene = _engine->GetScene();
    for (size_t i = 0; i < scene.RootCount(); ++i) walk(scene.GetRoot(i));
    return out;
  }

  bool AlertShown(const std::string& title) {
    std::function<bool(const engine::Node&)> has_text = [&](const engine::Node& n) {
      for (size_t i = 0; i < n.ComponentCount(); ++i)
        if (auto text = n.GetComponentAt(i).GetText(); text && *text == title) return true;
      for (size_t i = 0; i < n.ChildCount(); ++i)
        if (has_text(n.GetChild(i))) return true;
      return false;
    };
    for (engine::Node* alert : FindAll("Alert"))
      if (has_text(*alert)) return true;
    return false;
  }

  fs::path _dir;
  platform::ManualClock _clock;
  platform::ScopedClock _scopedClock{_clock};
  platform::SeededRandom _random{1234};
  platform::ScopedRandom _scopedRandom{_random};
  platform::ScriptedTransport _transport;
  std::unique_ptr<platform::PreferenceStore> _store;
  std::unique_ptr<platform::Device> _device;
  std::unique_ptr<engine::Engine> _engine;
  Game* _game = nullptr;
  std::string _info;
};

// Never destroyed at exit: the platform's own statics may be gone by then.
FuzzWorld* world = nullptr;
int inputs_in_world = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every unreadable body logs a warning; thousands a second would drown libFuzzer's own output.
  platform::SetLogSink([](platform::LogLevel, const std::string&) {});
  // The world itself is left to the end of the process; only its folder is tidied away.
  std::atexit([] {
    if (!world) return;
    std::error_code ignored;
    fs::remove_all(world->Directory(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(ANSWER_SEPARATOR);
  const std::string_view first = input.substr(0, split);
  const std::string_view second =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  if (!world || inputs_in_world >= INPUTS_PER_WORLD) {
    delete world;
    world = new FuzzWorld();
    inputs_in_world = 0;
  }
  ++inputs_in_world;

  world->ResetState(size > 0 ? data[0] : 0);
  world->Answer("/login/loginUser", std::string(first));
  if (split != std::string_view::npos) world->Answer("/play/endRound", std::string(second));
  return 0;
}
