// Game: the gift screen. Exactly one content, by priority: connect (not linked), the gifts waiting,
// the friends to send to, the invitation (no friends yet).
#include <memory>

#include "engine/render/image.h"
#include "engine/render/mask.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/widgets/scroll_area.h"
#include "engine/widgets/toggle.h"
#include "game/core/game.h"
#include "game/social/facebook_script.h"
#include "game/social/gift_grid.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "platform/device/device.h"

namespace game {

namespace {

// Builds the gift popup from the user, inbox and friend data the game holds. ShowSocial sets up
// the frame and close button first; each content but the last then ends in a return, which keeps
// the later ones from being added too. Gifts and friends are laid out by GiftGrid inside a
// scrolling EntryBox, and entries that need a picture or name from the network carry their own
// FacebookScript. For friends, one shared GiftSelection links the parts: the toggles change it
// through AddFriend, and the send button passes it to SendRequest.
const engine::Color CREAM(1, 1, 0.749f, 1);
const engine::Color YELLOW(1, 0.922f, 0.016f, 1);
const engine::Color DARK_GREY(0.251f, 0.251f, 0.251f, 1);
const engine::Color FRAME_GOLD(1, 0.902f, 0.251f, 1);

engine::Node& Label(engine::Node& parent, const std::string& name, const std::string& font,
                    const std::string& text, int32_t size, engine::Color color, engine::Vec2 box,
                    engine::Vec2 at, float spacing = 1) {
  return Place(Game::CreateLabel(name, font, text, size, color, box, 4, spacing), parent, at);
}

engine::Node& MainButton(engine::Node& parent, const std::string& name, const std::string& sprite,
                         engine::Vec2 size, engine::Vec2 at, const std::string& font,
                         const std::string& label, int32_t font_size, float label_width,
                         std::function<void()> action) {
  engine::Node& button =
      Place(Game::CreateSpriteButton(name, sprite, size, std::move(action), 1), parent, at);
  Label(button, "Label", font, label, font_size, CREAM, {label_width, size.y}, {0, 0})
      .GetComponent<engine::Text>()
      ->SetOutline({engine::Color(0, 0, 0, 0.5f), {1, -1}});
  return button;
}

// A clipping scroll area with its content box sized for n entries, five a row.
engine::Node& EntryBox(Game& game, engine::Node& panel, engine::Vec2 mask_size, engine::Vec2 at, size_t n) {
  // The mask is the visible window and the box its child, so entries outside the window are
  // clipped. Only the box grows with n: seven entries make it 260 high, which exactly fills the
  // window of the friends' list.
  engine::Node& mask = Place(Game::CreateImage("Mask", "", mask_size, engine::Color::Clear(), 0), panel, at);
  mask.AddComponent<engine::Mask>();
  auto& scroll = mask.AddComponent<engine::ScrollArea>();
  scroll.SetHorizontal(false);
  engine::Node& box = game.GetScene().CreateNode("Box", &mask);
  box.SetSizeDelta({600, GiftGrid::BoxHeight(n)});
  scroll.SetContent(&box);
  return box;
}

}  // namespace

void Game::ShowSocial(engine::Ref<engine::Node> view) {
  Popup::Look look;
  look.dim = 0.5f;
  look.title_size = 40;
  look.title_color = YELLOW;
  look.plate_size = {400, 60};
  auto popup =
      Popup::Open(*this, view ? view.Get() : currentView.Get(), "Gifting", "GIFTS", {700, 540}, look);
  // The plate is reached as the title's parent, so both the title and its parent are checked
  // before the move.
  if (engine::Node* plate = popup->Title() ? popup->Title()->GetParent() : nullptr)
    plate->SetLocalPosition({0, 210});
  // Closing also clears popupGifting, so the game does not go on pointing at a popup the player
  // has closed.
  popup->AddCloseButton([](Game& game) { game.popupGifting = nullptr; }).SetLocalPosition({330, 250});
  popupGifting = engine::Ref<engine::Node>(popup->Root());
  engine::Node& panel = *popup->Panel();
  engine::Ref<Game> self(this);
  // The buttons are pressed long after this method has returned, so the action reaches the game
  // through a reference that is checked at each press, not through this.
  auto press = [self](std::function<void(Game&)> then) {
    return [self, then = std::move(then)] {
      if (!self) return;
      self->PlaySound(self->buttonSound, 1, 0);
      then(*self);
    };
  };

  // No user data, no id and an empty id are treated alike: all three lead to the connect prompt,
  // even when gifts or friends are present.
  const std::string facebook_id = _userData ? _userData->facebook_id.value_or("") : "";
  if (facebook_id.empty()) {
    Label(panel, "Text", BUTTON_FONT, "Connect Facebook to send & recieve gifts!", 32, engine::Color::White(),
          {500, 200}, {0, 50});
    engine::Node& button = Place(CreateSpriteButton("FB Connect Button", "bt_facebook", {350, 62},
                                                    press([](Game& game) { game.FBLogin(); }), 1),
                                 panel, {0, -50});
    Label(button, "Label", BUTTON_FONT, "CONNECT NOW<i>!</i>", 32, CREAM, {260, 62}, {20, 0});
    return;
  }

  // Read once and used for each name request below. Without a bridge or a token it is empty, and
  // FBProfileName then sends its request without an access_token parameter.
  const std::string token = [&] {
    auto t = _facebookScript ? _facebookScript->FBAccessToken() : std::nullopt;
    return t ? t->token : std::string();
  }();

  // Waiting gifts hide the friends' list, so a player who has both sees the send screen only when
  // it is shown again with an empty inbox.
  if (!_inboxData.empty()) {
    const size_t n = _inboxData.size();
    Label(panel, "Count", BUTTON_FONT,
          n == 1 ? "You have 1 Gift from your Friend."
                 : "You have " + std::to_string(n) + " Gifts from your Freinds.",
          25, CREAM, {600, 50}, {0, 150});
    engine::Node& box = EntryBox(*this, panel, {600, 300}, {0, -20}, n);
    for (size_t i = 0; i < n; ++i) {
      const auto& gift = _inboxData[i];
      const std::string from = gift.from.value_or("");
      engine::Node& bg =
          Place(CreateSpriteImage("Profile BG", "profile_bg", {90, 90}, 0), box, GiftGrid::At(i, n));
      engine::Node& picture = Place(CreateSpriteImage("Profile", "profile", {90, 90}, 0), bg, {0, 0});
      Place(CreateSpriteImage("Profile Frame", "profile_line", {96, 100}, FRAME_GOLD, 0), bg, {0, 0});
      // A gift from "0" has no sender to look up, so its own message stands where the name would
      // be. For other senders the label starts empty and is filled when the name arrives.
      engine::Node& name = Label(bg, "Name", COMMON_FONT, from == "0" ? gift.message.value_or("") : "", 20,
                                 CREAM, {150, 60}, {0, -60}, 0.6f);
      // Leaves such a gift with the default picture and without a bridge, so no request is made
      // for it.
      if (from == "0") continue;
      // The bridge sits on the entry's own node, which gives each sender separate picture and name
      // requests.
      auto& bridge = bg.AddComponent<FacebookScript>().Init(Social());
      LoadProfilePicture(engine::Ref<FacebookScript>(bridge), from,
                         engine::Ref<engine::Image>(picture.GetComponent<engine::Image>()), true);
      // The name can arrive after the popup has been closed, so the callback holds a checked
      // reference to the label instead of a plain pointer.
      engine::Ref<engine::Text> label(name.GetComponent<engine::Text>());
      bridge.FBProfileName(
          from,
          [label](const std::string& text) {
            if (label) label->SetText(text);
          },
          token);
    }
    MainButton(panel, "Open Gift Button", "bt_green", {320, 70}, {0, -210}, COMMON_FONT, "OPEN GIFTS<i>!</i>",
               35, 320, press([](Game& game) { game.OpenGift(); }));
    return;
  }

  if (!_friendData.empty()) {
    Label(panel, "Title", COMMON_FONT, "Send random Gifts to your Friends<i>!</i>", 25, CREAM, {500, 50},
          {0, 150});
    Label(panel, "Refresh", COMMON_FONT, "Gifting refreshes at 00:00 UTC.", 25, CREAM, {500, 50}, {0, -150});
    const size_t n = _friendData.size();
    engine::Node& box = EntryBox(*this, panel, {600, 260}, {0, 0}, n);
    // Shared because the send button's callback has to keep it after this method returns, while
    // the toggles below only refer to it weakly.
    auto selection = std::make_shared<GiftSelection>();
    for (size_t i = 0; i < n; ++i) {
      const auto& a_friend = _friendData[i];
      const auto index = static_cast<int32_t>(i);
      engine::Node& bg =
          Place(CreateSpriteImage("Profile BG", "profile_bg", {90, 90}, 0), box, GiftGrid::At(i, n));
      engine::Node& picture = Place(CreateSpriteImage("Profile", "profile", {100, 100}, 0), bg, {0, 0});
      auto& bridge = bg.AddComponent<FacebookScript>().Init(Social());
      // A missing id becomes an empty string, for which no picture is fetched; the default one
      // stays.
      LoadProfilePicture(engine::Ref<FacebookScript>(bridge), a_friend.id.value_or(""),
                         engine::Ref<engine::Image>(picture.GetComponent<engine::Image>()), true);
      engine::Node& off = Place(CreateSpriteImage("Profile Off", "profile_off", {100, 100}, 0), bg, {0, 0});
      engine::Node& on = Place(CreateSpriteImage("Profile On", "profile_on", {100, 100}, 0), off, {0, 0});
      Label(off, "Name", COMMON_FONT, a_friend.name.value_or(""), 20, DARK_GREY, {150, 30}, {0, -60});
      auto& toggle = off.AddComponent<engine::Toggle>();
      toggle.SetGraphic(&on);
      // Exactly one object is added per friend and in the same order, so friend_object[i],
      // _friendData[i] and the index given to AddFriend mean the same friend. Skipping an entry in
      // this loop would shift them apart.
      selection->friend_object.emplace_back(off);
      // Friends not yet served today start out selected. The toggle is set without notifying and
      // has no listener yet, so AddFriend must be called by hand; otherwise the toggle would look
      // on while the selection lacked the friend.
      if (a_friend.sent_today < 1) {
        toggle.SetIsOnWithoutNotify(true);
        AddFriend(*selection, index, true);
      } else {
        // Already served today: shown as off, locked, and not entered into the selection.
        toggle.SetIsOnWithoutNotify(false);
        toggle.SetInteractable(false);
      }
      // A strong pointer here would let each toggle prolong the selection's life. With the weak
      // one, a change that comes after the selection is gone is simply ignored.
      std::weak_ptr<GiftSelection> weak = selection;
      toggle.AddOnValueChanged([self, weak, index](bool is_on) {
        if (auto s = weak.lock(); s && self) self->AddFriend(*s, index, is_on);
      });
    }
    // A second pass, because the cooldown works on the selection: by now friend_object holds an
    // entry for each friend, so any index is valid.
    for (size_t i = 0; i < n; ++i)
      if (_friendData[i].sent_today >= 1) AddGiftCoolDown(selection, static_cast<int32_t>(i));
    // The screen's nodes own the selection: it lives as long as the send button.
    MainButton(panel, "Send Gift Button", "bt_green", {280, 70}, {140, -210}, COMMON_FONT,
               "SEND GIFT<i>!</i>", 35, 280, press([selection](Game& game) { game.SendRequest(selection); }));
    return;
  }

  // Reached only by a linked player with an empty inbox and an empty friend list.
  Label(panel, "Text", COMMON_FONT, "You have no friends to send gifts yet.", 25, CREAM, {600, 50}, {0, 100});
  MainButton(panel, "Share Button", "bt_blue", {320, 70}, {0, 0}, COMMON_FONT, "INVITE FRIENDS", 35, 320,
             press([](Game& game) {
               game.Device().GetShare().Share("",
                                              "Let's play Corvella together! " + game.Settings().review_url);
             }));
}

}  // namespace game
