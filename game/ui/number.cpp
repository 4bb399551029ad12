/*
 * Counts a label up to a target and scales its element for a pop, both from FixedUpdate. _current
 * is the value handed to the label and _number the one it is heading for; the count runs while
 * they differ. A postponed call waits in a single slot and runs at the start of the step in which
 * its delay runs out, before the count and the pop.
 */
#include "game/ui/number.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"
#include "engine/render/text.h"
#include "game/ui/value_format.h"

namespace game {

namespace {

float StepTowards(float current, float target, float step) {
  float distance = target - current;
  // The tolerance makes the last step land exactly on the target: from 1.95 towards 2 by 0.1 gives
  // 2. The negated test also returns the target when the distance is NaN.
  if (!(std::abs(distance) > step + 1e-6f)) return target;
  return current + (distance > 0 ? step : -step);
}

}  // namespace

void Number::Awake() {
  _text = engine::Ref<engine::Text>(GetNode().GetComponent<engine::Text>());
}

void Number::Show() {
  if (_text) _text->SetText(FormatThousands(_current));
}

void Number::Postpone(float delay, std::function<void()> action) {
  _delayTimer = delay;
  _delayedAction = std::move(action);
}

Number& Number::SetNumber(int64_t number, float delay) {
  if (delay > 0) {
    Postpone(delay, [this, number] { SetNumber(number, 0); });
    return *this;
  }
  _current = _number = number;
  Show();
  return *this;
}

Number& Number::SetNumberWithAnimation(int64_t number, float delay) {
  if (delay > 0) {
    Postpone(delay, [this, number] { SetNumberWithAnimation(number, 0); });
    return *this;
  }
  // An equal or smaller number is set without counting, so _callback does not run for it.
  if (_current < number) {
    _number = number;
  } else {
    _current = _number = number;
    Show();
  }
  return *this;
}

void Number::Popup(float bScale, float mScale) {
  _baseScale = bScale;
  _maxScale = std::max(mScale, bScale);
  // Scale units per second: a pop from 1 to 1.2 moves at 2 * (2.4 - 1) = 2.8, which is 0.014 per
  // step of 0.005 s.
  _maxSpeed = 2 * (2 * _maxScale - bScale);
  _popupState = 1;
}

void Number::SetAudio(engine::Ref<engine::AudioSource> source,
                      std::shared_ptr<const engine::AudioClip> clip) {
  soundSource = std::move(source);
  soundClip = std::move(clip);
}

void Number::FixedUpdate(float step) {
  if (_delayTimer > 0) {
    _delayTimer -= step;
    if (_delayTimer <= 0) {
      _delayTimer = 0;
      // Moved out first: the action may postpone another call.
      auto action = std::move(_delayedAction);
      _delayedAction = nullptr;
      // The action may destroy this component, and the handle then tests empty, so no member is
      // touched afterwards.
      engine::Ref<engine::Component> self(this);
      if (action) action();
      if (!self) return;
    }
  }
  if (_number != _current) {
    _timer = (_timer + 1) % 10;
    if (_timer != 0) return;  // the count, and a pop with it, advance on every tenth step only
    if (_current < _number) {
      _current += CountStep(_number - _current);
      Show();
      if (_current == _number && _callback) {
        engine::Ref<engine::Component> self(this);
        _callback();
        if (!self) return;
      }
    }
  }
  engine::Node& node = GetNode();
  if (_popupState == 1) {
    node.SetScale(StepTowards(node.GetScale().x, _maxScale, _maxSpeed * step));
    if (node.GetScale().x >= _maxScale) _popupState = -1;
  } else if (_popupState == -1) {
    node.SetScale(StepTowards(node.GetScale().x, _baseScale, _maxSpeed * step));
    if (node.GetScale().x <= _baseScale) _popupState = 0;
  }
}

}  // namespace game
