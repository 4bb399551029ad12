// Game: the standard alert and confirmation popups.
#include <memory>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "game/core/game.h"

namespace game {

namespace {

const engine::Color TITLE_COLOR{1, 1, 0.75f, 1};
constexpr float SHOW_TIME = 0.4f;   // the panel grows in, overshooting a little
constexpr float CLOSE_TIME = 0.2f;  // the panel shrinks away, then the whole popup goes

engine::Node& Place(engine::Node& child, engine::Node& parent, engine::Vec2 at) {
  child.SetParent(&parent, engine::Placement::KeepLocal);
  child.SetLocalPosition(at);
  return child;
}

void Outline(engine::Node& label, float opacity) {
  label.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, opacity), {1, -1}});
}

// One popup's elements and its guard: once a button has started closing it, further presses (a
// double tap during the closing animation) are ignored.
struct Dialog {
  engine::Ref<engine::Node> background;
  engine::Ref<engine::Node> panel;
  engine::Ref<engine::Tween> growing;
  bool closing = false;

  // Shrinks the panel, then destroys everything; true when this press may act.
  bool Close(engine::Scene& scene, bool animated) {
    if (closing || !background) return false;
    closing = true;
    if (!animated) {
      background->Destroy();
      return true;
    }
    if (auto* tween = growing.Get()) tween->Kill();  // a quick press must not fight the growth
    if (panel) scene.Tweens().Scale(*panel, 0, CLOSE_TIME).SetEase(engine::Ease::OutQuad);
    background->Destroy(CLOSE_TIME);
    return true;
  }
};

// The dark full-screen blocker with the growing panel and its title.
std::shared_ptr<Dialog> BuildDialog(Game& game, engine::Node* parent, const char* name,
                                    const std::string& title) {
  auto dialog = std::make_shared<Dialog>();
  engine::Node& background =
      Game::CreateImage(name, "", {game.S_WIDTH, game.S_HEIGHT + 2}, engine::Color(0, 0, 0, 0.8f), 0);
  if (parent) Place(background, *parent, {0, 0});
  engine::Node& panel =
      Place(Game::CreateSpriteImage("Popup", "popup", {560, 400}, 1), background, game.W_POSITION);
  panel.SetScale(0);
  engine::Tween& grow = game.GetScene().Tweens().Scale(panel, 1, SHOW_TIME).SetEase(engine::Ease::OutBack);
  Outline(Place(Game::CreateLabel("Title", Game::COMMON_FONT, title, 45, TITLE_COLOR, {560, 80}, 4, 1), panel,
                {0, 135}),
          0.5f);
  dialog->background = engine::Ref<engine::Node>(background);
  dialog->panel = engine::Ref<engine::Node>(panel);
  dialog->growing = engine::Ref<engine::Tween>(grow);
  return dialog;
}

void AddBody(engine::Node& panel, const std::string& body) {
  Place(
      Game::CreateLabel("Body", Game::COMMON_FONT, body, 32, engine::Color(1, 1, 1, 0.8f), {460, 200}, 3, 1),
      panel, {0, 10});
}

engine::Node& AddButton(engine::Node& panel, const char* name, const char* sprite, engine::Vec2 at,
                        const std::string& text, std::function<void()> action) {
  engine::Node& button =
      Place(Game::CreateSpriteButton(name, sprite, {240, 70}, std::move(action), 1), panel, at);
  Outline(Place(Game::CreateLabel(Game::BUTTON_FONT, text, 35, TITLE_COLOR, {240, 50}, 4, 1), button, {0, 0}),
          0.3f);
  return button;
}

}  // namespace

void Game::ShowAlert(engine::Ref<engine::Node> parent, const std::string& title, const std::string& body,
                     const std::string& ok, std::function<void()> callback, bool caution, bool close) {
  PlaySound(closeSound, 1, 0);
  auto dialog = BuildDialog(*this, parent.Get(), "Alert", title);
  engine::Node& panel = *dialog->panel;
  if (caution)  // behind the body text
    Place(CreateSpriteImage("Caution", "icon_caution", {0, 0}, engine::Color(1, 1, 1, 0.2f), 1), panel,
          {0, 15});
  AddBody(panel, body);
  engine::Ref<Game> self(this);
  if (close) {
    auto onClose = [self, dialog] {
      if (!self || !dialog->Close(self->GetScene(), true)) return;
      self->PlaySound(self->closeSound, 0.3f, 0);
    };
    Place(CreateSpriteButton("Close", "bt_close", {0, 0}, onClose, 1), panel, {260, 180});
  }
  AddButton(panel, "OK Button", "bt_green", {0, -130}, ok, [self, dialog, callback] {
    if (!self || !dialog->Close(self->GetScene(), true)) return;
    self->PlaySound(self->buttonSound, 1, 0);
    if (callback) callback();
  });
}

void Game::ShowConfirm(engine::Ref<engine::Node> view, const std::string& title, const std::string& body,
                       const std::string& ok, const std::string& cancel, std::function<void(bool)> callback) {
  auto dialog = BuildDialog(*this, view.Get(), "Confirm", title);
  engine::Node& panel = *dialog->panel;
  AddBody(panel, body);
  engine::Ref<Game> self(this);
  AddButton(panel, "Cancel Button", "bt_blue", {-125, -130}, cancel, [self, dialog, callback] {
    if (!self || !dialog->Close(self->GetScene(), true)) return;
    self->PlaySound(self->buttonSound, 1, 0);
    if (callback) callback(false);
  });
  AddButton(panel, "OK Button", "bt_green", {125, -130}, ok, [self, dialog, callback] {
    if (!self || !dialog->Close(self->GetScene(), false)) return;  // no shrinking: gone at once
    self->PlaySound(self->buttonSound, 1, 0);
    if (callback) callback(true);
  });
}

}  // namespace game
