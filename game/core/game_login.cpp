// Game: the server check, the version comparison and update popup, the login buttons, the login
// request and its answer.
#include <charconv>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "platform/device/device.h"
#include "protocol/requests.h"
#include "protocol/version.h"

namespace game {

namespace {

// Cuts at every separator and keeps empty pieces: "FB:APPLE" gives "FB" and "APPLE", "FB:" gives
// "FB" and "", and an empty text gives one empty piece. The result therefore has at least one
// element, and callers must skip the blanks themselves.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    // May equal text.size() after a trailing separator; find then reports npos and substr yields
    // the last, empty piece, so the loop still ends.
    start = end + 1;
  }
  return parts;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Sends the device and app identity; the answer arrives later in the lambda, which hands over to
// CheckServerCallback.
void Game::SendServerCheck() {
  auto& device = Device();
  // Stays true from just before the request until its answer, and is cleared before the callback
  // runs, so code reached from there already sees the check as answered.
  _serverCheckUnanswered = true;
  SendRequest(protocol::requests::CheckServer(device.UniqueIdentifier(), device.AppId(), device.AppVersion()),
              [this](int32_t result, const std::string& message) {
                _serverCheckUnanswered = false;
                CheckServerCallback(result, message);
              });
}

// A positive result may raise an update popup and adds the offered login methods to _auths. Any
// other result skips both, yet the login buttons still appear and loading still ends, so the
// player is not left waiting.
void Game::CheckServerCallback(int32_t result, const std::string& message) {
  if (result > 0) {
    // A positive comparison means the server's latest version is above PROJECT_VERSION; without
    // version data no popup is raised.
    if (_versionData && CompareVersion(_versionData->version_latest.value_or(""), PROJECT_VERSION) > 0) {
      std::string notice = _versionData->notice.value_or("");
      std::string store_url = _versionData->store_url.value_or("");
      // Holds its own copy of store_url because the popup's button is pressed after this function
      // has returned. With an empty URL a press does nothing, not even the sound.
      auto update = [this, store_url] {
        if (store_url.empty()) return;
        PlaySound(buttonSound, 1, 0);
        Device().OpenUrl(store_url);
      };
      // Zero or below makes the update optional: "Later" answers false and nothing more happens.
      // Above zero the alert offers only "UPDATE".
      if (_versionData->force_update <= 0) {
        ShowConfirm(currentView, "UPDATE NOW!", notice, "UPDATE", "Later", [update](bool ok) {
          if (ok) update();
        });
      } else {
        ShowAlert(currentView, "UPDATE NOW!", notice, "UPDATE", update, false, false);
      }
    }
    // The message lists the offered login methods, separated by ":".
    for (auto& method : Split(message, ':'))
      if (!method.empty()) _auths.push_back(method);
  }
  // Must follow the filling of _auths, which decides the buttons that are built.
  ShowLoginButtons();
  EndLoading();
}

int32_t Game::CompareVersion(const std::string& a, const std::string& b) {
  return protocol::CompareVersion(a, b);
}

// Facebook login. The two arguments change places on the way to the four-argument overload, which
// takes the account id before the token; both are plain strings, so the compiler would not catch a
// mix-up.
void Game::Login(const std::string& access_token, const std::string& token_user_id) {
  // Only a positive id is sent; with no user data, or an id of 0, the request carries an empty
  // string.
  std::string user_id = _userData && _userData->user_id > 0 ? std::to_string(_userData->user_id) : "";
  Login(token_user_id, access_token, "FB", user_id);
}

void Game::Login(const std::string& auth_id, const std::string& token, const std::string& auty_type,
                 const std::string& user_id) {
  // Rewards held from an earlier session are dropped before the new answer can arrive.
  _rewardData.clear();
  auto& device = Device();
  SendRequest(protocol::requests::LoginUser(
                  device.UniqueIdentifier(), device.Model(), OperatingSystemName(device.OperatingSystem()),
                  Language(), device.AppId(), device.AppVersion(), auth_id, token, auty_type, user_id),
              [this](int32_t result, const std::string& message) { LoginCallback(result, message); });
}

// Success opens the game. Failure shows the server's message and rebuilds the login buttons on the
// intro, so the player can try again.
void Game::LoginCallback(int32_t result, const std::string& message) {
  EndLoading();
  if (result > 0) {
    OpenGame();
    return;
  }
  ShowAlert(currentView, "Failded to Login", message + "Please try later.", "Try Later", nullptr, false,
            false);
  ShowLoginButtons();
}

std::string Game::OperatingSystemName(const std::string& description) {
  return protocol::requests::OperatingSystemName(description);
}

// Matches the whole name, case included, so "korean" falls through to "en" just as an unlisted
// language does. "ChineseTraditional" gives "tw", while the other two Chinese names give "zh".
std::string Game::LanguageCode(const std::string& system_language) {
  static const std::pair<const char*, const char*> CODES[] = {
      {"Arabic", "ar"},   {"Chinese", "zh"}, {"ChineseSimplified", "zh"}, {"ChineseTraditional", "tw"},
      {"French", "fr"},   {"German", "de"},  {"Indonesian", "id"},        {"Italian", "it"},
      {"Japanese", "ja"}, {"Korean", "ko"},  {"Portuguese", "pt"},        {"Russian", "ru"},
      {"Spanish", "es"},  {"Thai", "th"},    {"Turkish", "tr"},           {"Vietnamese", "vi"},
  };
  for (const auto& [name, code] : CODES)
    if (system_language == name) return code;
  return "en";
}

std::string Game::Language() const {
  return LanguageCode(Device().Language());
}

// Rebuilds the buttons from _auths on each call, after the server check and again after a failed
// login. Opens the intro first if there is none, since the buttons live under its second child.
void Game::ShowLoginButtons() {
  if (!introView) OpenIntro();
  // Emptied from the last child back, so a repeated call doesn't stack a second set. The loop ends
  // only because DestroyImmediate lowers the child count at once; a deferred destroy would keep it
  // spinning.
  engine::Node& container = introView->GetChild(1);
  while (container.ChildCount() > 0) container.GetChild(container.ChildCount() - 1).DestroyImmediate();

  bool fb = Contains(_auths, "FB");
  bool apple = Contains(_auths, "APPLE");
  // A guest sends no account id, token or user id, only the "GUEST" type alongside the device
  // details. Both guest buttons below share this handler.
  auto guestLogin = [this] {
    PlaySound(buttonSound, 1, 0);
    Login("", "", "GUEST", "");
  };

  if (fb) {
    engine::Node& button = CreateSpriteButton(
        "FB Connect Button", "bt_blue", {300, 100}, engine::Color::White(),
        [this] {
          PlaySound(buttonSound, 1, 0);
          // Without the Facebook script a tap plays the sound and goes no further.
          if (_facebookScript) FBLogin();
        },
        1);
    button.SetParent(&container, engine::Placement::KeepLocal);
    // Set after parenting, so the offset counts from the container; the icon, label and ribbon
    // below are likewise placed relative to their own parent and follow the button when it moves.
    button.SetLocalPosition({0, -150});

    engine::Node& icon = CreateSpriteImage("", "facebook_white", {0, 0}, engine::Color::White(), 0);
    icon.SetParent(&button, engine::Placement::KeepLocal);
    icon.SetLocalPosition({-90, 0});

    engine::Node& label =
        CreateLabel(BUTTON_FONT, "Facebook\nConnect<i>!</i>", 32, {1, 1, 0.75f, 1}, {250, 120}, 4, 0.75f);
    label.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, 0.5f), {1, -1}});
    label.SetParent(&button, engine::Placement::KeepLocal);
    label.SetLocalPosition({40, 0});

    engine::Node& ribbon = CreateSpriteImage("Flas", "flag", {220, 30}, {1, 0, 0, 1}, 1);
    ribbon.SetParent(&button, engine::Placement::KeepLocal);
    ribbon.SetLocalPosition({60, 48});
    engine::Node& ribbonLabel =
        CreateLabel(COMMON_FONT, "SAVE GAME DATA<i>!</i>", 20, engine::Color::White(), {220, 30}, 4, 1.0f);
    ribbonLabel.GetComponent<engine::Text>()->SetShadow({engine::Color(0.5f, 0, 0, 0.5f), {2, -2}});
    ribbonLabel.SetParent(&ribbon, engine::Placement::KeepLocal);
    ribbonLabel.SetLocalPosition({-5, 0});
  }

  if (fb || apple) {
    // Beside the Facebook button the guest button takes the same width of 300; otherwise it is 260
    // by 70.
    engine::Vec2 size = fb ? engine::Vec2(300, 80) : engine::Vec2(260, 70);
    engine::Node& button =
        CreateSpriteButton("Guest Button", "bt_gray", size, engine::Color::White(), guestLogin, 1);
    button.SetParent(&container, engine::Placement::KeepLocal);
    button.SetLocalPosition({0, -250});
    engine::Node& label = CreateLabel(BUTTON_FONT, "Play as Guest", 32, {1, 1, 1, 0.85f}, {300, 80}, 4, 1.0f);
    label.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, 0.5f), {1, -1}});
    label.SetParent(&button, engine::Placement::KeepLocal);
  } else {
    // With neither method offered, a clear button of W_WIDTH by W_HEIGHT takes the tap anywhere on
    // it and logs in as a guest; the strip and text are only its visible hint.
    engine::Node& button =
        CreateSpriteButton("Start Button", "", {W_WIDTH, W_HEIGHT}, engine::Color::Clear(), guestLogin, 0);
    button.SetParent(&container, engine::Placement::KeepLocal);
    engine::Node& back = CreateSpriteImage("Label BG", "bg_linetext", {500, 60}, engine::Color::White(), 1);
    back.SetParent(&button, engine::Placement::KeepLocal);
    back.SetLocalPosition({0, -200});
    engine::Node& label = CreateLabel(BUTTON_FONT, "TAP TO START", 45, {1, 1, 0.75f, 1}, {300, 80}, 4, 1.0f);
    label.GetComponent<engine::Text>()->SetOutline({engine::Color::Black(), {1, -1}});
    label.SetParent(&button, engine::Placement::KeepLocal);
    // Same offset as the strip behind it, as both hang from the button; move them together.
    label.SetLocalPosition({0, -200});
  }
}

}  // namespace game
