// Popup: the one frame every popup of the game fills. A dark blocker over the whole screen takes
// every touch behind it; on it a panel grows in with an overshoot, with its title plate and, when
// asked, a close button. A popup is a function that opens this frame and adds its content to
// Panel(); its buttons act through Guard(), which closes the frame first and ignores every press
// once closing has begun (a double tap during the closing animation does nothing). The frame lives
// with its blocker; the back key closes the topmost one (Back).
//
//   auto popup = Popup::Open(game, game.currentView.Get(), "Rules", "RULES", {800, 500});
//   popup->AddCloseButton();
//   Place(Game::CreateSpriteButton("OK Button", "bt_green", {240, 70}, popup->Guard([](Game& g) {...}), 1),
//         *popup->Panel(), {0, -180});
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/tween.h"

namespace engine {
class Scene;
}

namespace game {

class Game;

class Popup : public std::enable_shared_from_this<Popup> {
 public:
  static constexpr engine::Vec2 DEFAULT_SIZE{560, 400};
  static constexpr float SHOW_TIME = 0.4f;   // the panel grows in, overshooting a little
  static constexpr float CLOSE_TIME = 0.2f;  // the panel shrinks away, then the whole popup goes

  // How dark the blocker is, and the title: on its own, or on a plate ("popup_title") of plate_size.
  struct Look {
    float dim = 0.8f;
    int32_t title_size = 45;
    engine::Color title_color{1, 1, 0.75f, 1};
    engine::Vec2 plate_size{0, 0};  // (0, 0): no plate
  };

  // Builds the blocker `name` under `parent` (none: a root of the scene) with its panel of `size`
  // centred on the safe area. The frame lives as long as its nodes; the handle only reaches them.
  static std::shared_ptr<Popup> Open(Game& game, engine::Node* parent, const std::string& name,
                                     const std::string& title, engine::Vec2 size = DEFAULT_SIZE);
  static std::shared_ptr<Popup> Open(Game& game, engine::Node* parent, const std::string& name,
                                     const std::string& title, engine::Vec2 size, const Look& look);
  // Where a panel sits on its blocker: the centre of the safe area.
  static engine::Vec2 Centre(const Game& game);

  engine::Node* Root() const { return _root.Get(); }
  engine::Node* Panel() const { return _panel.Get(); }
  bool IsOpen() const { return _root && !_closing; }

  // Starts closing (shrinking, or gone at the end of the frame when not `animated`); false when the
  // popup is already closing or gone, so the caller must not act on this press.
  bool Close(bool animated = true);
  // A button action: when the game and the popup still stand and no close has begun, closes the
  // popup and runs `then` with the game.
  std::function<void()> Guard(std::function<void(Game&)> then, bool animated = true);
  // The close button at the panel's upper right corner: closes with the soft close sound, then
  // runs `then` (may be empty).
  engine::Node& AddCloseButton(std::function<void(Game&)> then = nullptr);
  // The title's label (empty handle once the popup is gone).
  engine::Node* Title() const { return _title.Get(); }

  // What the back key (Escape, the phone's back button) does to this popup: by default what its
  // close button does, nothing without one; a popup without a close button may name its dismissal,
  // guarded as Guard's actions are.
  void SetBackAction(std::function<void(Game&)> then, bool animated = true);
  // The back key on the topmost open popup drawn in `scene`; false when no popup is open, so the
  // key may act on the screen below.
  static bool Back(engine::Scene& scene);

 private:
  static void Act(Popup& popup, const std::function<void(Game&)>& then, bool animated);

  engine::Ref<Game> _game;
  engine::Ref<engine::Node> _root, _panel, _title;
  engine::Ref<engine::Tween> _growing;
  std::function<void()> _back;
  bool _closing = false;
};

}  // namespace game
