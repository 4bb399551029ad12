/*
 * Runs scale, rotation, position, colour, fill and opacity effects on one node. A start call
 * stores targets and speeds in plain fields, then either sets a phase or a countdown itself (pop,
 * fill, scale, fades) or leaves the start to a routine that waits and calls Begin. From then on
 * Update advances the non-zero phases once a frame. Parameters are kept per component and not per
 * call, so a new call also changes an effect that is already running. Steps that write the same
 * property run one after another, and the later one works from or replaces the earlier result.
 */
#include "game/ui/animating.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"

namespace game {

namespace {

// Moves `current` towards `target` by at most `step`, landing on it when closer than that. The
// tolerance absorbs float dust so that a step of exactly the remaining distance lands.
float StepTowards(float current, float target, float step) {
  float distance = target - current;
  // Infinity times zero is NaN, and an ordering comparison with NaN is false, so the negated test
  // returns the target. Written as "distance <= step" the same case would fall through and hand
  // NaN to the node.
  if (!(std::abs(distance) > step + 1e-6f)) return target;  // also an infinite step times a zero frame
  return current + (distance > 0 ? step : -step);
}

engine::Color StepTowards(const engine::Color& c, const engine::Color& target, const engine::Color& speed,
                          float dt) {
  return {StepTowards(c.r, target.r, speed.r * dt), StepTowards(c.g, target.g, speed.g * dt),
          StepTowards(c.b, target.b, speed.b * dt), StepTowards(c.a, target.a, speed.a * dt)};
}

float SqrDistance(const engine::Color& a, const engine::Color& b) {
  engine::Color d = a - b;
  return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a;
}

// fmod keeps the sign of its argument, hence the correction: 370 gives 10, while -30 stays -30 and
// becomes 330.
float Normalised(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  return d < 0 ? d + 360 : d;
}

// A rate over `duration`; a zero duration finishes in the first step instead of dividing by zero.
float Rate(float amount, float duration) {
  // The sign of the amount survives a positive duration, but a zero duration gives plus infinity
  // either way. Steps whose amount can be negative therefore take the absolute value and let
  // StepTowards choose the direction.
  return duration > 0 ? amount / duration : std::numeric_limits<float>::infinity();
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

}  // namespace

// The graphics are looked up once, here. Effects that need one do nothing when its reference is
// empty.
void Animating::Awake() {
  image = engine::Ref<engine::Image>(GetNode().GetComponent<engine::Image>());
  text = engine::Ref<engine::Text>(GetNode().GetComponent<engine::Text>());
}

float Animating::Scale() const {
  return GetNode().GetScale().x;
}

void Animating::SetScale(float scale) {
  GetNode().SetScale(scale);
}

engine::Component* Animating::Graphic(int phase) const {
  if (phase == 1) return image.Get();
  if (phase == 2) return text.Get();
  return nullptr;
}

// --- Starting the effects ---

Animating& Animating::Popup(float delay, float bScale, float mScale) {
  baseScale = bScale;
  maxScale = std::max(mScale, bScale);
  // From scale 0 the pop travels maxScale up and maxScale - bScale back, which is 2 * maxScale -
  // bScale in 0.35 s. With 1 and 1.2 that is 1.4 / 0.35 = 4 per second: 0.3 s up and 0.05 s down.
  // A pop that starts above 0 is shorter.
  maxSpeed = (2 * maxScale - bScale) / 0.35f;
  if (delay > 0)
    timer_popup_delay = delay;
  else
    state_popup = 1;
  return *this;
}

Animating& Animating::PopLoop(float period, float bScale, float mScale, float nScale, float delay) {
  minScale = std::min(nScale, bScale);
  baseScale = bScale;
  maxScale = std::max(mScale, bScale);
  // Base to max, max to min and min to base add up to twice the range, so four times the range per
  // second makes a pulse last 0.5 s. With 1.2 and 0.9 it covers 0.6 at 1.2 per second. Popup
  // writes the same speed and scale fields, so whichever is called last sets them for both.
  maxSpeed = 4 * (maxScale - minScale);
  period_poploop = period;
  StartAfter(Effect::PopLoop, delay);
  return *this;
}

Animating& Animating::ShakeLoop(float period, float bAngle, float lAngle, float rAngle, float delay) {
  baseAngle = bAngle;
  // Left may not lie below the base nor right above it; an angle on the wrong side collapses to
  // the base. Base 0 with left -15 and right 15 gives 0 and 0, a shake without movement.
  leftAngle = std::max(lAngle, bAngle);
  rightAngle = std::min(rAngle, bAngle);
  period_shakeloop = period;
  StartAfter(Effect::ShakeLoop, delay);
  return *this;
}

Animating& Animating::TintLoop(float period, engine::Color a, engine::Color b, const std::string& type,
                               float delay) {
  period_tintloop = period;
  aColor = a;
  bColor = b;
  engine::Component* graphic = type == "Image"  ? static_cast<engine::Component*>(image.Get())
                               : type == "Text" ? static_cast<engine::Component*>(text.Get())
                                                : nullptr;
  if (!graphic) return *this;
  _tintGraphic = engine::Ref<engine::Component>(graphic);
  StartAfter(Effect::TintLoop, delay);
  return *this;
}

Animating& Animating::FillTo(float duration, float target, float delay) {
  if (!image) return *this;
  fillTarget = std::clamp(target, 0.0f, 1.0f);
  // The speed comes from the fill at the time of the call, even with a delay. If the fill changes
  // while waiting, the effect keeps this speed and takes a different time.
  fillSpeed = Rate(fillTarget - image->GetFillAmount(), duration);
  if (delay > 0)
    timer_fillto_delay = delay;
  else
    state_fillto = 1;
  return *this;
}

Animating& Animating::MoveBy(float duration, engine::Vec2 change, float delay) {
  moveSpeed = Rate(change.Length(), duration);
  // The goal is fixed now and not when the move starts: at x 10 a change of 100 aims for 110
  // wherever the node is by then. The delay holds back only the start, so a move already under way
  // turns to the new target at once.
  moveTarget = GetNode().GetLocalPosition() + change;
  StartAfter(Effect::Move, delay);
  return *this;
}

Animating& Animating::MoveTo(float duration, engine::Vec2 target, float delay) {
  moveSpeed = Rate((target - GetNode().GetLocalPosition()).Length(), duration);
  moveTarget = target;
  StartAfter(Effect::Move, delay);
  return *this;
}

Animating& Animating::ScaleTo(float duration, float scale, float delay) {
  scaleTarget = scale;
  scaleSpeed = Rate(Scale() - scale, duration);
  if (delay > 0)
    timer_scaleto_delay = delay;
  else
    state_scaleto = 1;
  return *this;
}

Animating& Animating::FadeOut(float duration, const std::string& type, float delay) {
  bool onImage = type == "Image";
  engine::Component* graphic = onImage ? static_cast<engine::Component*>(image.Get()) : text.Get();
  if (!graphic) return *this;
  // An opacity of 1 over 0.5 s gives 2 per second. The two graphics have separate countdowns but
  // share this speed and one phase, so a fade-out that starts on one graphic takes over from a
  // fade-out running on the other.
  fadeOutSpeed = Rate(graphic->GetAlpha(), duration);
  if (delay > 0)
    (onImage ? timer_fadeout_image_delay : timer_fadeout_text_delay) = delay;
  else
    state_fadeout = onImage ? 1 : 2;
  return *this;
}

Animating& Animating::FadeTo(float duration, float alpha, const std::string& type, float delay) {
  bool onImage = type == "Image";
  engine::Component* graphic = onImage ? static_cast<engine::Component*>(image.Get()) : text.Get();
  if (!graphic) return *this;
  fadeTarget = alpha;
  fadeSpeed = Rate(alpha - graphic->GetAlpha(), duration);
  if (delay > 0)
    (onImage ? timer_fadeto_image_delay : timer_fadeto_text_delay) = delay;
  else
    state_fadeto = onImage ? 1 : 2;
  return *this;
}

Animating& Animating::RotateBy(float duration, float degree, float delay) {
  rotateDuration = duration;
  // The angle travels with the routine because the start angle is read only in Begin, after the
  // delay.
  StartAfter(Effect::RotateBy, delay, degree);
  return *this;
}

Animating& Animating::RotateLoop(float speed, float delay) {
  degreeSpeed = speed;
  StartAfter(Effect::RotateLoop, delay);
  return *this;
}

void Animating::StartAfter(Effect effect, float delay, float degree) {
  // One slot per effect: stopping the old routine also ends its repeats, so a second PopLoop
  // leaves a single rhythm. A phase already in progress is not reset here and runs on until Begin
  // sets it again.
  auto& handle = _waits[static_cast<int>(effect)];
  handle.Stop();
  handle = GetNode().StartRoutine(Wait(engine::Ref<Animating>(this), effect, delay, degree));
}

engine::Routine Animating::Wait(engine::Ref<Animating> self, Effect effect, float delay, float degree) {
  // Even without a delay the effect starts on a later frame, never inside the call.
  if (delay > 0)
    co_await engine::WaitSeconds{delay};
  else
    co_await engine::NextFrame{};
  // The routine holds a reference and not a bare pointer, and tests it before each round, because
  // the component may be destroyed during either wait.
  for (bool first = true; self; first = false) {
    // The pulse stops a pop when it starts; its repeats only restart the pulse itself.
    if (effect == Effect::PopLoop && first) self->state_popup = 0;
    self->Begin(effect, degree);
    float period = effect == Effect::PopLoop     ? self->period_poploop
                   : effect == Effect::ShakeLoop ? self->period_shakeloop
                                                 : 0;
    if (period <= 0) co_return;  // only the pulse and the shake repeat
    // The period runs from start to start: a 0.5 s pulse with period 2 rests for 1.5 s.
    co_await engine::WaitSeconds{period};
  }
}

void Animating::Begin(Effect effect, float degree) {
  switch (effect) {
    case Effect::PopLoop:
      state_poploop = 1;
      break;
    case Effect::ShakeLoop:
      state_shakeloop = 1;
      // A shake restarted halfway must begin its first leg from the base angle, not partway along
      // it.
      angle_timer = 0;
      break;
    case Effect::TintLoop:
      state_tintloop = 1;
      break;
    case Effect::Move:
      GetNode().SetActive(true);
      state_move = 1;
      break;
    case Effect::RotateBy:
      // Only the start is normalised. The turn keeps its size and sign, so 370 turned by 90 runs
      // from 10 to 100, and a turn of 720 makes two full rounds.
      baseDegree = Normalised(GetNode().GetRotation());
      targetDegree = baseDegree + degree;
      rotate_timer = 0;
      state_rotateby = 1;
      break;
    case Effect::RotateLoop:
      state_rotateloop = 1;
      break;
    case Effect::Count:
      break;
  }
}

// --- The per-frame step, in its fixed order ---

void Animating::Update(float dt) {
  // Delays come first so that an effect whose countdown ends moves in this same frame. The scale
  // is written by pop, pulse and scale in that order, the rotation by shake, rotate and rotate
  // loop.
  StepDelays(dt);
  StepPop(dt);
  StepPulse(dt);
  StepTint(dt);
  StepShake(dt);
  StepMove(dt);
  StepScale(dt);
  StepFill(dt);
  StepFadeOut(dt);
  StepFadeTo(dt);
  StepRotate(dt);
  StepRotateLoop(dt);
}

void Animating::StepDelays(float dt) {
  auto due = [dt](float& timer) {
    // Zero means no countdown, so a timer reports true just once. From 0.1 with frames of 0.04 it
    // goes 0.06, 0.02, then below zero and fires on the third frame; the overshoot is dropped.
    if (timer <= 0) return false;
    timer -= dt;
    if (timer > 0) return false;
    timer = 0;
    return true;
  };
  if (due(timer_popup_delay)) state_popup = 1;
  if (due(timer_scaleto_delay)) {
    // A delayed scale takes the element over from pop and pulse. An immediate ScaleTo skips this,
    // and then they all keep writing the scale.
    state_popup = 0;
    state_poploop = 0;
    state_scaleto = 1;
  }
  if (due(timer_fillto_delay)) state_fillto = 1;
  if (due(timer_fadeout_image_delay)) state_fadeout = 1;
  if (due(timer_fadeout_text_delay)) state_fadeout = 2;
  if (due(timer_fadeto_image_delay)) state_fadeto = 1;
  if (due(timer_fadeto_text_delay)) state_fadeto = 2;
}

void Animating::StepPop(float dt) {
  if (state_popup == 1) {
    SetScale(StepTowards(Scale(), maxScale, maxSpeed * dt));
    // The turn is tested after the step, and each frame handles one leg only, so the peak is shown
    // for a frame before the way down begins.
    if (Scale() >= maxScale) state_popup = -1;
  } else if (state_popup == -1) {
    SetScale(StepTowards(Scale(), baseScale, maxSpeed * dt));
    if (Scale() <= baseScale) state_popup = 0;
  }
}

void Animating::StepPulse(float dt) {
  float step = maxSpeed * dt;
  if (state_poploop == 1) {
    SetScale(StepTowards(Scale(), maxScale, step));
    if (Scale() >= maxScale) state_poploop = -1;
  } else if (state_poploop == -1) {
    SetScale(StepTowards(Scale(), minScale, step));
    if (Scale() <= minScale) state_poploop = -2;
  } else if (state_poploop == -2) {
    SetScale(StepTowards(Scale(), baseScale, step));
    if (Scale() >= baseScale) state_poploop = 0;
  }
}

void Animating::StepTint(float dt) {
  if (state_tintloop == 0) return;
  engine::Component* graphic = _tintGraphic.Get();
  if (!graphic) {
    state_tintloop = 0;
    return;
  }
  float legs = 2 * period_tintloop;
  engine::Color d = bColor - aColor;
  // Each channel gets its own rate, its difference over two periods, so from one end colour all of
  // them arrive together. With period 0.5, an alpha going from 1 to 0.5 changes by 0.5 per second
  // for one second.
  engine::Color speed{Rate(std::abs(d.r), legs), Rate(std::abs(d.g), legs), Rate(std::abs(d.b), legs),
                      Rate(std::abs(d.a), legs)};
  const engine::Color& target = state_tintloop == 1 ? bColor : aColor;
  engine::Color next = StepTowards(graphic->GetColor(), target, speed, dt);
  graphic->SetColor(next);
  if (SqrDistance(next, target) < 1e-10f) state_tintloop = state_tintloop == 1 ? -1 : 1;
}

void Animating::StepShake(float dt) {
  if (state_shakeloop == 0) return;
  angle_timer += dt;
  float from = baseAngle, to = leftAngle, duration = 0.15f;
  if (state_shakeloop == -1) from = leftAngle, to = rightAngle, duration = 0.2f;
  if (state_shakeloop == -2) from = rightAngle, to = baseAngle, duration = 0.15f;
  // The clamp holds the end angle when a frame runs past the leg. The three legs of 0.15, 0.2 and
  // 0.15 s make 0.5 s, plus whatever overshoot is dropped at each change of leg.
  GetNode().SetRotation(Lerp(from, to, std::clamp(angle_timer / duration, 0.0f, 1.0f)));
  if (angle_timer < duration) return;
  angle_timer = 0;
  state_shakeloop = state_shakeloop == 1 ? -1 : state_shakeloop == -1 ? -2 : 0;
}

void Animating::StepMove(float dt) {
  if (state_move == 0) return;
  engine::Node& node = GetNode();
  engine::Vec2 position = node.GetLocalPosition();
  engine::Vec2 towards = moveTarget - position;
  float distance = towards.Length(), step = moveSpeed * dt;
  // The division is reached only when the distance exceeds the step, so it is never by zero. The
  // negated test also sends a NaN step to the target, as in StepTowards.
  position = !(distance > step + 1e-6f) ? moveTarget : position + towards * (step / distance);
  node.SetLocalPosition(position);
  if ((moveTarget - position).SqrLength() < 1e-10f) state_move = 0;
}

void Animating::StepScale(float dt) {
  if (state_scaleto == 0) return;
  SetScale(StepTowards(Scale(), scaleTarget, std::abs(scaleSpeed) * dt));
  // Exact equality works because StepTowards returns the target itself on the last step; it relies
  // on the node giving back the number it was given.
  if (Scale() == scaleTarget) state_scaleto = 0;
}

void Animating::StepFill(float dt) {
  if (state_fillto == 0) return;
  if (!image) {
    state_fillto = 0;
    return;
  }
  image->SetFillAmount(StepTowards(image->GetFillAmount(), fillTarget, std::abs(fillSpeed) * dt));
  if (image->GetFillAmount() == fillTarget) state_fillto = 0;
}

void Animating::StepFadeOut(float dt) {
  if (state_fadeout == 0) return;
  engine::Component* graphic = Graphic(state_fadeout);
  if (!graphic) {
    state_fadeout = 0;
    return;
  }
  // Switched on in every frame of the fade, so a hidden graphic becomes visible. Reaching zero
  // opacity does not switch it off again.
  graphic->SetEnabled(true);
  graphic->SetAlpha(StepTowards(graphic->GetAlpha(), 0, fadeOutSpeed * dt));
  if (graphic->GetAlpha() == 0) state_fadeout = 0;
}

void Animating::StepFadeTo(float dt) {
  if (state_fadeto == 0) return;
  engine::Component* graphic = Graphic(state_fadeto);
  if (!graphic) {
    state_fadeto = 0;
    return;
  }
  graphic->SetEnabled(true);
  graphic->SetAlpha(StepTowards(graphic->GetAlpha(), fadeTarget, std::abs(fadeSpeed) * dt));
  if (graphic->GetAlpha() == fadeTarget) state_fadeto = 0;
}

void Animating::StepRotate(float dt) {
  if (state_rotateby == 0) return;
  rotate_timer += dt;
  // Progress follows elapsed time and not a speed, and is capped at 1 so the last frame cannot
  // overshoot. The final angle is left as it is, even above 360.
  float t = rotateDuration > 0 ? std::min(rotate_timer / rotateDuration, 1.0f) : 1.0f;
  GetNode().SetRotation(Lerp(baseDegree, targetDegree, t));
  if (rotate_timer >= rotateDuration) state_rotateby = 0;
}

void Animating::StepRotateLoop(float dt) {
  if (state_rotateloop == 0) return;
  // Wrapping before adding keeps the stored angle from growing without end; it can pass 360 by one
  // step and is wrapped on the next frame.
  GetNode().SetRotation(Normalised(GetNode().GetRotation()) + degreeSpeed * dt);
}

}  // namespace game
