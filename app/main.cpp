// corvella: the game client. Reads the build settings, opens a window (or a headless surface),
// wires the device services, the settings store, the HTTP client and the audio device into one
// Game component, and runs the frame loop -- or an automation script with --script.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "app/client_options.h"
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
#include "platform/device/device_utilities.h"
#include "platform/http/curl_transport.h"
#include "platform/log.h"
#include "platform/notify/desktop_presenter.h"
#include "platform/notify/notification_center.h"
#include "platform/paths.h"
#include "platform/prefs/preference_store.h"
#include "platform/random.h"
#include "platform/social/social_sdk.h"
#include "platform/store/sandbox_store.h"

namespace {

// Where there is no desktop to show a notification: a line in the log.
class LoggedNotifications final : public platform::NotificationPresenter {
 public:
  void Show(const platform::LocalNotification& n) override {
    platform::Log(platform::LogLevel::Info,
                  "notification " + std::to_string(n.id) + ": " + n.title + " / " + n.text);
  }
};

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

// An installed client (PREFIX/bin/corvella) finds its files in PREFIX/share/corvella; one run from
// the build tree has none there and uses the build's own.
std::filesystem::path InstalledShare() {
  std::error_code ignored;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
  if (exe.empty()) return {};
  const auto share = (exe.parent_path() / ".." / "share" / "corvella").lexically_normal();
  return std::filesystem::exists(share / "assets" / "manifest.json", ignored) ? share
                                                                              : std::filesystem::path();
}

// Opens the sound output. Without a sound card the sound library reports each failed attempt on
// standard error, a screenful of lines; they are held back and one line says that sound is off.
std::unique_ptr<engine::AudioDevice> OpenSound(bool headless) {
  if (headless) return engine::AudioDevice::Open(engine::AudioOutput::Silent);
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && quiet >= 0) dup2(quiet, STDERR_FILENO);
  if (quiet >= 0) close(quiet);
  auto device = engine::AudioDevice::Open(engine::AudioOutput::Auto);
  const std::string reason = SDL_GetError();
  std::fflush(stderr);
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  if (std::string_view(device->Name()) == "silent")
    std::fprintf(stderr, "corvella: sound is off: no sound output could be opened%s%s%s\n",
                 reason.empty() ? "" : " (", reason.c_str(), reason.empty() ? "" : ")");
  return device;
}

}  // namespace

int main(int argc, char** argv) {
  app::ClientOptions options;
  std::string error;
  switch (app::ParseClientArguments(argc, argv, options, error)) {
    case app::ParseOutcome::Help:
      std::fputs(app::CLIENT_USAGE, stdout);
      return 0;
    case app::ParseOutcome::Version:
      std::printf("corvella %s\n", CORVELLA_VERSION);
      return 0;
    case app::ParseOutcome::UsageError:
      std::fprintf(stderr, "corvella: %s (corvella --help lists the options)\n", error.c_str());
      return 2;
    case app::ParseOutcome::Run:
      break;
  }
  const std::filesystem::path share = InstalledShare();
  if (!share.empty()) setenv("CORVELLA_ASSETS", (share / "assets" / "manifest.json").c_str(), 0);
  if (options.settings.empty())
    options.settings = share.empty() ? CORVELLA_DEFAULT_SETTINGS : (share / "settings.json").string();
  if (options.headless && options.script.empty() && options.driver.empty())
    std::fprintf(stderr,
                 "corvella: headless without --script or --driver: the game runs unseen, without a window,"
                 " until stopped (Ctrl-C)\n");

  auto settings = game::LoadBuildSettings(options.settings, &error);
  if (!settings) {
    std::fprintf(stderr, "corvella: %s\n", error.c_str());
    return 2;
  }
  game::FollowServer(*settings, options.server_url.empty() ? settings->server_url : options.server_url);

  if (!options.data_dir.empty()) platform::SetDataDirectory(options.data_dir);
  platform::EnsureDirectoryReportingOnce(platform::DataDirectory());  // says so once when it cannot

  std::unique_ptr<platform::SeededRandom> random;
  std::unique_ptr<platform::ScopedRandom> scopedRandom;
  if (options.seed) {
    random = std::make_unique<platform::SeededRandom>(*options.seed);
    scopedRandom = std::make_unique<platform::ScopedRandom>(*random);
  }

  if (!engine::Resources::Instance().LoadDefaultManifest())
    std::fprintf(stderr, "corvella: no asset manifest at %s; build the assets target (./dev build)\n",
                 engine::Resources::DefaultManifestPath().c_str());
  engine::AudioDevice::Install(OpenSound(options.headless));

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
  if (store.Access() == platform::PreferenceAccess::ReadOnly &&
      !platform::ReportedUnusable(platform::DataDirectory()))
    std::fprintf(stderr, "corvella: settings are read-only this run: %s\n", store.Problem().c_str());
  if (!game::SecurityPlayerPrefs::Install(
          &store, {settings->prefs_key_password, settings->prefs_cipher_password, settings->prefs_salt}))
    std::fprintf(stderr, "corvella: the settings store could not derive its keys; settings are not kept\n");

  // Notifications: the desktop's service when a session bus is there, otherwise a line in the log;
  // the schedule is kept in the data folder; the permission comes from CORVELLA_NOTIFICATIONS
  // ("granted", "denied", or "ask": answered yes two seconds after the request).
  LoggedNotifications logged;
  std::unique_ptr<platform::DesktopPresenter> desktop;
  if (!options.headless) desktop = platform::DesktopPresenter::Connect("corvella");
  const char* permission = std::getenv("CORVELLA_NOTIFICATIONS");
  platform::NotificationCenter notifications(
      platform::DataDirectory() / "notifications.json",
      desktop ? static_cast<platform::NotificationPresenter*>(desktop.get()) : &logged,
      platform::ParseNotificationPermission(permission ? permission : "ask"));
  // The review's outcome is CORVELLA_REVIEW_OUTCOME ("launched", "request-fails", "launch-fails").
  platform::DeviceUtilities utilities;
  if (const char* outcome = std::getenv("CORVELLA_REVIEW_OUTCOME")) {
    if (auto parsed = platform::DeviceUtilities::ParseReviewOutcome(outcome))
      utilities.SetReviewOutcome(*parsed);
    else
      std::fprintf(stderr, "corvella: CORVELLA_REVIEW_OUTCOME \"%s\" is not known; the review launches\n",
                   outcome);
  }

  platform::CurlTransport transport;
  // The sandbox social network; its access token is kept in the enciphered settings store.
  platform::SandboxSocialSettings social;
  social.graph_url = settings->graph_url;
  social.scripted_account = options.social_account;  // none: the sign-in sheet asks
  social.load_token = [] { return game::SecurityPlayerPrefs::GetString("FBAccessToken", ""); };
  social.save_token = [](const std::string& token) {
    game::SecurityPlayerPrefs::SetString("FBAccessToken", token);
  };
  platform::SandboxSocialSdk socialSdk(transport, social);

  game::GameServices services;
  services.settings = *settings;
  services.transport = &transport;
  services.device = &device;
  services.social = &socialSdk;
  // The sandbox store: windowed, the game's store sheet asks; headless, the option answers.
  std::string outcome =
      options.store_outcome.empty() ? (options.headless ? "buy" : "ask") : options.store_outcome;
  platform::SandboxStore sandbox_store(
      transport, options.store_url, device.UniqueIdentifier(),
      platform::ParseStoreOutcome(outcome).value_or(platform::StoreOutcome::Buy));
  sandbox_store.SetOnDie([] {
    std::fprintf(stderr,
                 "corvella: the store completed the purchase; ending before the game server heard of it\n");
    std::_Exit(3);
  });
  sandbox_store.SetSheet([](const platform::StoreProduct& product, std::function<void(bool)> answer) {
    if (game::Game::TheGame)
      game::Game::TheGame->ShowStoreSheet(product, std::move(answer));
    else
      answer(false);
  });
  services.store = &sandbox_store;
  services.notifications = &notifications;
  services.utilities = &utilities;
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
