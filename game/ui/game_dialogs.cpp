// Game: the standard alert and confirmation popups, both filling the shared popup frame.
#include <memory>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"

namespace game {

namespace {

const engine::Color TITLE_COLOR{1, 1, 0.75f, 1};

// Size 32 is an upper limit: CreateLabel turns best fit on, so a long text shrinks to stay within
// 460 by 200.
void AddBody(engine::Node& panel, const std::string& body) {
  Place(
      Game::CreateLabel("Body", Game::COMMON_FONT, body, 32, engine::Color(1, 1, 1, 0.8f), {460, 200}, 3, 1),
      panel, {0, 10});
}

// The caption is placed inside the button node, so it moves and scales with it. Its 35 is likewise
// a maximum, and a long text shrinks to fit 240 by 50.
engine::Node& AddButton(engine::Node& panel, const char* name, const char* sprite, engine::Vec2 at,
                        const std::string& text, std::function<void()> action) {
  engine::Node& button =
      Place(Game::CreateSpriteButton(name, sprite, {240, 70}, std::move(action), 1), panel, at);
  Place(Game::CreateLabel(Game::BUTTON_FONT, text, 35, TITLE_COLOR, {240, 50}, 4, 1), button, {0, 0})
      .GetComponent<engine::Text>()
      ->SetOutline({engine::Color(0, 0, 0, 0.3f), {1, -1}});
  return button;
}

}  // namespace

// The callback belongs to the OK button alone: the optional close button dismisses the alert
// without it. It may be empty, and it is captured by value because the popup outlives this call.
void Game::ShowAlert(engine::Ref<engine::Node> parent, const std::string& title, const std::string& body,
                     const std::string& ok, std::function<void()> callback, bool caution, bool close) {
  PlaySound(closeSound, 1, 0);
  auto popup = Popup::Open(*this, parent.Get(), "Alert", title);
  engine::Node& panel = *popup->Panel();
  if (caution)  // behind the body text
    Place(CreateSpriteImage("Caution", "icon_caution", {0, 0}, engine::Color(1, 1, 1, 0.2f), 1), panel,
          {0, 15});
  // Has to follow the caution image, since sibling order decides which of the two is drawn in
  // front.
  AddBody(panel, body);
  if (close) popup->AddCloseButton();
  // Guard ties the action to closing the popup: the first press runs it at once and starts the
  // shrinking, and presses during the shrinking are ignored.
  AddButton(panel, "OK Button", "bt_green", {0, -130}, ok, popup->Guard([callback](Game& game) {
    game.PlaySound(game.buttonSound, 1, 0);
    if (callback) callback();
  }));
}

// Opens without a sound, unlike ShowAlert. The callback gets one answer, true from OK or false
// from a refusal, and may be empty.
void Game::ShowConfirm(engine::Ref<engine::Node> view, const std::string& title, const std::string& body,
                       const std::string& ok, const std::string& cancel, std::function<void(bool)> callback) {
  auto popup = Popup::Open(*this, view.Get(), "Confirm", title);
  engine::Node& panel = *popup->Panel();
  AddBody(panel, body);
  // Shared by the back key and the Cancel button, so that both give the same sound and the same
  // answer.
  auto refuse = [callback](Game& game) {
    game.PlaySound(game.buttonSound, 1, 0);
    if (callback) callback(false);
  };
  popup->SetBackAction(refuse);  // the back key answers no
  AddButton(panel, "Cancel Button", "bt_blue", {-125, -130}, cancel, popup->Guard(refuse));
  // Passing false to Guard removes the popup by the next frame, while Cancel leaves it shrinking
  // for a few frames first.
  AddButton(panel, "OK Button", "bt_green", {125, -130}, ok,
            popup->Guard(
                [callback](Game& game) {
                  game.PlaySound(game.buttonSound, 1, 0);
                  if (callback) callback(true);
                },
                false));  // no shrinking: gone at once
}

}  // namespace game
