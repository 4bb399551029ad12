// Tweens on the tweeny library: move, scale, rotate, fade, colour, shake rotation, generic values and
// sequences with intervals and callbacks. The scene's TweenRunner owns every tween; a tween linked to a
// node (all the node and graphic tweens are) dies with it, silently, without its completion callback.
// Keep a Ref<Tween> to kill one later; the Tween& a factory returns is for configuring it right away.
//
//   auto& t = scene.Tweens().Scale(node, 1.0f, 0.35f);
//   t.SetEase(Ease::OutBack).SetDelay(0.2f).OnComplete([] { ... });
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"

namespace engine {

class Component;
class Node;
class Scene;
class TweenRunner;

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,  // overshoots the end value, then settles on it
  InOutBack,
  OutBounce,
  OutElastic,
};

// The eased fraction of `t` (0..1), by tweeny's easing equations.
float EaseValue(Ease ease, float t);

enum class ShakeFade { None, Out };

class Tween : public Trackable {
 public:
  ~Tween() override = default;

  Tween& SetDelay(float seconds) {
    _delay = seconds;
    return *this;
  }
  Tween& SetEase(Ease ease) {
    _ease = ease;
    return *this;
  }
  Tween& OnComplete(std::function<void()> callback) {
    _onComplete = std::move(callback);
    return *this;
  }
  // Dies with `node` (the node tweens are linked to their target already).
  Tween& SetLink(Node& node);

  float GetDelay() const { return _delay; }
  float GetDuration() const { return _duration; }
  Ease GetEase() const { return _ease; }
  bool IsComplete() const { return _completed; }
  // Stops the tween where it is; no completion callback.
  void Kill() { _killed = true; }
  // Jumps to the end value and runs the completion callback.
  void Complete();

 protected:
  explicit Tween(float duration) : _duration(duration) {}
  void SetDuration(float seconds) { _duration = seconds; }
  bool IsKilled() const { return _killed; }
  virtual void OnStart() {}
  // `t` is the raw fraction 0..1 of the duration; property tweens ease it themselves.
  virtual void Apply(float t) = 0;
  virtual bool TargetAlive() const;

 private:
  friend class TweenRunner;
  friend class Sequence;
  // Sets the tween's own clock (delay included); true once it is finished or dead.
  bool Goto(float time);

  float _duration;
  float _delay = 0;
  float _elapsed = 0;
  Ease _ease = Ease::Linear;
  std::function<void()> _onComplete;
  Ref<Node> _link;
  bool _hasLink = false;
  bool _started = false;
  bool _completed = false;
  bool _killed = false;
};

// Plays tweens, intervals and callbacks on one timeline. Append puts a step after everything so far,
// Join runs it with the previous step, Insert at a given time.
class Sequence : public Tween {
 public:
  Sequence& Append(Tween& tween);
  Sequence& Join(Tween& tween);
  Sequence& Insert(float time, Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);

 protected:
  void Apply(float t) override;

 private:
  friend class TweenRunner;
  explicit Sequence(TweenRunner& runner) : Tween(0), _runner(runner) {}
  Sequence& Place(float start, Tween& tween);
  // Puts the play position back at the first step (a seek backwards, or steps added since).
  void Rewind();
  struct Step {
    float start = 0;
    std::unique_ptr<Tween> tween;
    std::function<void()> callback;
    bool done = false;
  };
  TweenRunner& _runner;
  std::vector<Step> _steps;      // in the order they were added
  std::vector<uint32_t> _order;  // the steps by start time (ties in the order added)
  std::vector<uint32_t> _live;   // steps reached and not done yet, by start time
  size_t _next = 0;              // the first step of _order not reached yet
  float _played = 0;             // the time of the last Apply
  bool _ordered = true;          // _order holds every step
  float _cursor = 0;             // end of the timeline so far
  float _lastStart = 0;          // start of the last appended step, for Join
};

// Owned by the Scene; steps every tween once per frame with the scaled frame time.
class TweenRunner {
 public:
  explicit TweenRunner(Scene& scene) : _scene(scene) {}
  ~TweenRunner();

  Tween& Move(Node& node, Vec2 localPosition, float duration);
  Tween& MoveAnchored(Node& node, Vec2 anchoredPosition, float duration);
  Tween& Scale(Node& node, float scale, float duration);
  Tween& Scale(Node& node, Vec2 scale, float duration);
  Tween& Rotate(Node& node, float degrees, float duration);
  Tween& Size(Node& node, Vec2 size, float duration);
  // Opacity / colour of one graphic (Image, Text), or of every graphic on the node.
  Tween& Fade(Component& graphic, float alpha, float duration);
  Tween& Fade(Node& node, float alpha, float duration);
  Tween& Colour(Component& graphic, Color color, float duration);
  // Shakes the rotation about the viewer axis: `vibrato` swings per second of at most `strength`
  // degrees, each randomised by up to `randomness` percent, shrinking to 0 with ShakeFade::Out, and
  // always ending on the start angle.
  Tween& ShakeRotation(Node& node, float duration, float strength, int vibrato = 10, float randomness = 90,
                       ShakeFade fade = ShakeFade::Out);
  // A plain value from `from` to `to`, handed to `apply` each frame; linked to `link` when given.
  Tween& Value(float from, float to, float duration, std::function<void(float)> apply, Node* link = nullptr);
  Sequence& NewSequence(Node* link = nullptr);

  // Kills every tween linked to `node` (not its children's).
  void KillAll(const Node& node);
  void Step(float dt);
  void Compact();
  size_t Count() const { return _tweens.size(); }

 private:
  friend class Sequence;
  Tween& Add(std::unique_ptr<Tween> tween, Node* link);
  std::unique_ptr<Tween> Adopt(Tween& tween);  // a sequence takes a fresh tween off the top level

  Scene& _scene;
  std::vector<std::unique_ptr<Tween>> _tweens;
  int _stepDepth = 0;
};

}  // namespace engine
