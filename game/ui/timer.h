// Timer: a countdown to a UTC time. Its label (if any) shows the time left, rewritten once per UTC
// second, in the standard "hh:mm:ss" form between a prefix and a postfix or in the short "1h 30m"
// form; a gauge (an image's fill or a Gage) shows the part of the period gone. When the target is
// reached the callback runs once with the timer's element. "Now" comes from platform::TheClock().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/ref.h"
#include "platform/clock.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class Gage;

class Timer : public engine::Component {
 public:
  using Span = std::chrono::system_clock::duration;
  using Callback = std::function<void(engine::Node& element)>;

  void SetTimer(const std::string& tag, platform::UtcTime target, Span period, Callback callback,
                engine::Ref<engine::Text> time, engine::Ref<engine::Image> gage, const std::string& prefix,
                const std::string& postfix);
  void SetTimer(const std::string& tag, platform::UtcTime target, Span period, Callback callback,
                engine::Ref<engine::Text> time, engine::Ref<Gage> gage, const std::string& prefix,
                const std::string& postfix);
  void SetNormalTimer(const std::string& tag, platform::UtcTime target, Span period,
                      engine::Ref<engine::Text> time, Callback callback);
  // Starts a timer that ran before again with the same settings and a new target.
  void ResetTimer(platform::UtcTime target);

  const std::string& Tag() const { return _tag; }
  const std::string& Type() const { return _type; }
  // 0 not started, 1 running, -1 finished.
  int Status() const { return _status; }
  platform::UtcTime Target() const { return _target; }

  void Update(float dt) override;
  const char* TypeName() const override { return "Timer"; }

 private:
  void Configure(const std::string& type, const std::string& tag, platform::UtcTime target, Span period,
                 Callback callback, engine::Ref<engine::Text> time, engine::Ref<engine::Image> gageImage,
                 engine::Ref<Gage> gage, const std::string& prefix, const std::string& postfix);
  void Begin();
  void Show(Span remaining);
  void SetGauge(float value);
  void Finish();

  platform::UtcTime _target{};
  Span _period{};
  engine::Ref<engine::Text> _time;
  engine::Ref<engine::Image> _gageImage;
  engine::Ref<Gage> _gage;
  int _status = 0;
  int64_t _ticks = 0;
  std::string _prefix, _postfix, _tag;
  std::string _type = "standard";
  Callback _callback;
};

}  // namespace game
