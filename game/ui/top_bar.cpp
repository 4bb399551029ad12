/*
 * Moves one bar node between parents and slides it a step per frame. Init supplies the home
 * position and the buttons that the other methods rely on. SetView, ShowOver and HideBelow change
 * the parent and bring the bar home; their animated forms go through MoveTo, whose target, speed
 * and callback Update then works off.
 */
#include "game/ui/top_bar.h"

#include <limits>

#include "engine/button.h"
#include "engine/node.h"

namespace game {

namespace {
constexpr float SLIDE = 200;        // how far above home the bar slides in from and out to
constexpr float SLIDE_TIME = 0.5f;  // seconds
}  // namespace

void TopBar::Awake() {
  _transform = engine::Ref<engine::Node>(GetNode());
}

TopBar& TopBar::Init(Buttons hide, Buttons inactive, engine::Vec2 position,
                     engine::Ref<engine::Button> profile) {
  _buttons_hide = std::move(hide);
  _buttons_inactive = std::move(inactive);
  _position = position;
  _profile = std::move(profile);
  return *this;
}

void TopBar::SetView(engine::Node* parent, bool profileEnabled) {
  engine::Node& bar = GetNode();
  if (!parent) {
    bar.SetParent(nullptr, engine::Placement::KeepLocal);
    return;
  }
  bar.SetParent(parent, engine::Placement::KeepLocal);
  bar.SetLocalPosition(_position);
  if (_profile) _profile->GetNode().SetActive(profileEnabled);
}

void TopBar::SetButtons(bool enable) {
  for (auto& b : _buttons_hide)
    if (b) b->GetNode().SetActive(enable);
  for (auto& b : _buttons_inactive)
    if (b) b->SetInteractable(enable);
}

void TopBar::ShowOver(engine::Node* parent, bool enable, bool animating) {
  engine::Node& bar = GetNode();
  bar.SetParent(parent, engine::Placement::KeepLocal);
  bar.SetLocalPosition(_position);
  bar.SetAsLastSibling();
  SetButtons(enable);
  if (animating) {
    // The raised start must be set before MoveTo, which takes its speed from the present position:
    // 200 units in 0.5 s give 400 units per second.
    bar.SetLocalPosition(_position + engine::Vec2{0, SLIDE});
    MoveTo(SLIDE_TIME, _position, nullptr);
  }
}

void TopBar::HideBelow(engine::Node* parent, bool enable, bool animating) {
  engine::Ref<engine::Node> target(parent);
  bool hadParent = parent != nullptr;
  // The closure uses `this` and, for a slide, is kept in this component's own _callback and run
  // from its Update.
  auto settle = [this, target, hadParent, enable] {
    // A view destroyed during the slide leaves the bar off every view rather than nowhere valid.
    engine::Node& bar = GetNode();
    bar.SetParent(hadParent ? target.Get() : nullptr, engine::Placement::KeepLocal);
    bar.SetLocalPosition(_position);
    SetButtons(enable);
  };
  if (animating)
    MoveTo(SLIDE_TIME, _position + engine::Vec2{0, SLIDE}, settle);
  else
    settle();
}

void TopBar::MoveTo(float duration, engine::Vec2 target, std::function<void()> callback) {
  _callback = std::move(callback);
  moveTarget = target;
  float distance = (target - GetNode().GetLocalPosition()).Length();
  // A duration of zero gives infinite speed, so the next Update reaches the target in one step.
  moveSpeed = duration > 0 ? distance / duration : std::numeric_limits<float>::infinity();
  moveState = 1;
}

void TopBar::Update(float dt) {
  if (moveState != 1) return;
  engine::Node& bar = GetNode();
  engine::Vec2 position = bar.GetLocalPosition();
  engine::Vec2 towards = moveTarget - position;
  float distance = towards.Length(), step = moveSpeed * dt;
  // The last step lands exactly on the target instead of passing it, and a distance of zero never
  // reaches the division. The negated test also sends a NaN step, from infinite speed times a dt
  // of 0, to the target.
  position = !(distance > step + 1e-6f) ? moveTarget : position + towards * (step / distance);
  bar.SetLocalPosition(position);
  if ((moveTarget - position).SqrLength() >= 1e-10f) return;
  // Reset before the callback runs, or a slide started inside it would be stopped at once.
  moveState = 0;
  // Cleared before it runs: the callback may start the next slide.
  auto callback = std::move(_callback);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly.
  _callback = nullptr;
  if (callback) callback();
}

}  // namespace game
