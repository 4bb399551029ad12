/*
 * Runs a real Game inside a headless engine, with a scripted transport, a clock that moves only
 * when told to, and a temporary folder for its data. SetUp() builds the surroundings, Create()
 * adds the Game and Boot() gives it its first frame. Tests register answers with AnswerNext()
 * before the frame that sends the request, then move time with Step(). The remaining helpers read
 * the outcome back from sent addresses, node texts and scheduled notifications. A test may call
 * TearDown() and SetUp() itself to start afresh within one body.
 */
#include "game/core/game_test_fixture.h"

#include <functional>

#include "engine/scene.h"
#include "game/round/statics.h"
#include "protocol/crypto.h"
#include "protocol/security_network.h"

namespace game::testing {

void GameFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The folder carries the suite and test name, which keeps the data of different tests apart.
  _folder = std::make_unique<platform::testing::TempFolder>(std::string("game-") + info->test_suite_name() +
                                                            "-" + info->name());
  _dir = _folder->Path();
  platform::SetDataDirectory(_dir);
  platform::SetCacheDirectory(_dir / "cache");

  using namespace std::chrono;
  _clock.Set(sys_days(year(2026) / 12 / 22) + hours(20));
  _scopedClock = std::make_unique<platform::ScopedClock>(_clock);
  _scopedRandom = std::make_unique<platform::ScopedRandom>(_random);

  _store = std::make_unique<platform::PreferenceStore>(_dir / "prefs");
  // A failed assertion leaves SetUp() here, so the device and the engine are not created in that
  // case.
  ASSERT_TRUE(SecurityPlayerPrefs::Install(
      _store.get(),
      {"0123456789abcdefghijklmnopqrstuvw", "zyxwvutsrqponmlkjihgfedcba9876543", {1, 2, 3, 4, 5, 6, 7, 8}}));
  _device = std::make_unique<platform::Device>(platform::DeviceSettings{}, platform::DeviceMode::Headless);
  _engine = std::make_unique<engine::Engine>();
  // The list is static and outlives each Game, so it is emptied for the new test.
  StandInCalls().clear();
}

// The order matters. The engine goes first, while the preferences, device and clock its nodes may
// use still exist, and the preferences are uninstalled before the store they point to is freed.
void GameFixture::TearDown() {
  _engine.reset();  // the Game and its routines go with the scene
  _game = nullptr;
  // A static flag, which would otherwise carry a running round into the next test.
  Game::isPlaying = false;
  SecurityPlayerPrefs::Uninstall();
  _store.reset();
  _device.reset();
  _scopedRandom.reset();
  _scopedClock.reset();
  platform::SetDataDirectory({});
  platform::SetCacheDirectory({});
  _folder.reset();
}

// Adds the Game without stepping a frame, so a test can look at the state between creation and
// first run. The services hold plain pointers to the fixture's members, which therefore have to
// outlive the engine.
Game& GameFixture::Create() {
  GameServices services;
  services.settings.server_url = TEST_SERVER;
  services.settings.cipher_key = TEST_KEY;
  services.settings.cross_url = std::string(TEST_SERVER) + "/cross/?title=quenvale.corvella";
  services.settings.review_url = "https://store.test/corvella";
  services.settings.support_email = "help@corvella.test";
  services.transport = &_transport;
  services.device = _device.get();
  services.social = _social;
  services.store = &_storeService;
  _shown.shown.clear();
  _notifications = std::make_unique<platform::NotificationCenter>(std::filesystem::path(), &_shown);
  services.notifications = _notifications.get();
  engine::Node& node = _engine->GetScene().CreateNode("Game");
  _game = &node.AddComponent<Game>(std::move(services));
  return *_game;
}

std::optional<platform::LocalNotification> GameFixture::Scheduled(int32_t id) const {
  if (!_notifications) return std::nullopt;
  for (const auto& n : _notifications->Scheduled())
    if (n.id == id) return n;
  return std::nullopt;
}

Game& GameFixture::Boot() {
  Create();
  Step();
  return *_game;
}

// Transport and clock move before the engine, so that a frame already sees the answers and the
// time that belong to it.
void GameFixture::Step(float dt) {
  _transport.Advance(dt);
  _clock.Advance(std::chrono::duration_cast<platform::UtcTime::duration>(std::chrono::duration<double>(dt)));
  _engine->Step(dt);
}

void GameFixture::StepFrames(int frames, float dt) {
  for (int i = 0; i < frames; ++i) Step(dt);
}

void GameFixture::AnswerNext(const std::string& path, const std::string& body, double delay) {
  _transport.Expect(std::string(TEST_SERVER) + path, platform::HttpResponse::Ok(body), delay);
}

GameFixture::Outcome GameFixture::Request(const std::string& path, const std::string& body) {
  return Request(path, platform::HttpResponse::Ok(body));
}

// Sends one request through the Game and returns what its callback received. If the callback has
// not run after two frames, called keeps its initial value. A Game must exist, and MakeInfo() must
// give a value, as it is dereferenced unchecked.
GameFixture::Outcome GameFixture::Request(const std::string& path, const platform::HttpResponse& response) {
  // Shared with the callback, which may still be held by the routine after this function has
  // returned.
  auto outcome = std::make_shared<Outcome>();
  _transport.Expect(std::string(TEST_SERVER) + path, response);
  _game->GetNode().StartRoutine(_game->HttpRequest(path, {{"info", *_game->MakeInfo("1")}},
                                                   [outcome](int32_t result, const std::string& message) {
                                                     outcome->called = true;
                                                     outcome->result = result;
                                                     outcome->message = message;
                                                   }));
  // One frame delivers the answer, the routine step of the same frame handles it.
  Step();
  Step();
  return *outcome;
}

// Finds a parameter by its whole name and undoes the percent escapes, so %3A becomes a colon. A
// plus sign stays as it is. A missing parameter and an empty one both give an empty string.
std::string GameFixture::QueryValue(const std::string& url, const std::string& key) {
  size_t q = url.find('?');
  if (q == std::string::npos) return {};
  std::string query = url.substr(q + 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string part = query.substr(start, end - start);
    if (part.rfind(key + "=", 0) == 0) {
      std::string escaped = part.substr(key.size() + 1), out;
      for (size_t i = 0; i < escaped.size(); ++i) {
        // An escape needs two characters after the percent sign; a cut-off one at the end is
        // copied as it stands.
        if (escaped[i] == '%' && i + 2 < escaped.size()) {
          out += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          out += escaped[i];
        }
      }
      return out;
    }
    start = end + 1;
  }
  return {};
}

// Splits the decrypted text at each double colon and keeps empty fields, so a::::b gives three.
// Text that cannot be decrypted gives one marker field, which makes a comparison fail readably.
std::vector<std::string> GameFixture::InfoFields(const std::string& url) {
  auto plain = protocol::SecurityNetwork::Decrypt(QueryValue(url, "info"), TEST_KEY);
  if (!plain) return {"<undecryptable>"};
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t end = plain->find("::", start);
    fields.push_back(plain->substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return fields;
}

// Collects texts depth first, a node's own before its children's, which is the order tests
// compare. Inactive nodes are included, while those being destroyed are skipped.
std::vector<std::string> GameFixture::Texts(const engine::Node& node) {
  std::vector<std::string> out;
  std::function<void(const engine::Node&)> walk = [&](const engine::Node& n) {
    for (size_t i = 0; i < n.ComponentCount(); ++i)
      if (auto text = n.GetComponentAt(i).GetText(); text && n.GetComponentAt(i).IsAlive())
        out.push_back(*text);
    for (size_t i = 0; i < n.ChildCount(); ++i)
      if (n.GetChild(i).IsAlive() && !n.GetChild(i).IsDestroying()) walk(n.GetChild(i));
  };
  walk(node);
  return out;
}

std::vector<engine::Node*> GameFixture::FindAll(const std::string& name) const {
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

// The auths text is pasted into the JSON unescaped, so it must already be valid inside a string.
// Boot() sends the server check and the next frame handles its answer before the login begins.
Game& GameFixture::LogInAsGuest(const std::string& answer, const std::string& auths) {
  AnswerNext("/login/checkServer", R"({"result":1,"message":")" + auths + R"("})");
  Boot();
  Step();
  AnswerNext("/login/loginUser", answer);
  // The lobby asks for the event and the news at once: none today.
  AnswerNext("/user/getEvent", R"({"result":1})");
  AnswerNext("/user/getNews", R"({"result":1})");
  _game->Login("", "", "GUEST", "");
  for (int i = 0; i < 10 && !_game->isLoaded; ++i) Step();
  EXPECT_TRUE(_game->isLoaded) << "the login answer did not open the lobby";
  Step();
  return *_game;
}

std::string GameFixture::ShopTitle() const {
  if (!_game || !_game->popupShop || _game->popupShop->IsDestroying()) return {};
  for (const auto& text : Texts(*_game->popupShop))
    if (text.rfind("BUY ", 0) == 0) return text;
  return {};
}

// Compares with every text of every alert, so a message or button label matches as well as a
// title, but only in full.
bool GameFixture::AlertShown(const std::string& title) const {
  for (auto* alert : FindAll("Alert"))
    for (auto& text : Texts(*alert))
      if (text == title) return true;
  return false;
}

void UnansweredStartFixture::SetUp() {
  GameFixture::SetUp();
  // These are static too: cleared before Create() so that the start finds none, and again in
  // TearDown() so that the next test does not inherit any.
  Statics::ThemeData.reset();
  Statics::RoundConfigData.reset();
  Create();
  Step();  // the first run sends the server check, which no answer follows
}

void UnansweredStartFixture::TearDown() {
  Statics::ThemeData.reset();
  Statics::RoundConfigData.reset();
  GameFixture::TearDown();
}

}  // namespace game::testing
