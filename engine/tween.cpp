/*
 * Animates node and component values over time on top of tweeny. Step advances the clock of the
 * tweens in the runner's list through Goto, which checks the target, waits out the delay, calls
 * OnStart once, hands the raw fraction to Apply and finally runs the completion callback. A
 * Sequence is itself a tween whose Apply drives child tweens through the same Goto; a child leaves
 * the runner's list when it is adopted, so it has one owner and one clock. Callbacks may kill or
 * destroy tweens in mid-step, so code that calls out checks a Ref to itself afterwards, and
 * removal is left to Compact.
 */
#include "engine/tween.h"

#include <tweeny/tweeny.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace engine {

namespace {

template <class E>
float Run(E easing, float t) {
  return easing.template run<float>(t, 0.0f, 1.0f);
}

// Sets tweeny's easing for the last segment of `t` from our runtime choice.
template <class... Ts>
void Via(tweeny::tween<Ts...>& t, Ease ease) {
  using e = tweeny::easing;
  // Tweeny's easings are distinct types, so a runtime choice needs a switch. An Ease value without
  // a case would leave the segment with the easing it had.
  switch (ease) {
    case Ease::Linear:
      t.via(e::linear);
      break;
    case Ease::InQuad:
      t.via(e::quadraticIn);
      break;
    case Ease::OutQuad:
      t.via(e::quadraticOut);
      break;
    case Ease::InOutQuad:
      t.via(e::quadraticInOut);
      break;
    case Ease::InCubic:
      t.via(e::cubicIn);
      break;
    case Ease::OutCubic:
      t.via(e::cubicOut);
      break;
    case Ease::InOutCubic:
      t.via(e::cubicInOut);
      break;
    case Ease::InSine:
      t.via(e::sinusoidalIn);
      break;
    case Ease::OutSine:
      t.via(e::sinusoidalOut);
      break;
    case Ease::InOutSine:
      t.via(e::sinusoidalInOut);
      break;
    case Ease::InBack:
      t.via(e::backIn);
      break;
    case Ease::OutBack:
      t.via(e::backOut);
      break;
    case Ease::InOutBack:
      t.via(e::backInOut);
      break;
    case Ease::OutBounce:
      t.via(e::bounceOut);
      break;
    case Ease::OutElastic:
      t.via(e::elasticOut);
      break;
  }
}

// tweeny counts durations in integer units; a fine unit keeps multi-segment shakes smooth.
constexpr float kUnitsPerSecond = 10000.0f;
// Half a second becomes 5000 units. The floor of one unit keeps a zero duration from producing an
// empty segment.
uint32_t Units(float seconds) {
  return std::max<uint32_t>(1, static_cast<uint32_t>(seconds * kUnitsPerSecond));
}

// A tween of N floats read when it starts (after its delay) and written every frame.
template <size_t N>
class ValuesTween : public Tween {
 public:
  using Values = std::array<float, N>;
  // `read` runs once in OnStart and `write` on each Apply. `alive` may be null, and then the node
  // link alone decides whether the target still exists.
  ValuesTween(float duration, std::function<Values()> read, Values end,
              std::function<void(const Values&)> write, std::function<bool()> alive)
      : Tween(duration),
        _read(std::move(read)),
        _end(end),
        _write(std::move(write)),
        _alive(std::move(alive)) {}

 protected:
  // Reading the start values here rather than at creation lets a delayed or sequenced tween
  // continue from wherever an earlier one left them. The ease is taken here too, so SetEase has no
  // effect once the tween has started.
  void OnStart() override {
    _tween = std::apply([](auto... v) { return tweeny::from(v...); }, _read());
    // `to` must come first: it adds the segment that `during` and `via` then modify.
    std::apply([this](auto... v) { _tween->to(v...); }, _end);
    _tween->during(Units(GetDuration()));
    Via(*_tween, GetEase());
  }
  void Apply(float t) override {
    if (!_tween) return;
    // Seeking by fraction makes the result depend on `t` alone, so a sequence can also move the
    // tween backwards. The second argument suppresses tweeny's own callbacks.
    auto values = _tween->seek(t, true);
    Values out;
    // For a single float tweeny returns the bare value, for several an array, so the two cases
    // unpack differently.
    if constexpr (N == 1) {
      out[0] = values;
    } else {
      out = std::apply([](auto... v) { return Values{v...}; }, values);
    }
    _write(out);
  }
  // The extra check covers a component that is gone while its node lives on; the link alone would
  // still report a live target.
  bool TargetAlive() const override { return Tween::TargetAlive() && (!_alive || _alive()); }

 private:
  // Declared only for use in decltype. Each index turns into a float, so N = 2 gives tween<float,
  // float>, the type tweeny::from returns for two floats.
  template <size_t... I>
  static auto TweenType(std::index_sequence<I...>) -> tweeny::tween<decltype(float(I))...>;
  using TweenyType = decltype(TweenType(std::make_index_sequence<N>{}));

  std::function<Values()> _read;
  Values _end;
  std::function<void(const Values&)> _write;
  std::function<bool()> _alive;
  std::optional<TweenyType> _tween;
};

// Shake: a path through random angles around the start angle, eased (sine in-out) from point to
// point over equal segments. The segment of a moment is found by division, so a seek costs the
// same however long the shake is and however far it has run (the arithmetic is tweeny's).
class ShakeTween : public Tween {
 public:
  ShakeTween(Node& node, float duration, std::vector<float> offsets)
      : Tween(duration), _node(node), _offsets(std::move(offsets)) {}

 protected:
  // The start angle stands at both ends of the path, so k offsets make k + 2 points and k + 1
  // segments. For 1 second and 10 offsets a segment is 10000 / 11 = 909 units and the total 9999.
  // The total comes from the rounded segment so that the path ends exactly on the last point.
  void OnStart() override {
    _base = _node->GetRotation();
    _points.clear();
    _points.push_back(_base);
    for (float offset : _offsets) _points.push_back(_base + offset);
    _points.push_back(_base);
    _segment = std::max<uint32_t>(1, Units(GetDuration()) / static_cast<uint32_t>(_offsets.size() + 1));
    _total = _segment * static_cast<uint32_t>(_points.size() - 1);
  }
  // At the end the stored base is written directly, so rounding in the interpolation can't leave
  // the node slightly turned.
  void Apply(float t) override {
    if (!_node || _points.size() < 2) return;
    _node->SetRotation(t >= 1 ? _base : At(std::clamp(t, 0.0f, 1.0f)));
  }

 private:
  // With 909-unit segments and a total of 9999, t = 0.5 gives at = 4999, point = 4998 / 909 = 5
  // and stacked = 5454. The position inside the segment is 909 - (5454 - 4999.5), cut to 454, so
  // the angle lies about half way between points 5 and 6. Subtracting 1 from `at` puts a boundary
  // such as 909 in the segment it ends.
  float At(float t) const {
    auto at = static_cast<uint32_t>(t * static_cast<float>(_total));
    // The first point whose segment ends at or after `at`.
    size_t point = at == 0 ? 0 : (at - 1) / _segment;
    // The last usable index is the one before the final point, since point + 1 is read below.
    point = std::min(point, _points.size() - 2);
    auto stacked = static_cast<uint32_t>((point + 1) * _segment);
    auto into = static_cast<uint32_t>(static_cast<float>(_segment) -
                                      (static_cast<float>(stacked) - t * static_cast<float>(_total)));
    float fraction = std::min(1.0f, static_cast<float>(into) / static_cast<float>(_segment));
    return tweeny::easing::sinusoidalInOut.run(fraction, _points[point], _points[point + 1]);
  }

  Ref<Node> _node;
  std::vector<float> _offsets;
  float _base = 0;
  std::vector<float> _points;
  uint32_t _segment = 1, _total = 1;
};

// The graphics on a node (Image, Text) that fades act on.
std::vector<Ref<Component>> GraphicsOf(Node& node) {
  // This is a snapshot: components added to the node later are not included.
  std::vector<Ref<Component>> out;
  for (size_t i = 0; i < node.ComponentCount(); ++i)
    if (node.GetComponentAt(i).IsGraphic()) out.emplace_back(node.GetComponentAt(i));
  return out;
}

}  // namespace

float EaseValue(Ease ease, float t) {
  // The length chosen here doesn't shape the curve, as peek takes a fraction and leaves the
  // tween's position alone. Back and elastic easings return values outside 0..1 for some `t`.
  auto tw = tweeny::from(0.0f).to(1.0f).during(Units(1));
  Via(tw, ease);
  return tw.peek(t);
}

Tween& Tween::SetLink(Node& node) {
  _link = Ref<Node>(node);
  // A Ref whose node has died looks like one that was never set, so the flag records that a link
  // was made.
  _hasLink = true;
  return *this;
}

bool Tween::TargetAlive() const {
  return !_hasLink || static_cast<bool>(_link);
}

// Going through Goto means a tween still in its delay is started first and reads its start values,
// and one whose target is gone ends without its callback.
void Tween::Complete() {
  if (_killed || _completed) return;
  Goto(_delay + _duration);
}

bool Tween::Goto(float time) {
  if (_killed || _completed) return true;
  if (!TargetAlive()) {
    // Counts as a kill, so the completion callback doesn't run.
    _killed = true;
    return true;
  }
  _elapsed = time;
  // Nothing is read from or written to the target during the delay.
  if (_elapsed < _delay) return false;
  // OnStart and Apply can reach user code that destroys this tween. The Ref is then empty, and no
  // member may be touched after that.
  Ref<Tween> self(this);
  if (!_started) {
    _started = true;
    OnStart();
  }
  // Frame times summed in float fall a hair short of the duration; that hair must not cost a frame.
  float t = _duration > 0 ? std::clamp((_elapsed - _delay) / _duration, 0.0f, 1.0f) : 1.0f;
  // For a 0.2 s tween this accepts a time about 2 microseconds early. Completion below depends on
  // `t` reaching 1.
  if (t > 1.0f - 1e-5f) t = 1.0f;
  Apply(t);
  if (!self || _killed) return true;
  if (t >= 1) {
    // Marked before the callback, so a Complete call made inside it returns at once. The function
    // is moved into a local so that it outlives a tween destroyed by its own callback.
    _completed = true;
    if (auto callback = std::move(_onComplete)) callback();
    return true;
  }
  return false;
}

// The child's delay and duration are read here, so set the delay before handing the tween over.
// Example: a 0.2 s step at 0 moves the cursor to 0.2, a 0.1 s step joined at 0 leaves it there,
// and a 0.3 s interval moves it to 0.5, where the next append starts.
Sequence& Sequence::Place(float start, Tween& tween) {
  auto owned = _runner.Adopt(tween);
  if (!owned) return *this;
  float end = start + owned->GetDelay() + owned->GetDuration();
  _lastStart = start;
  _steps.push_back({start, std::move(owned), {}, false});
  _ordered = false;
  _cursor = std::max(_cursor, end);
  SetDuration(std::max(GetDuration(), end));
  return *this;
}

Sequence& Sequence::Append(Tween& tween) {
  return Place(_cursor, tween);
}
Sequence& Sequence::Join(Tween& tween) {
  return Place(_lastStart, tween);
}
Sequence& Sequence::Insert(float time, Tween& tween) {
  return Place(time, tween);
}

// An interval only moves the cursor and is not a step, so a Join after it still starts together
// with the step before the gap. Negative lengths count as 0.
Sequence& Sequence::AppendInterval(float seconds) {
  _cursor += std::max(seconds, 0.0f);
  SetDuration(std::max(GetDuration(), _cursor));
  return *this;
}

// A null tween marks a callback step. It has no length, so the next append gets the same start
// time and runs after it by order of adding.
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  _lastStart = _cursor;
  _steps.push_back({_cursor, nullptr, std::move(callback), false});
  _ordered = false;
  return *this;
}

// The done flags are kept, so finished steps are not replayed, while an unfinished one is picked
// up again and moved to the new time.
void Sequence::Rewind() {
  if (!_ordered) {
    _order.resize(_steps.size());
    for (uint32_t i = 0; i < _order.size(); ++i) _order[i] = i;
    std::stable_sort(_order.begin(), _order.end(),
                     [this](uint32_t a, uint32_t b) { return _steps[a].start < _steps[b].start; });
    _ordered = true;
  }
  _live.clear();
  _next = 0;
}

void Sequence::Apply(float t) {
  // This uses the raw fraction, so an ease set on the sequence itself has no effect.
  float time = t * GetDuration();
  if (!_ordered || time < _played) Rewind();
  _played = time;
  // The play position only moves forward from where it was: steps reached since the last frame join
  // the running ones, finished ones leave, so a frame costs the same however long the sequence is
  // and however far it has played.
  std::erase_if(_live, [this](uint32_t i) { return _steps[i].done; });
  while (_next < _order.size() && time + 1e-6f >= _steps[_order[_next]].start)
    _live.push_back(_order[_next++]);
  Ref<Tween> self(this);
  // Index loops, no references kept across a call: a callback may kill the sequence or destroy nodes.
  for (size_t k = 0; k < _live.size(); ++k) {
    uint32_t i = _live[k];
    if (_steps[i].done) continue;
    if (Tween* tween = _steps[i].tween.get()) {
      // On the last frame the child is sent one second past its end, because time minus start can
      // round to just under its length and leave it unfinished.
      bool done = tween->Goto(t >= 1 ? tween->GetDelay() + tween->GetDuration() + 1 : time - _steps[i].start);
      // Has to come before the write to _steps, which no longer exists if the child's callback
      // destroyed the sequence.
      if (!self) return;
      _steps[i].done = done;
    } else {
      // Set before the call, so the step can't run twice if its callback leads back here. Moving
      // the function out keeps it valid when the callback appends steps and _steps reallocates.
      _steps[i].done = true;
      if (auto callback = std::move(_steps[i].callback)) callback();
    }
    if (!self || IsKilled() || !_ordered) return;  // steps added meanwhile play from the next frame
  }
  std::erase_if(_live, [this](uint32_t i) { return _steps[i].done; });
}

TweenRunner::~TweenRunner() = default;

// The returned reference stays valid as the list grows, because only the unique_ptr moves and not
// the tween.
Tween& TweenRunner::Add(std::unique_ptr<Tween> tween, Node* link) {
  if (link) tween->SetLink(*link);
  Tween& ref = *tween;
  _tweens.push_back(std::move(tween));
  return ref;
}

// Returns null for a tween that has started or isn't in this list, for instance because a sequence
// already owns it.
std::unique_ptr<Tween> TweenRunner::Adopt(Tween& tween) {
  for (auto& t : _tweens) {
    if (t.get() != &tween || t->_started) continue;
    std::unique_ptr<Tween> owned = std::move(t);
    std::erase_if(_tweens, [](auto& p) { return !p; });
    return owned;
  }
  return nullptr;
}

// The lambdas use their Ref without a check. They can because the tween is linked to the same
// node, and Goto stops before calling them once that node is gone.
Tween& TweenRunner::Move(Node& node, Vec2 to, float duration) {
  Ref<Node> n(node);
  return Add(std::make_unique<ValuesTween<2>>(
                 duration,
                 [n] {
                   return std::array<float, 2>{n->GetLocalPosition().x, n->GetLocalPosition().y};
                 },
                 std::array<float, 2>{to.x, to.y},
                 [n](auto& v) {
                   n->SetLocalPosition({v[0], v[1]});
                 },
                 nullptr),
             &node);
}

Tween& TweenRunner::MoveAnchored(Node& node, Vec2 to, float duration) {
  Ref<Node> n(node);
  return Add(std::make_unique<ValuesTween<2>>(
                 duration,
                 [n] {
                   return std::array<float, 2>{n->GetAnchoredPosition().x, n->GetAnchoredPosition().y};
                 },
                 std::array<float, 2>{to.x, to.y},
                 [n](auto& v) {
                   n->SetAnchoredPosition({v[0], v[1]});
                 },
                 nullptr),
             &node);
}

Tween& TweenRunner::Scale(Node& node, float scale, float duration) {
  return Scale(node, Vec2{scale, scale}, duration);
}

Tween& TweenRunner::Scale(Node& node, Vec2 to, float duration) {
  Ref<Node> n(node);
  return Add(std::make_unique<ValuesTween<2>>(
                 duration,
                 [n] {
                   return std::array<float, 2>{n->GetScale().x, n->GetScale().y};
                 },
                 std::array<float, 2>{to.x, to.y},
                 [n](auto& v) {
                   n->SetScale(Vec2{v[0], v[1]});
                 },
                 nullptr),
             &node);
}

// Interpolates the plain number without wrapping, so going from 350 to 10 passes through 180.
Tween& TweenRunner::Rotate(Node& node, float degrees, float duration) {
  Ref<Node> n(node);
  return Add(std::make_unique<ValuesTween<1>>(
                 duration, [n] { return std::array<float, 1>{n->GetRotation()}; },
                 std::array<float, 1>{degrees}, [n](auto& v) { n->SetRotation(v[0]); }, nullptr),
             &node);
}

Tween& TweenRunner::Size(Node& node, Vec2 to, float duration) {
  Ref<Node> n(node);
  return Add(std::make_unique<ValuesTween<2>>(
                 duration,
                 [n] {
                   return std::array<float, 2>{n->GetSize().x, n->GetSize().y};
                 },
                 std::array<float, 2>{to.x, to.y},
                 [n](auto& v) {
                   n->SetSize({v[0], v[1]});
                 },
                 nullptr),
             &node);
}

Tween& TweenRunner::Fade(Component& graphic, float alpha, float duration) {
  Ref<Component> g(graphic);
  return Add(std::make_unique<ValuesTween<1>>(
                 duration, [g] { return std::array<float, 1>{g->GetAlpha()}; }, std::array<float, 1>{alpha},
                 [g](auto& v) { g->SetAlpha(v[0]); }, [g] { return static_cast<bool>(g); }),
             &graphic.GetNode());
}

Tween& TweenRunner::Fade(Node& node, float alpha, float duration) {
  // Shared because the two lambdas work together: the first fills `starts` when the tween begins,
  // the second reads it each frame.
  auto graphics = std::make_shared<std::vector<Ref<Component>>>(GraphicsOf(node));
  // One fraction drives every graphic, each from its own start opacity.
  auto starts = std::make_shared<std::vector<float>>();
  return Add(std::make_unique<ValuesTween<1>>(
                 duration,
                 [graphics, starts] {
                   starts->clear();
                   // A dead graphic still gets an entry, so index i means the same graphic in both
                   // lists.
                   for (auto& g : *graphics) starts->push_back(g ? g->GetAlpha() : 0);
                   return std::array<float, 1>{0};
                 },
                 std::array<float, 1>{1},
                 [graphics, starts, alpha](auto& v) {
                   // With a target of 0 and v[0] = 0.5, a start of 1 gives 0.5 and a start of 0.5
                   // gives 0.25.
                   for (size_t i = 0; i < graphics->size() && i < starts->size(); ++i)
                     if (auto& g = (*graphics)[i]) g->SetAlpha((*starts)[i] + (alpha - (*starts)[i]) * v[0]);
                 },
                 nullptr),
             &node);
}

Tween& TweenRunner::Colour(Component& graphic, Color to, float duration) {
  Ref<Component> g(graphic);
  return Add(std::make_unique<ValuesTween<4>>(
                 duration,
                 [g] {
                   Color c = g->GetColor();
                   return std::array<float, 4>{c.r, c.g, c.b, c.a};
                 },
                 std::array<float, 4>{to.r, to.g, to.b, to.a},
                 [g](auto& v) {
                   g->SetColor({v[0], v[1], v[2], v[3]});
                 },
                 [g] { return static_cast<bool>(g); }),
             &graphic.GetNode());
}

Tween& TweenRunner::ShakeRotation(Node& node, float duration, float strength, int vibrato, float randomness,
                                  ShakeFade fade) {
  // Vibrato 10 over 0.25 s is 2.5, which rounds to 3 swings. There is always at least one.
  int swings = std::max(1, static_cast<int>(std::lround(std::max(vibrato, 1) * duration)));
  std::uniform_real_distribution<float> jitter(-std::clamp(randomness, 0.0f, 180.0f) / 100.0f,
                                               std::clamp(randomness, 0.0f, 180.0f) / 100.0f);
  auto& random = _scene.Random();
  std::vector<float> offsets;
  for (int i = 0; i < swings; ++i) {
    // Over 10 swings the factor falls from 1.0 to 0.1; the final return to zero comes from the
    // base angle ShakeTween puts at the end of its path.
    float decay = fade == ShakeFade::Out ? 1.0f - static_cast<float>(i) / swings : 1.0f;
    float sign = (i % 2 == 0) ? 1.0f : -1.0f;
    // Randomness 90 draws jitter between -0.9 and 0.9. The clamp at 1 keeps the swing within
    // `strength`, so about half the swings have full size and the others shrink to as little as a
    // tenth.
    float amount = std::clamp(1.0f + jitter(random), 0.0f, 1.0f);
    offsets.push_back(sign * strength * decay * amount);
  }
  return Add(std::make_unique<ShakeTween>(node, duration, std::move(offsets)), &node);
}

// Without a link nothing ends the tween early except a kill, so whatever `apply` captures has to
// last as long as the tween.
Tween& TweenRunner::Value(float from, float to, float duration, std::function<void(float)> apply,
                          Node* link) {
  return Add(std::make_unique<ValuesTween<1>>(
                 duration, [from] { return std::array<float, 1>{from}; }, std::array<float, 1>{to},
                 [apply = std::move(apply)](auto& v) { apply(v[0]); }, nullptr),
             link);
}

Sequence& TweenRunner::NewSequence(Node* link) {
  // make_unique can't reach the private constructor; this class can, as a friend.
  auto seq = std::unique_ptr<Sequence>(new Sequence(*this));
  Sequence& ref = *seq;
  Add(std::move(seq), link);
  return ref;
}

// Only sets the flag, so no entry moves if a callback calls this during Step.
void TweenRunner::KillAll(const Node& node) {
  for (auto& t : _tweens)
    if (t->_hasLink && t->_link.Get() == &node) t->Kill();
}

void TweenRunner::Step(float dt) {
  // While the depth is above zero Compact does nothing, so neither a callback nor a nested Step
  // can make it free a tween whose Goto is still running.
  ++_stepDepth;
  // Tweens created during the step start next frame; the list holds unique_ptrs, so entries stay put.
  size_t count = _tweens.size();
  for (size_t i = 0; i < count; ++i) {
    Tween* t = _tweens[i].get();
    if (!t || t->_killed || t->_completed) continue;
    t->Goto(t->_elapsed + dt);
  }
  --_stepDepth;
  Compact();
}

void TweenRunner::Compact() {
  if (_stepDepth > 0) return;
  // Dead tweens are held here until the list is tidy again. Destroying them releases whatever
  // their callbacks captured, and code run by that must not find empty entries in _tweens.
  std::vector<std::unique_ptr<Tween>> doomed;
  for (auto& t : _tweens)
    if (t->_killed || t->_completed || !t->TargetAlive()) doomed.push_back(std::move(t));
  std::erase_if(_tweens, [](auto& p) { return !p; });
}

}  // namespace engine
