/*
 * Builds the popup frame and gives its buttons and the back key one shared way to close it. Open
 * creates the blocker, panel and title, then stores the shared Popup in a component on the
 * blocker, so the node tree owns the object while the object reaches its nodes through handles.
 * Guarded actions and back actions both run through Act, which closes first and goes on only if
 * that close succeeded. Back picks the popup to act on from the scene's draw order.
 */
#include "game/ui/popup.h"

#include <utility>

#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/ui/place.h"

namespace game {

namespace {

constexpr float TITLE_BELOW_TOP = 65;  // the title plate's centre under the panel's top edge
constexpr float CLOSE_INSET = 20;      // the close button's centre inside the upper right corner

// Keeps the frame with its blocker and marks the blocker as a popup for the back key.
class PopupHandle : public engine::Component {
 public:
  std::shared_ptr<Popup> popup;
  const char* TypeName() const override { return "PopupHandle"; }
};

}  // namespace

engine::Vec2 Popup::Centre(const Game& game) {
  return game.W_POSITION;
}

std::shared_ptr<Popup> Popup::Open(Game& game, engine::Node* parent, const std::string& name,
                                   const std::string& title, engine::Vec2 size) {
  return Open(game, parent, name, title, size, Look{});
}

std::shared_ptr<Popup> Popup::Open(Game& game, engine::Node* parent, const std::string& name,
                                   const std::string& title, engine::Vec2 size, const Look& look) {
  auto popup = std::make_shared<Popup>();
  engine::Node& root =
      Game::CreateImage(name, "", {game.S_WIDTH, game.S_HEIGHT + 2}, engine::Color(0, 0, 0, look.dim), 0);
  if (parent) Place(root, *parent, {0, 0});
  engine::Node& panel = Place(Game::CreateSpriteImage("Popup", "popup", size, 1), root, Centre(game));
  panel.SetScale(0);
  engine::Tween& grow = game.GetScene().Tweens().Scale(panel, 1, SHOW_TIME).SetEase(engine::Ease::OutBack);
  // Measured from the panel's centre: a panel 400 high puts the title at y = 400 / 2 - 65 = 135.
  const engine::Vec2 at{0, size.y / 2 - TITLE_BELOW_TOP};
  engine::Node* holder = &panel;
  if (look.plate_size.x > 0)
    holder = &Place(Game::CreateSpriteImage("Title Plate", "popup_title", look.plate_size, 1), panel, at);
  // On a plate the label sits at the plate's own centre; without one it takes the same spot
  // directly on the panel, so the title is in the same place either way.
  engine::Node& label = Place(Game::CreateLabel("Title", Game::COMMON_FONT, title, look.title_size,
                                                look.title_color, {size.x, 80}, 4, 1),
                              *holder, holder == &panel ? at : engine::Vec2{0, 0});
  label.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, 0.5f), {1, -1}});
  popup->_game = engine::Ref<Game>(&game);
  popup->_root = engine::Ref<engine::Node>(root);
  popup->_panel = engine::Ref<engine::Node>(panel);
  popup->_title = engine::Ref<engine::Node>(label);
  // Kept so that Close can stop the growth while it is still running.
  popup->_growing = engine::Ref<engine::Tween>(grow);
  root.AddComponent<PopupHandle>().popup = popup;
  return popup;
}

bool Popup::Close(bool animated) {
  if (_closing || !_root) return false;
  // Set before any other work, so a second press during the shrinking gets false from Close and
  // its action is dropped.
  _closing = true;
  // The shrinking needs the game's tweens, so without a game the popup goes the unanimated way.
  if (!animated || !_game) {
    _root->Destroy();
    return true;
  }
  if (auto* tween = _growing.Get()) tween->Kill();  // a quick press must not fight the growth
  if (_panel) _game->GetScene().Tweens().Scale(*_panel, 0, CLOSE_TIME).SetEase(engine::Ease::OutQuad);
  // The delay equals the shrinking time, so the nodes last until the animation has played.
  _root->Destroy(CLOSE_TIME);
  return true;
}

void Popup::Act(Popup& popup, const std::function<void(Game&)>& then, bool animated) {
  engine::Ref<Game> game = popup._game;
  if (!game || !popup.Close(animated)) return;
  if (then && game) then(*game);
}

std::function<void()> Popup::Guard(std::function<void(Game&)> then, bool animated) {
  // Held strongly: the action lives on a button inside the popup, so it goes with the popup's nodes.
  return [self = shared_from_this(), then = std::move(then), animated] { Act(*self, then, animated); };
}

void Popup::SetBackAction(std::function<void(Game&)> then, bool animated) {
  // Held weakly: the popup keeps this action itself.
  _back = [weak = weak_from_this(), then = std::move(then), animated] {
    if (auto self = weak.lock()) Act(*self, then, animated);
  };
}

engine::Node& Popup::AddCloseButton(std::function<void(Game&)> then) {
  auto close = [then = std::move(then)](Game& game) {
    game.PlaySound(game.closeSound, 0.3f, 0);
    if (then) then(game);
  };
  // Takes a copy of the action, so it must come before Guard, which moves `close` away. Both then
  // play the sound and run `then`.
  SetBackAction(close);
  engine::Node& panel = *_panel;
  engine::Vec2 size = panel.GetSize();
  // For a panel of 560 by 400 the button's centre is at (280 - 20, 200 - 20) = (260, 180).
  return Place(Game::CreateSpriteButton("Close", "bt_close", {0, 0}, Guard(std::move(close)), 1), panel,
               {size.x / 2 - CLOSE_INSET, size.y / 2 - CLOSE_INSET});
}

bool Popup::Back(engine::Scene& scene) {
  std::shared_ptr<Popup> top;
  // Each match replaces the one before, so the open popup drawn last wins; popups that are already
  // closing are passed over.
  scene.VisitDrawOrder([&](engine::Node& node) {
    if (auto* handle = node.GetComponent<PopupHandle>(); handle && handle->popup && handle->popup->IsOpen())
      top = handle->popup;
  });
  if (!top) return false;
  if (auto back = top->_back) back();  // a copy: the action may close the popup
  // An open popup uses up the key even when it has no back action, so the screen below does not
  // react.
  return true;
}

}  // namespace game
