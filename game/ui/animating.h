// Animating: a small animation component any screen element can carry. Each operation starts one
// effect on the element (pop, pulse, shake, tint, fill, move, scale, fade, rotate) with a start
// delay and returns the component, so calls chain; effects on different properties run together.
// Everything is driven by the component's own per-frame step and dies with the element.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class Animating : public engine::Component {
 public:
  Animating& Popup(float delay, float bScale, float mScale);
  Animating& PopLoop(float period, float bScale, float mScale, float nScale, float delay);
  Animating& ShakeLoop(float period, float bAngle, float lAngle, float rAngle, float delay);
  // `type` "Image" acts on the element's image, "Text" on its label.
  Animating& TintLoop(float period, engine::Color a, engine::Color b, const std::string& type, float delay);
  Animating& FillTo(float duration, float target, float delay);
  Animating& MoveBy(float duration, engine::Vec2 change, float delay);
  Animating& MoveTo(float duration, engine::Vec2 target, float delay);
  Animating& ScaleTo(float duration, float scale, float delay);
  // "Image" fades the image, anything else the label.
  Animating& FadeOut(float duration, const std::string& type, float delay);
  Animating& FadeTo(float duration, float alpha, const std::string& type, float delay);
  Animating& RotateBy(float duration, float degree, float delay);
  Animating& RotateLoop(float speed, float delay);

  void Awake() override;
  void Update(float dt) override;
  const char* TypeName() const override { return "Animating"; }

  // Parameters and phases (0 = idle) of the effects.
  float maxSpeed = 5, maxScale = 1.2f, minScale = 0.9f, baseScale = 1;
  float rightAngle = 30, leftAngle = -30, baseAngle = 0;
  float moveSpeed = 100;
  engine::Vec2 moveTarget{};
  float scaleSpeed = 1, scaleTarget = 0;
  float fadeSpeed = 1, fadeTarget = 0;
  float fadeOutSpeed = 1;  // its own speed, so a fade-out and a fade-to can run on the two graphics
  float fillSpeed = 1, fillTarget = 0;
  float rotateDuration = 1, baseDegree = 0, targetDegree = 360, degreeSpeed = 180;
  engine::Color aColor{0, 0, 0, 0}, bColor{0, 0, 0, 0};
  int state_popup = 0, state_poploop = 0, state_shakeloop = 0, state_tintloop = 0, state_move = 0,
      state_scaleto = 0, state_fadeout = 0, state_fadeto = 0, state_fillto = 0, state_rotateby = 0,
      state_rotateloop = 0;
  float period_poploop = 0, period_shakeloop = 0, period_tintloop = 0;
  // Time in the current phase of the shake; the rotation keeps its own so both can run at once.
  float angle_timer = 0, rotate_timer = 0;
  engine::Ref<engine::Image> image;
  engine::Ref<engine::Text> text;
  float timer_popup_delay = 0, timer_scaleto_delay = 0, timer_fillto_delay = 0, timer_fadeout_image_delay = 0,
        timer_fadeout_text_delay = 0, timer_fadeto_image_delay = 0, timer_fadeto_text_delay = 0;

 private:
  enum class Effect { PopLoop, ShakeLoop, TintLoop, Move, RotateBy, RotateLoop, Count };
  // Waits `delay` (at least one frame), then starts the effect; a new call replaces a waiting one.
  void StartAfter(Effect effect, float delay, float degree = 0);
  static engine::Routine Wait(engine::Ref<Animating> self, Effect effect, float delay, float degree);
  void Begin(Effect effect, float degree);
  engine::Component* Graphic(int phase) const;  // 1 image, 2 text

  float Scale() const;
  void SetScale(float scale);
  void StepDelays(float dt);
  void StepPop(float dt);
  void StepPulse(float dt);
  void StepTint(float dt);
  void StepShake(float dt);
  void StepMove(float dt);
  void StepScale(float dt);
  void StepFill(float dt);
  void StepFadeOut(float dt);
  void StepFadeTo(float dt);
  void StepRotate(float dt);
  void StepRotateLoop(float dt);

  engine::RoutineHandle _waits[static_cast<int>(Effect::Count)];
  engine::Ref<engine::Component> _tintGraphic;
};

}  // namespace game
