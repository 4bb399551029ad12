// Game: the OPTIONS popup (the player's switches, the user id and version, feedback, the policy
// pages) and the account deletion popup. Each switch writes its flag through at every change; there
// is no separate save.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/mask.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/widgets/input_field.h"
#include "engine/widgets/scroll_area.h"
#include "engine/widgets/toggle.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "platform/device/device.h"
#include "platform/device/device_utilities.h"
#include "protocol/requests.h"

namespace game {

namespace {

// Builds both popups in code, placing labels, sprite buttons and toggles under a Popup's panel.
// ShowSetting stacks rows in a scrolling list and then fills them by index; a switch change runs
// through ApplySwitch to the game's flag, the stored value and the effect. ShowDeleteConfirmation
// compares the typed text with the end of the user code and, on a match, sends the request whose
// success restarts the game. The callbacks run long after the building method has returned, so
// they hold the game, widgets and popup by Ref or weak pointer and test them before use.
const engine::Color TITLE_YELLOW(1, 0.922f, 0.016f);
const engine::Color CREAM(1, 1, 0.75f);
const engine::Color SOFT_WHITE(1, 1, 1, 0.75f);
constexpr float ROW_WIDTH = 500;
constexpr float PANEL_WIDTH = 600;

// The unsigned char parameter matters: std::toupper is undefined for negative values, which a
// plain char can hold for bytes outside ASCII.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

engine::Node& Label(engine::Node& parent, const std::string& font, const std::string& text, int32_t size,
                    engine::Color color, engine::Vec2 box, engine::Vec2 at, int32_t anchor = 4) {
  return Place(Game::CreateLabel(font, text, size, color, box, anchor, 1), parent, at);
}

engine::Node& LabeledButton(engine::Node& parent, const std::string& name, const std::string& sprite,
                            engine::Vec2 size, const std::string& text, int32_t font_size,
                            engine::Color color, engine::Vec2 at, std::function<void()> action) {
  // The text becomes a child of the button with the button's own size, so it stays centred on it
  // and moves with it.
  engine::Node& button =
      Place(Game::CreateSpriteButton(name, sprite, size, std::move(action), 1), parent, at);
  Label(button, Game::BUTTON_FONT, text, font_size, color, size, {0, 0});
  return button;
}

// A button action that plays the button sound first, while the game stands.
std::function<void()> Sounded(Game& game, std::function<void(Game&)> then) {
  // The game is tested when the click comes, not when the button is built; if it is gone, neither
  // the sound nor the action runs.
  return [self = engine::Ref<Game>(&game), then = std::move(then)] {
    if (!self) return;
    self->PlaySound(self->buttonSound, 1, 0);
    then(*self);
  };
}

// Sets the switch's flag, stores it and applies its effect at once.
void ApplySwitch(Game& game, const char* key, bool on) {
  // The copy into a string makes the comparisons below compare text; two const char pointers would
  // compare addresses.
  const std::string name = key;
  if (name == prefs_keys::IS_SOUND) game.isSound = on;
  if (name == prefs_keys::IS_BGM) {
    game.isBGM = on;
    // Without a music source the flag is still changed and stored. With one, music already playing
    // is left alone, a source that has a clip plays it again, and a source without one goes
    // through PlayBackgroundMusic.
    if (game.bgmSource) {
      if (on && !game.bgmSource->IsPlaying()) {
        if (game.bgmSource->GetClip())
          game.bgmSource->Play();
        else
          game.PlayBackgroundMusic();
      }
      if (!on) game.bgmSource->Stop();
    }
  }
  if (name == prefs_keys::IS_CALLER) game.isCaller = on;
  // The notification key takes its own path because it has effects beyond the stored value; the
  // plain store below serves the sound, music and caller keys.
  if (name == prefs_keys::IS_NOTIFICATION)
    game.SetNotificationSwitch(on);  // reminders cancelled or scheduled, the token sent again
  else
    SecurityPlayerPrefs::SetBool(key, on);
  game.PlaySound(game.buttonSound, 1, 0);  // after the flag: switching sound off is silent
}

// A switch 173 right of its row label's centre: the off face, and the on face over it while on.
void AddSwitch(Game& game, engine::Node& row, const char* key, bool value) {
  engine::Node& off = Place(Game::CreateSpriteImage("Toggle", "toggle_off", {0, 0}, 0), row, {173, 0});
  // The toggle sits on this image, so the image has to take pointer hits for a tap to reach it.
  off.GetComponent<engine::Image>()->SetRaycastTarget(true);
  engine::Node& on = Place(Game::CreateSpriteImage("Checkmark", "toggle_on", {0, 0}, 0), off, {0, 0});
  auto& toggle = off.AddComponent<engine::Toggle>();
  toggle.SetGraphic(&on);
  // The starting value is set silently and before the listener is added, so opening the popup
  // stores nothing, plays no click and doesn't restart the music.
  toggle.SetIsOnWithoutNotify(value);
  auto* face = off.GetComponent<engine::Image>();
  // Only the image component is switched off, not its node: the on face is a child of that node
  // and would vanish with it.
  face->SetEnabled(!value);
  // The key is captured as a bare pointer, so callers must pass text that outlives the toggle, as
  // the prefs_keys constants do.
  toggle.AddOnValueChanged(
      [self = engine::Ref<Game>(&game), face = engine::Ref<engine::Image>(face), key](bool v) {
        if (face) face->SetEnabled(!v);
        if (self) ApplySwitch(*self, key, v);
      });
}

}  // namespace

void Game::ShowSetting(engine::Ref<engine::Node> view) {
  Popup::Look look;
  look.dim = 0.5f;
  look.title_size = 40;
  look.title_color = TITLE_YELLOW;
  look.plate_size = {400, 60};
  auto popup =
      Popup::Open(*this, view ? view.Get() : currentView.Get(), "Settings", "OPTIONS", {700, 520}, look);
  // The plate is the title's parent, so moving the plate carries the title along. Either may be
  // missing, hence the two tests.
  if (engine::Node* title = popup->Title()) {
    if (auto* text = title->GetComponent<engine::Text>()) text->SetFont(BUTTON_FONT);
    if (engine::Node* plate = title->GetParent()) plate->SetLocalPosition({0, 200});
  }
  popup->AddCloseButton();
  engine::Node& panel = *popup->Panel();

  // Read once while building: whether the SETTINGS button exists is settled until the popup is
  // opened again.
  const bool permitted = NotificationsPermitted();
  const std::string support = Settings().support_email;
  struct Row {
    std::string label;
    int32_t size;
    float height;
  };
  // The order is a contract with the code below, which picks rows by index: 0 to 3 get switches, 4
  // and 5 the boxed values, 6 the feedback buttons and 8 the policy buttons. A row inserted in the
  // middle shifts all later indexes.
  const std::vector<Row> rows = {
      {"Game Sound", 30, 60},
      {"Background Music", 30, 60},
      {"Caller Voice", 30, 60},
      {"Notification", 30, 60},
      {"User ID", 25, 60},
      {"Version", 25, 60},
      {"Feedback", 25, 70},
      {"If you have any inquiries, please contact us your request with User ID to " + support + ".", 18, 50},
      {"Info", 25, 70}};
  // Six rows of 60, two of 70 and one of 50 add up to 550, so 150 of it lies outside the 400 high
  // mask and is reached by scrolling.
  float height = 0;
  for (const Row& row : rows) height += row.height;

  engine::Node& mask =
      Place(CreateImage("Mask", "", {PANEL_WIDTH, 400}, engine::Color::Clear(), 0), panel, {0, -50});
  mask.AddComponent<engine::Mask>();
  auto& scroll = mask.AddComponent<engine::ScrollArea>();
  scroll.SetHorizontal(false);
  engine::Node& content = GetScene().CreateNode("SettingPanel", &mask);
  content.SetSizeDelta({PANEL_WIDTH, height});
  // With a height of 550 the centre lands at 200 - 275 = -75; adding the upper half, 275, gives
  // 200, which is half the mask's 400.
  content.SetLocalPosition({0, 200 - height / 2});  // its top on the mask's top
  scroll.SetContent(&content);

  // y is the upper edge of the next row, measured from the content's centre. It starts at 275, so
  // the first row of 60 is centred at 245 and the second at 185.
  float y = height / 2;
  std::vector<engine::Node*> made;
  for (const Row& row : rows) {
    // The inquiry text is recognised by its font size alone; another row given size 18 would also
    // be named Support and take its anchor.
    const bool note = row.size == 18;
    engine::Node& label = Label(content, COMMON_FONT, row.label, row.size, SOFT_WHITE,
                                {ROW_WIDTH, row.height}, {0, y - row.height / 2}, note ? 0 : 3);
    label.SetName(note ? "Support" : row.label);
    made.push_back(&label);
    y -= row.height;
  }
  AddSwitch(*this, *made[0], prefs_keys::IS_SOUND, isSound);
  AddSwitch(*this, *made[1], prefs_keys::IS_BGM, isBGM);
  AddSwitch(*this, *made[2], prefs_keys::IS_CALLER, isCaller);
  AddSwitch(*this, *made[3], prefs_keys::IS_NOTIFICATION, isNotification);
  if (!permitted)
    LabeledButton(*made[3], "Notification Settings", "bt_gray", {120, 40}, "SETTINGS", 20,
                  engine::Color(1, 1, 1, 0.9f), {50, 0},
                  Sounded(*this, [](Game& g) { g.OpenNotificationSettings(); }));

  // A missing user record or code gives an empty box, not an error.
  const std::string code = Upper(_userData ? _userData->user_code.value_or("") : "");
  // Both pairs must have the same type for this list to compile, so each text is a std::string.
  for (auto [index, text] : {std::pair{4, code}, std::pair{5, "v " + Device().AppVersion()}}) {
    engine::Node& box =
        Place(CreateSpriteImage("Inner Box", "popup_box", {340, 50}, 1), *made[index], {80, 0});
    Label(box, COMMON_FONT, text, 25, SOFT_WHITE, {340, 50}, {0, 0});
  }

  // OnReview plays the button sound itself, so this action isn't wrapped in Sounded, which would
  // play it twice.
  LabeledButton(*made[6], "Review Button", "bt_purple", {160, 50}, "RATE US", 24, SOFT_WHITE, {10, 0},
                [self = engine::Ref<Game>(this)] {
                  if (self) self->OnReview();
                });
  // The support address is copied into the action because the local is gone by the time of the
  // click, while the user code is read afresh then.
  LabeledButton(*made[6], "Contact Button", "bt_purple", {180, 50}, "CONTACT US", 22, SOFT_WHITE, {190, 0},
                Sounded(*this, [support](Game& g) {
                  const std::string user = Upper(g._userData ? g._userData->user_code.value_or("") : "");
                  g.SendEmail(support, "[Corvella] Feedback",
                              "User ID:" + user + "\nVersion:" + g.Device().AppVersion() + "\nOS:" +
                                  OperatingSystemName(g.Device().OperatingSystem()) + "\n\n-----\n\n");
                }));
  // At x 0 and 180 wide this button ends at 90; the next, 200 wide at x 200, runs from 100 to 300,
  // exactly the edge of the 600 wide content. A wider one would be cut by the mask.
  LabeledButton(*made[8], "Privacy Policy Button", "bt_blue", {180, 50}, "Privacy Policy", 22, SOFT_WHITE,
                {0, 0},
                Sounded(*this, [](Game& g) { g.Device().OpenUrl(g.SERVER_URL() + "/privacy?lang=en"); }));
  LabeledButton(*made[8], "Terms of Service Button", "bt_blue", {200, 50}, "Terms of Service", 22, SOFT_WHITE,
                {200, 0},
                Sounded(*this, [](Game& g) { g.Device().OpenUrl(g.SERVER_URL() + "/info/terms/en"); }));
  // Set last, once the content has its full height and its rows, so that the list opens at Game
  // Sound.
  scroll.SetVerticalNormalizedPosition(1);
}

void Game::OnReview() {
  PlaySound(buttonSound, 1, 0);
  Device().OpenUrl(REVIEW_URL());
}

void Game::ShowDeleteConfirmation(engine::Ref<engine::Node> parent) {
  Popup::Look look;
  look.dim = 0.8f;
  look.title_size = 45;
  look.title_color = CREAM;
  auto popup = Popup::Open(*this, parent ? parent.Get() : currentView.Get(), "Delete Confirmation",
                           "Delete Account", {720, 520}, look);
  if (engine::Node* title = popup->Title()) title->SetLocalPosition({0, 205});
  engine::Node& panel = *popup->Panel();
  Label(panel, COMMON_FONT,
        "Are you sure you want to delete your account? Deleting user account removes all your game progress "
        "and rewards and <color=#ff0000>will be NEVER able to recover</color> them. Please type the last 6 "
        "characters of your User ID to confirm you want to delete your account.",
        27, SOFT_WHITE, {660, 250}, {0, 45}, 0);
  // The stored spelling is kept here, and upper case is applied to the pieces separately so that
  // the colour tags between them stay as written.
  const std::string code = _userData ? _userData->user_code.value_or("") : "";
  // The first seven characters are the head and the rest is the tail to type: u5k2m9qabc123 shows
  // as U5K2M9Q and ABC123. A code of seven characters or fewer has an empty tail; the size test
  // also keeps substr from throwing on a shorter one.
  const std::string head = Upper(code.substr(0, std::min<size_t>(7, code.size())));
  const std::string tail = code.size() > 7 ? code.substr(7) : "";
  Label(panel, COMMON_FONT, head + "<color=#ffff00>" + Upper(tail) + "</color>", 32, SOFT_WHITE, {660, 50},
        {0, -60})
      .SetName("User ID");

  engine::Node& box = Place(CreateSpriteImage("InputBoxOutline", "bg_item", {320, 60}, 1), panel, {0, -110});
  box.GetComponent<engine::Image>()->SetRaycastTarget(true);
  engine::Node& typed = Label(box, COMMON_FONT, "", 32, engine::Color(1, 1, 0.5f), {300, 60}, {0, 0});
  engine::Node& hint = Label(box, COMMON_FONT, "Last 6 characters of your User ID", 30,
                             engine::Color(0, 0, 0, 0.5f), {300, 60}, {0, 0});
  auto& input = box.AddComponent<engine::InputField>();
  input.SetTextComponent(typed.GetComponent<engine::Text>());
  input.SetPlaceholder(&hint);
  input.SetCharacterValidation(engine::CharacterValidation::Alphanumeric);
  input.SetCharacterLimit(6);
  // Writing the upper-cased text back without notifying keeps this handler from calling itself.
  input.AddOnValueChanged([field = engine::Ref<engine::InputField>(&input)](const std::string& text) {
    if (field) field->SetTextWithoutNotify(Upper(text));
  });

  // The button actions live inside the popup's own nodes; a shared pointer in them could keep the
  // popup alive through itself.
  std::weak_ptr<Popup> weak = popup;
  auto closeAway = [weak](Game& game) {
    game.PlaySound(game.buttonSound, 1, 0);
    if (auto p = weak.lock()) p->Close();
  };
  // An empty back action means going back doesn't dismiss this popup; the player has to use one of
  // its two buttons.
  popup->SetBackAction([](Game&) {});
  LabeledButton(panel, "Cancel Button", "bt_blue", {240, 70}, "CANCEL", 35, CREAM, {-140, -195},
                [self = engine::Ref<Game>(this), closeAway] {
                  if (self) closeAway(*self);
                });
  LabeledButton(
      panel, "Delete Button", "bt_blue", {240, 70}, "DELETE", 35, CREAM, {140, -195},
      [self = engine::Ref<Game>(this), weak, field = engine::Ref<engine::InputField>(&input), tail] {
        // These tests come before the sound, so a click on a popup that is already closed is
        // silent and sends nothing.
        auto p = weak.lock();
        if (!self || !p || !p->IsOpen() || !field) return;
        self->PlaySound(self->buttonSound, 1, 0);
        // An empty or longer tail can never be typed: such a code is never deleted from here.
        if (tail.empty() || Upper(field->GetString()) != Upper(tail)) return;
        // Closing before sending makes a second click stop at the IsOpen test, so one confirmation
        // sends one request. It also means a refused deletion leaves the popup closed.
        p->Close();
        Game& game = *self;
        // The tail was taken when the popup opened; the user record may have been cleared since.
        if (!game._userData) return;
        // The code goes out as stored, not in the upper case shown to the player.
        game.SendRequest(protocol::requests::DeleteUser(game._userData->user_code.value_or(""),
                                                        game.Device().UniqueIdentifier()),
                         [self](int32_t result, const std::string&) {
                           // A refusal changes nothing locally; the restart belongs to a positive
                           // result.
                           if (!self || result <= 0) return;
                           self->Restart(true);
                           self->EndLoading();
                         });
      });
}

}  // namespace game
