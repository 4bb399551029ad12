// Game: the device services the game reaches through the app's DeviceUtilities (notification
// settings, in-app review) and the mail client through the link opener. The review is
// asked for at most once per installation: the flag is set before the attempt, whatever follows.
#include <string>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/widgets/toggle.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "platform/device/device.h"
#include "platform/device/device_utilities.h"
#include "platform/http/url_escape.h"
#include "platform/notify/notification_center.h"

namespace game {

// An instance supplied in _services wins. Otherwise one is built on the first call and kept in
// _ownUtilities, so later calls return the same object.
platform::DeviceUtilities& Game::Utilities() {
  if (_services.utilities) return *_services.utilities;
  if (!_ownUtilities) _ownUtilities = std::make_unique<platform::DeviceUtilities>();
  return *_ownUtilities;
}

// Only the subject and the body are escaped; the address goes into the link as given, so callers
// must pass one that is already valid inside a URL.
std::string Game::MailtoUrl(const std::string& toEmail, const std::string& emailSubject,
                            const std::string& emailBody) {
  auto escape = [](const std::string& text) {
    // Mail clients read a plus in a mailto link as a plain plus sign, so spaces have to end up as
    // %20: "a b" becomes "a+b" here and "a%20b" after the loop.
    std::string out = platform::EscapeQueryValue(text, platform::SpaceEscape::Plus);
    // The search resumes three characters on, just past the "%20" it has put in.
    for (size_t at = out.find('+'); at != std::string::npos; at = out.find('+', at + 3))
      out.replace(at, 1, "%20");
    return out;
  };
  return "mailto:" + toEmail + "?subject=" + escape(emailSubject) + "&body=" + escape(emailBody);
}

void Game::SendEmail(const std::string& toEmail, const std::string& emailSubject,
                     const std::string& emailBody) {
  Device().OpenUrl(MailtoUrl(toEmail, emailSubject, emailBody));
}

void Game::OpenNotificationSettings() {
  platform::DeviceUtilities& utilities = Utilities();
  utilities.OpenNotificationSettings();
  // The sandbox's settings page: one switch for the permission the game asks the system about.
  auto popup = Popup::Open(*this, currentView.Get(), "Notification Settings", "NOTIFICATIONS", {520, 300});
  popup->AddCloseButton();
  engine::Node& panel = *popup->Panel();
  Place(CreateLabel("Allow", COMMON_FONT, "Allow notifications", 28, engine::Color::White(), {300, 60}, 3, 1),
        panel, {-60, -10});
  engine::Node& off = Place(CreateSpriteImage("Toggle", "toggle_off", {0, 0}, 0), panel, {150, -10});
  off.GetComponent<engine::Image>()->SetRaycastTarget(true);
  engine::Node& on = Place(CreateSpriteImage("Checkmark", "toggle_on", {0, 0}, 0), off, {0, 0});
  auto& toggle = off.AddComponent<engine::Toggle>();
  toggle.SetGraphic(&on);
  // The starting state is set before the listener is attached, so opening the page does not write
  // the permission back.
  toggle.SetIsOnWithoutNotify(NotificationsPermitted());
  auto* face = off.GetComponent<engine::Image>();
  // The "off" picture is hidden while the switch is on. The "on" picture is its child node, so
  // only the image component is disabled, not the node.
  face->SetEnabled(!NotificationsPermitted());
  // The listener holds references it checks on use, because the game or the picture may be gone by
  // then. Without a notification service the switch still moves, but nothing is stored.
  toggle.AddOnValueChanged([self = engine::Ref<Game>(this), face = engine::Ref<engine::Image>(face)](bool v) {
    if (face) face->SetEnabled(!v);
    if (self && self->_services.notifications) self->_services.notifications->SetPermitted(v);
  });
}

// With no notification service the permission counts as given, so the switch starts on.
bool Game::NotificationsPermitted() const {
  return !_services.notifications || _services.notifications->Permitted();
}

// The stored flag is read once and then answered from _isAlreadyReview; a missing entry counts as
// not yet asked.
bool Game::IsAlreadyReview() {
  if (!_isAlreadyReview)
    _isAlreadyReview = SecurityPlayerPrefs::GetBool(prefs_keys::IS_REVIEW_REQUESTED, false);
  return *_isAlreadyReview;
}

void Game::SetAlreadyReview(bool value) {
  // Only a known, equal value skips the write. While the cache is still empty the value is
  // written, even if the store already holds it.
  if (_isAlreadyReview && *_isAlreadyReview == value) return;
  _isAlreadyReview = value;
  SecurityPlayerPrefs::SetBool(prefs_keys::IS_REVIEW_REQUESTED, value);
}

// The fallback runs when the review was already asked for, or when either step of the flow returns
// false; after a successful launch it is not called. An empty fallback is allowed.
void Game::OpenStoreReview(std::function<void()> fallback) {
  if (IsAlreadyReview()) {
    if (fallback) fallback();
    return;
  }
  SetAlreadyReview(true);
  platform::DeviceUtilities& utilities = Utilities();
  // The launch is tried only if the request succeeded, as the || stops at the first failure.
  if (!utilities.RequestReviewFlow() || !utilities.LaunchReviewFlow()) {
    if (fallback) fallback();
  }
}

// Uses up the one request without starting a flow: from then on OpenStoreReview goes straight to
// its fallback.
void Game::RequestAppStoreReview() {
  SetAlreadyReview(true);
}

}  // namespace game
