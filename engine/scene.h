// The scene: owner of every node (its roots own the rest), of the frame clock, and of the routine,
// tween and input services that live as long as it does. One Scene per running game.
//
// Coordinates: design units, y up, origin at the centre of the screen. ScreenSize() is the screen
// in design units (1136 x 640 unless the app sets a wider or taller frame); a root's parent rect is
// that screen, so a root with anchors (0,0)-(1,1) and size_delta 0 spans it.
//
// Drawing (the renderer in engine/render relies on this): Draw(ctx) visits the views in ascending
// sorting layer, each depth first in sibling order; for every node active in the hierarchy it calls
// Draw(ctx) on its enabled components in order, recurses into the children, then calls
// DrawAfterChildren(ctx) on the same components. Components read their placement from
// GetNode().WorldMatrix() and GetNode().LocalRect(). The engine then hands the context to the
// Renderer (engine/render/renderer.h), roughly BeginFrame, the draw list, EndFrame, Screenshot(path).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace engine {

class DrawContext;
class EventSystem;
class RoutineHandle;
class RoutineRunner;
class TweenRunner;

// The frame clock. Scaled values follow the time scale; the fixed step is 0.005 s of scaled time.
struct FrameTime {
  double time = 0;  // scaled seconds since the scene started
  double unscaled_time = 0;
  float delta = 0;  // scaled duration of the current frame
  float unscaled_delta = 0;
  float time_scale = 1;
  uint64_t frame = 0;     // frames begun so far
  double fixed_time = 0;  // scaled time consumed by fixed steps
  static constexpr float FIXED_STEP = 0.005f;
};

class Scene {
 public:
  static constexpr Vec2 DESIGN_SIZE{1136, 640};

  explicit Scene(Vec2 screenSize = DESIGN_SIZE);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Vec2 ScreenSize() const { return _screenSize; }
  void SetScreenSize(Vec2 size);

  // A new node, a child of `parent` (keeping its local placement) or a new root.
  Node& CreateNode(std::string name = "Node", Node* parent = nullptr);
  size_t RootCount() const { return _roots.size(); }
  // The first node along a path of names from a root ("MainView/Shop Button"), or null.
  Node* Find(std::string_view path) const;
  Node& GetRoot(size_t index) const { return *_roots.at(index); }

  // Destroy: deferred to the destroy step of the frame (or once `delay` seconds have passed); the
  // immediate form empties every Ref at once and releases the memory at the next safe point, so a
  // node may destroy itself from its own callback or routine.
  void Destroy(Node& node, float delay = 0);
  void DestroyImmediate(Node& node);
  void Destroy(Component& component, float delay = 0);
  void DestroyImmediate(Component& component);

  // Runs `action` once `seconds` of scaled time have passed; dropped if `host` is given and destroyed.
  RoutineHandle Delay(float seconds, std::function<void()> action, Node* host = nullptr);

  const FrameTime& Time() const { return _time; }
  void SetTimeScale(float scale) { _time.time_scale = scale; }
  std::mt19937& Random() { return _random; }

  RoutineRunner& Routines() { return *_routines; }
  TweenRunner& Tweens() { return *_tweens; }
  EventSystem& Events() { return *_events; }

  // The network step of the frame: `pump` takes in the answers that arrived (the HTTP transport's
  // Pump), after input and before the fixed steps, so every hook and routine of the frame sees them.
  // One pump per scene; an empty function removes it.
  void SetNetworkPump(std::function<void()> pump) { _networkPump = std::move(pump); }

  // Steps of one frame, in the order Engine::RunFrame calls them.
  void BeginFrame(float unscaledDelta);
  void RunNetworkPump();
  void RunFixedSteps();
  void RunUpdates();
  void RunRoutines();
  void RunTweens();
  void RunDestroyQueue();
  void Draw(DrawContext& context);
  void BroadcastPause(bool paused);

  // Visits every drawn node in draw order (what Draw walks), for hit testing and tree dumps.
  void VisitDrawOrder(const std::function<void(Node&)>& visit) const;
  // The roots that are drawn: those with an enabled View, by sorting layer, older root first on ties.
  std::vector<Node*> DrawnViews() const;

  // Frees the memory of destroyed objects. Called at safe points of the frame (no callback running).
  void ReleaseDestroyed();

 private:
  friend class Component;
  friend class Node;
  struct PendingDestroy {
    Ref<Node> node;
    Ref<Component> component;
    double due = 0;
  };

  void DestroyNow(Node& node);
  void DestroyNow(Component& component);
  void NotifyDestroyed(Node& node);
  std::vector<std::unique_ptr<Node>>& SiblingsOf(Node& node);
  // The live components of active nodes in tree order, collected again only after the tree, an
  // active flag or an enabled flag changed. Hooks run over it may change anything: entries are
  // re-checked before each call, and destroyed objects keep their memory until ReleaseDestroyed,
  // which waits while a list is being walked.
  const std::vector<Component*>& LiveComponents();
  void CollectLive(std::vector<Component*>& out) const;
  template <class Fn>
  void WithLive(Fn&& fn);
  template <class Fn>
  void ForEachLive(Fn&& fn);
  template <class Fn>
  static void Each(const std::vector<Component*>& list, Fn&& fn);
  void StructureChanged() { ++_structureVersion; }
  void SortViews(std::vector<std::pair<int, Node*>>& order, std::vector<Node*>& out) const;

  Vec2 _screenSize;
  FrameTime _time;
  std::mt19937 _random{0x5eed};
  std::vector<std::unique_ptr<Node>> _roots;
  std::vector<PendingDestroy> _pending;
  std::vector<std::unique_ptr<Node>> _deadNodes;
  std::vector<std::unique_ptr<Component>> _deadComponents;
  std::unique_ptr<RoutineRunner> _routines;
  std::unique_ptr<TweenRunner> _tweens;
  std::unique_ptr<EventSystem> _events;
  std::function<void()> _networkPump;
  bool _tearingDown = false;
  uint64_t _structureVersion = 1;
  uint64_t _liveVersion = 0;  // _structureVersion when _live was collected
  std::vector<Component*> _live;
  int _walking = 0;  // hooks running over _live: it must not be collected again meanwhile
  std::vector<std::pair<int, Node*>> _viewOrder;
  std::vector<Node*> _views;
};

}  // namespace engine
