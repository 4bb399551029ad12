// corvella: the game client. Reads the build settings, opens a window (or a headless surface),
// wires the device services, the settings store, the HTTP client and the audio device into one
// Game component, and runs the frame loop -- or an automation script with --script.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/audio/audio_device.h"
#include "engine/driver/driver.h"
#include "engine/driver/driver_session.h"
#include "engine/engine.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "engine/window.h"
#include "game/core/build_settings.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "platform/device/device.h"
#include "platform/http/curl_transport.h"
#include "platform/paths.h"
#include "platform/prefs/preference_store.h"
#include "platform/random.h"

namespace {

// Scripted runs advance the virtual clock far faster than real time. While requests are in
// flight this waits for the network up to one frame per frame, so a script's timeouts measure
// at least the real time the server takes.
class NetworkPacer : public engine::Component {
 public:
  explicit NetworkPacer(platform::CurlTransport& transport) : _transport(transport) {}
  void Update(float) override {
    if (_transport.InFlight() > 0) _transport.WaitForActivity(std::chrono::milliseconds(16));
  }
  const char* TypeName() const override { return "NetworkPacer"; }

 private:
  platform::CurlTransport& _transport;
};

struct Options {
  std::string server_url;
  bool headless = false;
  std::string script;
  std::string driver;  // "stdio" or "unix:PATH": commands from an outside test program
  int width = 1136;
  int height = 640;
  std::optional<uint64_t> seed;
  std::string data_dir;
  std::string settings = CORVELLA_DEFAULT_SETTINGS;
};

const char* USAGE =
    "usage: corvella [options]\n"
    "  --server URL      game server base address (default: server_url of the settings file)\n"
    "  --headless        no window: draw into an off-screen surface, no sound card\n"
    "  --script FILE     run an automation script (engine/driver/script.h) and exit with its result\n"
    "  --driver stdio    take automation commands one line at a time on standard input and answer\n"
    "                    each with a JSON line on standard output (other output goes to stderr)\n"
    "  --driver unix:PATH  the same over a local socket at PATH (engine/driver/driver_session.h)\n"
    "  --window WxH      window (or headless surface) size in pixels (default 1136x640)\n"
    "  --seed N          seed the game's random generator (repeatable runs)\n"
    "  --data-dir DIR    where settings and the device id live (default ~/.local/share/corvella)\n"
    "  --settings FILE   build settings file (default app/dev-settings.json of the source tree)\n";

bool ParseArguments(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    } else if (arg == "--server") {
      if (!value(options.server_url)) return false;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--script") {
      if (!value(options.script)) return false;
    } else if (arg == "--driver") {
      if (!value(options.driver)) return false;
      if (options.driver != "stdio" && !(options.driver.starts_with("unix:") && options.driver.size() > 5)) {
        error = "--driver wants stdio or unix:PATH, not " + options.driver;
        return false;
      }
    } else if (arg == "--window") {
      if (!value(text)) return false;
      if (std::sscanf(text.c_str(), "%dx%d", &options.width, &options.height) != 2 || options.width < 64 ||
          options.height < 64 || options.width > 16384 || options.height > 16384) {
        error = "--window wants WIDTHxHEIGHT in pixels, e.g. 1136x640";
        return false;
      }
    } else if (arg == "--seed") {
      if (!value(text)) return false;
      char* end = nullptr;
      unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0') {
        error = "--seed wants a whole number";
        return false;
      }
      options.seed = seed;
    } else if (arg == "--data-dir") {
      if (!value(options.data_dir)) return false;
    } else if (arg == "--settings") {
      if (!value(options.settings)) return false;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (!options.script.empty() && !options.driver.empty()) {
    error = "--script and --driver exclude each other";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseArguments(argc, argv, options, error)) {
    std::fprintf(stderr, "corvella: %s\n%s", error.c_str(), USAGE);
    return 2;
  }

  auto settings = game::LoadBuildSettings(options.settings, &error);
  if (!settings) {
    std::fprintf(stderr, "corvella: %s\n", error.c_str());
    return 2;
  }
  if (!options.server_url.empty()) {
    settings->server_url = options.server_url;
    while (!settings->server_url.empty() && settings->server_url.back() == '/')
      settings->server_url.pop_back();
  }

  if (!options.data_dir.empty()) platform::SetDataDirectory(options.data_dir);
  if (!platform::EnsureDirectory(platform::DataDirectory(), &error))
    std::fprintf(stderr, "corvella: %s (settings will not be kept)\n", error.c_str());

  std::unique_ptr<platform::SeededRandom> random;
  std::unique_ptr<platform::ScopedRandom> scopedRandom;
  if (options.seed) {
    random = std::make_unique<platform::SeededRandom>(*options.seed);
    scopedRandom = std::make_unique<platform::ScopedRandom>(*random);
  }

  if (!engine::Resources::Instance().LoadDefaultManifest())
    std::fprintf(stderr, "corvella: no asset manifest at %s; build the assets target (./dev build)\n",
                 engine::Resources::DefaultManifestPath().c_str());
  engine::AudioDevice::Install(
      engine::AudioDevice::Open(options.headless ? engine::AudioOutput::Silent : engine::AudioOutput::Auto));

  // The design frame the window shows: the whole window is the safe area on a desktop.
  auto metrics = game::SafeAreaMetrics::Compute(
      static_cast<float>(options.width), static_cast<float>(options.height),
      {0, 0, static_cast<float>(options.width), static_cast<float>(options.height)});
  engine::EngineOptions engineOptions;
  engineOptions.display = options.headless ? engine::DisplayMode::Headless : engine::DisplayMode::Windowed;
  engineOptions.width = options.width;
  engineOptions.height = options.height;
  engineOptions.screen_size = {metrics.S_WIDTH, metrics.S_HEIGHT};
  auto engine = engine::Engine::Create(engineOptions, &error);
  if (!engine) {
    std::fprintf(stderr, "corvella: %s\n", error.c_str());
    if (!options.headless)
      std::fprintf(stderr,
                   "corvella: without a display, run it headless: corvella --headless --script FILE\n");
    return 1;
  }

  platform::Device device({game::Game::APP_ID, game::Game::PROJECT_VERSION},
                          options.headless ? platform::DeviceMode::Headless : platform::DeviceMode::System);
  if (engine->GetWindow()) {
    device.SetWindow(engine->GetWindow()->Native());
  } else {
    platform::ScreenMetrics screen;
    screen.width = options.width;
    screen.height = options.height;
    screen.safe_area = {0, 0, options.width, options.height};
    device.SetScreenForTests(screen);
  }

  platform::PreferenceStore store(platform::DataDirectory());
  if (store.Access() == platform::PreferenceAccess::ReadOnly)
    std::fprintf(stderr, "corvella: settings are read-only this run: %s\n", store.Problem().c_str());
  if (!game::SecurityPlayerPrefs::Install(
          &store, {settings->prefs_key_password, settings->prefs_cipher_password, settings->prefs_salt}))
    std::fprintf(stderr, "corvella: the settings store could not derive its keys; settings are not kept\n");

  platform::CurlTransport transport;
  game::GameServices services;
  services.settings = *settings;
  services.transport = &transport;
  services.device = &device;
  engine->GetScene().CreateNode("Game").AddComponent<game::Game>(std::move(services));

  int code = 0;
  if (!options.driver.empty()) {
    engine->GetScene().CreateNode("Network Pacer").AddComponent<NetworkPacer>(transport);
    engine::Driver driver(*engine);
    engine::DriverSession session(driver);
    if (options.driver == "stdio") {
      // Answers keep the real standard output to themselves; every other print goes to stderr.
      int answers = dup(STDOUT_FILENO);
      std::fflush(stdout);
      dup2(STDERR_FILENO, STDOUT_FILENO);
      code = answers >= 0 && session.Serve(STDIN_FILENO, answers) ? 0 : 1;
      if (answers >= 0) close(answers);
    } else {
      int connection = engine::DriverSession::AcceptLocal(options.driver.substr(5), &error);
      if (connection < 0) {
        std::fprintf(stderr, "corvella: %s\n", error.c_str());
        code = 1;
      } else {
        code = session.Serve(connection, connection) ? 0 : 1;
        close(connection);
      }
    }
  } else if (!options.script.empty()) {
    engine->GetScene().CreateNode("Network Pacer").AddComponent<NetworkPacer>(transport);
    engine::Driver driver(*engine);
    auto result = driver.RunScript(options.script);
    if (!result) {
      std::fprintf(stderr, "corvella: script %s failed: %s\n", options.script.c_str(),
                   result.message.c_str());
      code = 1;
    }
  } else {
    code = engine->Run();
  }
  // The scene (and the Game with its routines) goes before the services it uses.
  engine.reset();
  game::SecurityPlayerPrefs::Uninstall();
  return code;
}
