// Game: the profile popup: picture, name, level, linked sign-ins, statistics and the user id.
#include <algorithm>
#include <cctype>
#include <ctime>

#include "engine/render/image.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/social/facebook_script.h"
#include "game/ui/gage.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "platform/device/device.h"

namespace game {

namespace {

// Builds the profile popup in one pass from the user data held at that moment, so an open popup
// shows a snapshot. ShowProfile places the nodes on the popup's panel from top to bottom, with
// Label adding the texts and LoadProfilePicture replacing the default avatar when a picture is
// found. Whether a Facebook id is present decides both the avatar request and the sign-in row. The
// buttons act after the method has returned, so their callbacks carry their own references and
// copies.
const engine::Color CREAM(1, 1, 0.749f, 1);
const engine::Color GOLD(1, 0.9f, 0.25f, 1);

engine::Text& Label(engine::Node& parent, const std::string& name, const std::string& font,
                    const std::string& text, int32_t size, engine::Color color, engine::Vec2 box,
                    engine::Vec2 at, int32_t anchor = 4) {
  engine::Node& node = Place(Game::CreateLabel(name, font, text, size, color, box, anchor, 1), parent, at);
  return *node.GetComponent<engine::Text>();
}

// "YYYY-MM-DD HH:MM:SS" (UTC) as a short date of local time; empty when unreadable.
std::string LocalShortDate(const std::string& utc) {
  auto time = ParseDateTime(utc);
  if (!time) return "";
  const std::time_t seconds = std::chrono::system_clock::to_time_t(*time);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return "";
  char out[32];
  // strftime returns 0 when the text does not fit, and the buffer's contents are then unspecified,
  // so that case gives an empty string. The order of day, month and year in %x follows the locale.
  return std::strftime(out, sizeof out, "%x", &local) ? std::string(out) : std::string();
}

std::string Upper(std::string text) {
  // The lambda takes unsigned char because toupper is undefined for negative values, which a plain
  // char above 127 can become. Digits pass unchanged: "ab12cd" becomes "AB12CD".
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

void Game::ShowProfile(engine::Ref<engine::Node> parent) {
  if (!_userData) return;
  // This reference serves only while the popup is being built. A callback that needs user data
  // later must copy it, as the copy button does with code.
  const protocol::UserData& user = *_userData;
  Popup::Look look;
  look.dim = 0.5f;
  auto popup =
      Popup::Open(*this, parent ? parent.Get() : currentView.Get(), "Profile", "PROFILE", {800, 520}, look);
  popup->AddCloseButton();
  engine::Node& panel = *popup->Panel();
  engine::Ref<Game> self(this);
  engine::Ref<engine::Node> parentRef = parent ? parent : currentView;
  // Wraps a button action: at press time it first checks that the game still exists, then plays
  // the click sound, then runs the action with the game.
  auto press = [self](std::function<void(Game&)> then) {
    return [self, then = std::move(then)] {
      if (!self) return;
      self->PlaySound(self->buttonSound, 1, 0);
      then(*self);
    };
  };

  // Avatar: the default picture until the player's own arrives (cached, else from the bridge).
  engine::Node& avatar =
      Place(CreateSpriteImage("Profile BG", "profile_bg", {90, 90}, 0), panel, {-310, 130});
  engine::Node& picture = Place(CreateSpriteImage("Profile", "profile", {90, 90}, 0), avatar, {0, 0});
  Place(CreateSpriteImage("Profile Line", "profile_line", {96, 100}, GOLD, 0), avatar, {0, 0});
  // A missing id and an empty one both mean not linked. The same string later chooses between the
  // connect button and the Facebook badge.
  const std::string facebook_id = user.facebook_id.value_or("");
  if (!facebook_id.empty())
    LoadProfilePicture(_facebookScript, facebook_id,
                       engine::Ref<engine::Image>(picture.GetComponent<engine::Image>()), true);

  Label(panel, "Name", COMMON_FONT, user.GetUserName(), 25, engine::Color::White(), {400, 40}, {-30, 165}, 3);

  // Level bar: fills in 1 s to the share of this level's experience.
  engine::Node& bar = Place(CreateSpriteImage("Level Bar", "bg_profile", {300, 50}, 1), panel, {-80, 110});
  engine::Node& fill = Place(CreateSpriteImage("Gage", "gage_bar", {290, 40}, 1), bar, {0, 0});
  // The bar shows progress within the level, not total experience. With exp 300, exp_min 240 and
  // exp_max 420 the span is 180 and the rate 60 / 180, about 0.33. A span of zero or less gives 0
  // and so avoids the division; experience outside the level's range is clamped to an empty or
  // full bar.
  const int64_t span = user.exp_max - user.exp_min;
  const float rate =
      span > 0
          ? std::clamp(static_cast<float>(user.exp - user.exp_min) / static_cast<float>(span), 0.0f, 1.0f)
          : 0.0f;
  fill.AddComponent<Gage>().Init(290, 0, {5, 0}).FillTo(1, rate);
  // The text shows the raw totals, so the bar that is a third full reads "300 / 420".
  Label(bar, "Exp", NUMBER_FONT, std::to_string(user.exp) + " / " + std::to_string(user.exp_max), 20,
        engine::Color::White(), {280, 40}, {10, 0});
  engine::Node& frame = Place(CreateSpriteImage("Level", "frame_level", {64, 70}, 0), bar, {-150, 0});
  Label(frame, "Level", NUMBER_FONT, std::to_string(user.level), 24, engine::Color::White(), {60, 40},
        {0, 0});

  // Sign-in services.
  float badge_x = 0;
  if (facebook_id.empty()) {
    engine::Node& connect = Place(CreateSpriteButton("FB Connect", "bt_facebook", {160, 50},
                                                     press([](Game& game) { game.FBLogin(); }), 1),
                                  panel, {170, 110});
    Label(connect, "Label", BUTTON_FONT, "CONNECT", 24, CREAM, {160, 50}, {0, 0});
    // The Apple badge, 50 wide, keeps a gap of 10 to its neighbour in both cases. The button ends
    // at 170 + 80 = 250 and the badge starts at 285 - 25 = 260; beside the Facebook badge the
    // edges are 195 and 205.
    badge_x = 170 + 115;
  } else {
    Place(CreateSpriteImage("Facebook Badge", "facebook_circle", {50, 50}, 0), panel, {170, 110});
    badge_x = 170 + 60;
  }
  if (!user.apple_id.value_or("").empty())
    Place(CreateSpriteImage("Apple Badge", "apple_circle", {50, 50}, 0), panel, {badge_x, 110});

  // Statistics, three columns 200 apart.
  struct Stat {
    const char* sprite;
    std::string text;
  };
  // Without a readable create_date the third entry keeps its caption with nothing under it.
  const Stat stats[] = {{"bingo", "Total Bingos\n" + std::to_string(user.total_bingo)},
                        {"card_4", "Cards Played\n" + std::to_string(user.total_card)},
                        {"icon", "Played Since\n" + LocalShortDate(user.create_date.value_or(""))}};
  // The bound must match the number of entries in stats. The columns come out at x = -200, 0 and
  // 200.
  for (int i = 0; i < 3; ++i) {
    const float x = -200.0f + 200.0f * static_cast<float>(i);
    Place(CreateSpriteImage("Stat Icon", stats[i].sprite, {80, 80}, 0), panel, {x, -10});
    Label(panel, "Stat", COMMON_FONT, stats[i].text, 22, CREAM, {200, 70}, {x, -95});
  }

  // Bottom left corner of the 800 x 520 panel with a margin of 15: half the panel, the margin,
  // then half the button's own size, which gives (-295, -230).
  engine::Node& remove =
      Place(CreateSpriteButton("Delete Account Button", "bt_gray", {180, 30}, engine::Color(1, 1, 1, 0.7f),
                               press([parentRef](Game& game) { game.ShowDeleteConfirmation(parentRef); }), 1),
            panel, {-400 + 15 + 90, -260 + 15 + 15});
  Label(remove, "Label", BUTTON_FONT, "Delete Account", 18, engine::Color::White(), {180, 30}, {0, 0});

  // Made upper case once, so the label and the clipboard get the same text.
  const std::string code = Upper(user.user_code.value_or(""));
  Label(panel, "User ID", COMMON_FONT, "User ID : " + code, 20, engine::Color::White(), {400, 30}, {90, -230},
        5);
  engine::Node& copy =
      Place(CreateSpriteButton("Copy Button", "bt_gray", {70, 30}, press([code, parentRef](Game& game) {
                                 game.Device().GetClipboard().SetText(code);
                                 // The parent view may be gone by the time of the press; the alert
                                 // then opens on the view that is current at that moment.
                                 game.ShowAlert(parentRef ? parentRef : game.currentView, "Copied!",
                                                "User Id has been copied to clipboard.", "OK", nullptr, false,
                                                false);
                               }),
                               1),
            panel, {335, -230});
  Label(copy, "Label", BUTTON_FONT, "COPY", 18, engine::Color::White(), {70, 30}, {0, 0});
}

}  // namespace game
