/*
 * Runs a countdown that looks at the clock on each update but redraws only when the UTC second
 * changes. The public setters store everything through Configure, and Begin then starts the
 * countdown or, when the target is already reached, calls the callback straight away. While
 * _status is 1, Update leads to Show as long as time is left and to Finish once it is not.
 */
#include "game/ui/timer.h"

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "game/core/date_time.h"
#include "game/ui/gage.h"
#include "game/ui/value_format.h"

namespace game {

namespace {

constexpr int64_t TICKS_PER_SECOND = 10'000'000;

platform::UtcTime Now() {
  return platform::TheClock().NowUtc();
}

}  // namespace

void Timer::Configure(const std::string& type, const std::string& tag, platform::UtcTime target, Span period,
                      Callback callback, engine::Ref<engine::Text> time, engine::Ref<engine::Image> gageImage,
                      engine::Ref<Gage> gage, const std::string& prefix, const std::string& postfix) {
  _type = type;
  _tag = tag;
  _target = target;
  _period = period;
  _callback = std::move(callback);
  _time = std::move(time);
  _gageImage = std::move(gageImage);
  _gage = std::move(gage);
  _prefix = prefix;
  _postfix = postfix;
  // Has to come last: it may run the callback at once, and it draws with the label, gauge and
  // texts stored above.
  Begin();
}

void Timer::SetTimer(const std::string& tag, platform::UtcTime target, Span period, Callback callback,
                     engine::Ref<engine::Text> time, engine::Ref<engine::Image> gage,
                     const std::string& prefix, const std::string& postfix) {
  Configure("standard", tag, target, period, std::move(callback), std::move(time), std::move(gage), {},
            prefix, postfix);
}

void Timer::SetTimer(const std::string& tag, platform::UtcTime target, Span period, Callback callback,
                     engine::Ref<engine::Text> time, engine::Ref<Gage> gage, const std::string& prefix,
                     const std::string& postfix) {
  Configure("standard", tag, target, period, std::move(callback), std::move(time), {}, std::move(gage),
            prefix, postfix);
}

void Timer::SetNormalTimer(const std::string& tag, platform::UtcTime target, Span period,
                           engine::Ref<engine::Text> time, Callback callback) {
  Configure("normal", tag, target, period, std::move(callback), std::move(time), {}, {}, "", "");
}

void Timer::ResetTimer(platform::UtcTime target) {
  // A timer that was never started has no settings to reuse, so the call is ignored; a finished
  // one may start again.
  if (_status == 0) return;
  _target = target;
  Begin();  // the stored label, gauge, texts, callback and form
}

void Timer::Begin() {
  platform::UtcTime now = Now();
  // A target equal to the present moment counts as reached. The label and gauge are not touched on
  // this path.
  if (_target <= now) {
    _status = -1;
    engine::Ref<engine::Node> element(GetNode());
    if (_callback) _callback(*element);
    return;
  }
  _status = 1;
  // Records the second being drawn now, so the next redraw comes when a new second begins.
  _ticks = ToTicks(now);
  Show(_target - now);
}

void Timer::Show(Span remaining) {
  if (_time) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(remaining);
    _time->SetText(_type == "normal" ? FormatNormalRemaining(left)
                                     : _prefix + FormatStandardRemaining(left) + _postfix);
  }
  // A period of zero skips the gauge and with it a division by zero. With a period of 60 s and 15
  // s left the gauge shows 1 - 15 / 60 = 0.75.
  if (_period > Span::zero())
    SetGauge(1.0f - static_cast<float>(std::chrono::duration<double>(remaining).count() /
                                       std::chrono::duration<double>(_period).count()));
}

void Timer::SetGauge(float value) {
  // An image takes precedence; the Gage is used only when there is none, and with neither the
  // value is dropped.
  if (_gageImage)
    _gageImage->SetFillAmount(value);
  else if (_gage)
    _gage->SetFillRate(value);
}

void Timer::Finish() {
  if (_time) _time->SetText("");
  SetGauge(1);
  // Set before the callback, which may call ResetTimer; set afterwards, it would overwrite the
  // running state of the new countdown.
  _status = -1;
  engine::Ref<engine::Node> element(GetNode());
  if (_callback) _callback(*element);
}

void Timer::Update(float) {
  if (_status != 1) return;
  platform::UtcTime now = Now();
  int64_t ticks = ToTicks(now);
  // Once per UTC second: the label shows whole seconds, so there is nothing new in between.
  if (ticks / TICKS_PER_SECOND == _ticks / TICKS_PER_SECOND) return;
  _ticks = ticks;
  if (_target <= now)
    Finish();
  else
    Show(_target - now);
}

}  // namespace game
