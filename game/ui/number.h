// Number: a counter label. It shows a value with thousands separators, counts up to a new value in
// steps every tenth fixed step (0.05 s) and can pop. Chip, coin, power-up and result counters are
// Numbers registered with Game. Sits on the text label it drives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/component.h"
#include "engine/ref.h"

namespace engine {
struct AudioClip;
class AudioSource;
class Text;
}  // namespace engine

namespace game {

class Number : public engine::Component {
 public:
  // Shows `number` at once, or after `delay` seconds (a later postponed call replaces this one).
  Number& SetNumber(int64_t number, float delay);
  // Counts up to a larger `number`; a smaller one shows at once. Postponed the same way.
  Number& SetNumberWithAnimation(int64_t number, float delay);
  void Popup(float bScale, float mScale);
  // Kept for the screens that hand one over; the counter itself plays nothing.
  void SetAudio(engine::Ref<engine::AudioSource> source, std::shared_ptr<const engine::AudioClip> clip);

  int64_t Current() const { return _current; }
  int64_t Target() const { return _number; }
  // Runs each time a count reaches its value.
  void SetCallback(std::function<void()> callback) { _callback = std::move(callback); }

  void Awake() override;
  void FixedUpdate(float step) override;
  const char* TypeName() const override { return "Number"; }

 private:
  void Show();
  void Postpone(float delay, std::function<void()> action);

  int64_t _number = 0;
  int64_t _current = 0;
  int _timer = 0;
  float _delayTimer = 0;
  std::function<void()> _delayedAction;
  std::function<void()> _callback;
  engine::Ref<engine::Text> _text;
  int _popupState = 0;
  float _maxSpeed = 0, _maxScale = 1, _baseScale = 1;
  engine::Ref<engine::AudioSource> soundSource;
  std::shared_ptr<const engine::AudioClip> soundClip;
};

}  // namespace game
