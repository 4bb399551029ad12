// Base of everything attached to a Node: behaviours with per-frame and fixed-step hooks, and the
// graphics (Image, Text, Mask in engine/render) that the draw traversal and hit testing call.
// A Node owns its components; keep a Ref<T> to one, never a raw pointer across frames.
#pragma once

#include <optional>
#include <string>

#include "engine/math.h"
#include "engine/ref.h"

namespace engine {

class DrawContext;  // defined by the renderer in engine/render/draw_context.h
class Node;
class Scene;

class Component : public Trackable {
 public:
  Component() = default;
  ~Component() override = default;

  Node& GetNode() const { return *_node; }
  Scene& GetScene() const;

  // A disabled component gets no hooks and is neither drawn nor hit.
  bool IsEnabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  // Enabled and its node active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Deferred removal of this component at the end of the frame (or after `delay` seconds).
  void Destroy(float delay = 0);

  // Lifecycle. Awake runs once when added; OnEnable/OnDisable follow IsActiveAndEnabled; Start runs
  // before the first Update; OnDestroy runs once when the component or its node is destroyed.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void OnDestroy() {}
  virtual void Update(float dt) { (void)dt; }                     // each frame, scaled frame time
  virtual void FixedUpdate(float dt) { (void)dt; }                // each fixed step of 0.005 s
  virtual void OnApplicationPause(bool paused) { (void)paused; }  // focus lost/minimised, regained

  // Drawing: the scene calls Draw in draw order for each active component, then the node's children,
  // then DrawAfterChildren (a mask pops its clip there).
  virtual void Draw(DrawContext&) {}
  virtual void DrawAfterChildren(DrawContext&) {}
  // Hit testing: a raycast target takes taps inside its node's rect; a clipping component (mask)
  // hides its node's descendants outside its rect from both drawing and taps.
  virtual bool IsRaycastTarget() const { return false; }
  virtual bool ClipsChildren() const { return false; }

  // Graphics (Image, Text) expose their colour so that tweens fade and tint them.
  virtual bool IsGraphic() const { return false; }
  virtual Color GetColor() const { return Color::White(); }
  virtual void SetColor(const Color&) {}
  float GetAlpha() const { return GetColor().a; }
  void SetAlpha(float alpha) { SetColor(GetColor().WithAlpha(alpha)); }
  // The transient multiplier a Button puts on its target graphic while pressed or disabled. It does not
  // change GetColor(); renderers draw with GetColor() * GetTint().
  const Color& GetTint() const { return _tint; }
  void SetTint(const Color& tint) { _tint = tint; }

  // Text labels return their text (tags included) so that the automation driver can read it.
  virtual std::optional<std::string> GetText() const { return std::nullopt; }
  // A short type name for tree dumps ("Image", "Text", "Button").
  virtual const char* TypeName() const { return "Component"; }

 private:
  friend class Node;
  friend class Scene;

  Node* _node = nullptr;
  bool _enabled = true;
  bool _enabledNotified = false;  // OnEnable ran without a matching OnDisable
  bool _started = false;
  bool _destroyed = false;
  Color _tint = Color::White();
};

}  // namespace engine
