// TopBar: the one bar of balances and main buttons, built once by the lobby and moved between views
// instead of being rebuilt: shown with or without the profile button, lifted over a popup and given
// back, optionally sliding. Sits on the bar element; holds weak handles to its buttons.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace engine {
class Button;
}

namespace game {

class TopBar : public engine::Component {
 public:
  using Buttons = std::vector<engine::Ref<engine::Button>>;

  // `position` is the bar's home inside whatever view holds it.
  TopBar& Init(Buttons hide, Buttons inactive, engine::Vec2 position, engine::Ref<engine::Button> profile);
  // Into `parent` at home, the profile button shown when `profileEnabled`; no parent takes the bar
  // off every view (it stays alive, unseen).
  void SetView(engine::Node* parent, bool profileEnabled);
  // On top of `parent` (last sibling); the hide/inactive buttons follow `enable`; slides in from
  // 200 units above when `animating`.
  void ShowOver(engine::Node* parent, bool enable, bool animating);
  // Back into `parent` at home with the buttons set by `enable`; when `animating` it first slides
  // up 200 units in the view it is in, and moves only when the slide ends.
  void HideBelow(engine::Node* parent, bool enable, bool animating);
  // A straight slide to `target` in `duration` seconds; replaces a running slide and its callback.
  void MoveTo(float duration, engine::Vec2 target, std::function<void()> callback);

  engine::Vec2 Position() const { return _position; }
  void Awake() override;
  void Update(float dt) override;
  const char* TypeName() const override { return "TopBar"; }

  int moveState = 0;
  float moveSpeed = 0;
  engine::Vec2 moveTarget{};

 private:
  void SetButtons(bool enable);

  Buttons _buttons_hide, _buttons_inactive;
  engine::Ref<engine::Button> _profile;
  engine::Vec2 _position{};
  std::function<void()> _callback;
  engine::Ref<engine::Node> _transform;
};

}  // namespace game
