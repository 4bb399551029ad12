/*
 * Owns the node tree, keeps the frame clock and carries out the steps of a frame. BeginFrame moves
 * time forward, the later steps read it, and RunDestroyQueue destroys what has fallen due.
 * Destruction has two phases: DestroyNow runs the hooks, empties the Refs and parks the object in
 * a dead list, and ReleaseDestroyed frees it once no walk holds raw pointers. Fixed, per-frame and
 * pause hooks go through one cached component list, rebuilt after _structureVersion has moved.
 * Drawing walks the tree itself, starting from the sorted views.
 */
#include "engine/scene.h"

#include <algorithm>

#include "engine/event_system.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/view.h"

namespace engine {

Scene::Scene(Vec2 screenSize)
    : _screenSize(screenSize),
      _routines(std::make_unique<RoutineRunner>(*this)),
      _tweens(std::make_unique<TweenRunner>(*this)),
      _events(std::make_unique<EventSystem>(*this)) {}

Scene::~Scene() {
  _tearingDown = true;
  // The tree goes first, while OnDestroy hooks can still reach the services; routine frames and
  // tween callbacks only hold Refs, which read empty by then.
  while (!_roots.empty()) DestroyNow(*_roots.back());
  // DestroyNow only parks objects, so their memory goes here, while the three services still
  // exist.
  _deadNodes.clear();
  _deadComponents.clear();
  _events.reset();
  _tweens.reset();
  _routines.reset();
}

void Scene::SetScreenSize(Vec2 size) {
  if (size == _screenSize) return;
  _screenSize = size;
  for (auto& root : _roots) root->Invalidate();
}

Node& Scene::CreateNode(std::string name, Node* parent) {
  StructureChanged();
  std::unique_ptr<Node> node(new Node(*this, std::move(name)));
  Node& ref = *node;
  _roots.push_back(std::move(node));
  if (parent) ref.SetParent(parent, Placement::KeepLocal);
  return ref;
}

// Splits at the first slash: "MainView/Shop Button" looks for a root "MainView" and hands "Shop
// Button" to Node::Find. Roots may share a name: if the rest of the path fails under one, the next
// is tried.
Node* Scene::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (auto& root : _roots) {
    if (!root->IsAlive() || root->GetName() != head) continue;
    if (slash == std::string_view::npos) return root.get();
    if (Node* found = root->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

std::vector<std::unique_ptr<Node>>& Scene::SiblingsOf(Node& node) {
  return node._parent ? node._parent->_children : _roots;
}

void Scene::Destroy(Node& node, float delay) {
  if (!node.IsAlive()) return;
  if (delay <= 0) node._destroyQueued = true;
  // Due times are in scaled seconds, so a paused clock holds delayed entries back. A negative
  // delay counts as 0. Queuing the same node twice does no harm, as the second entry finds its Ref
  // empty.
  _pending.push_back({Ref<Node>(node), {}, _time.time + std::max(delay, 0.0f)});
}

void Scene::Destroy(Component& component, float delay) {
  if (!component.IsAlive()) return;
  _pending.push_back({{}, Ref<Component>(component), _time.time + std::max(delay, 0.0f)});
}

void Scene::DestroyImmediate(Node& node) {
  DestroyNow(node);
}

void Scene::DestroyImmediate(Component& component) {
  DestroyNow(component);
}

void Scene::NotifyDestroyed(Node& node) {
  std::vector<Ref<Component>> components;
  // Hooks may change the component list, so the loop runs over a snapshot of Refs instead.
  for (auto& c : node._components) components.emplace_back(c.get());
  for (auto& ref : components) {
    Component* c = ref.Get();
    if (!c || c->_destroyed) continue;
    // Set before the hooks run, so a hook that destroys its own component or node does not cause a
    // second OnDestroy.
    c->_destroyed = true;
    if (c->_enabledNotified) {
      c->_enabledNotified = false;
      c->OnDisable();
    }
    c->OnDestroy();
  }
  for (size_t i = 0; i < node._children.size(); ++i) NotifyDestroyed(*node._children[i]);
}

void Scene::DestroyNow(Node& node) {
  if (!node.IsAlive()) return;
  StructureChanged();
  // Components hear OnDisable/OnDestroy while the subtree is still whole; then every Ref goes empty.
  NotifyDestroyed(node);
  if (!node.IsAlive()) return;  // a callback destroyed it already
  std::vector<Node*> stack{&node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (auto& c : n->_components) c->MarkDead();
    n->MarkDead();
    for (auto& child : n->_children) stack.push_back(child.get());
  }
  // Must be looked up while _parent is still set, since it decides between the parent's children
  // and the roots.
  auto& list = SiblingsOf(node);
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &node; });
  if (it == list.end()) return;
  std::unique_ptr<Node> owned = std::move(*it);
  list.erase(it);
  owned->_parent = nullptr;
  // Parked, not freed: the call may come from a hook of this very node, which still has to return.
  _deadNodes.push_back(std::move(owned));
}

void Scene::DestroyNow(Component& component) {
  if (!component.IsAlive() || component._destroyed) return;
  StructureChanged();
  Ref<Component> ref(component);
  component._destroyed = true;
  if (component._enabledNotified) {
    component._enabledNotified = false;
    component.OnDisable();
  }
  component.OnDestroy();
  // OnDisable or OnDestroy may have destroyed the whole node; the component then already went with
  // it and must not be moved again.
  if (!ref) return;
  component.MarkDead();
  auto& list = component._node->_components;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &component; });
  if (it == list.end()) return;
  _deadComponents.push_back(std::move(*it));
  list.erase(it);
}

RoutineHandle Scene::Delay(float seconds, std::function<void()> action, Node* host) {
  struct Local {
    static Routine Run(float s, std::function<void()> fn) {
      co_await WaitSeconds{s};
      fn();
    }
  };
  // Both arguments are parameters of the coroutine, so its frame keeps them after Delay returns.
  // The action fires in a routine step: with frames of 0.2 s and 0.1 s, a delay of 0.25 s fires at
  // 0.3 s.
  return _routines->Start(Local::Run(seconds, std::move(action)), host);
}

void Scene::RunNetworkPump() {
  if (_networkPump) _networkPump();
}

void Scene::BeginFrame(float unscaledDelta) {
  ++_time.frame;
  _time.unscaled_delta = unscaledDelta;
  _time.delta = unscaledDelta * _time.time_scale;
  _time.unscaled_time += unscaledDelta;
  _time.time += _time.delta;
}

void Scene::CollectLive(std::vector<Component*>& out) const {
  out.clear();
  // Depth first in sibling order, without a stack of our own.
  for (auto& root : _roots) {
    const Node* n = root.get();
    while (n) {
      // A node that is inactive or dead hides its whole subtree, because the walk does not descend
      // into it.
      bool enter = n->_activeSelf && n->IsAlive();
      if (enter)
        for (auto& c : n->_components)
          if (c->_enabled && !c->_destroyed) out.push_back(c.get());
      if (enter && !n->_children.empty()) {
        n = n->_children.front().get();
        continue;
      }
      // Next sibling, or the next sibling of the nearest ancestor that has one (within this root).
      while (n && n != root.get()) {
        const auto& siblings = n->_parent->_children;
        size_t i = 0;
        while (siblings[i].get() != n) ++i;
        if (i + 1 < siblings.size()) {
          n = siblings[i + 1].get();
          break;
        }
        n = n->_parent;
      }
      // Back at the root means nothing is left below it. A root that was skipped or has no
      // children arrives here directly.
      if (n == root.get()) n = nullptr;
    }
  }
}

const std::vector<Component*>& Scene::LiveComponents() {
  // The versions start at 1 and 0, so the first call collects. A change made by a hook during a
  // walk shows up in the next walk.
  if (_liveVersion != _structureVersion) {
    CollectLive(_live);
    _liveVersion = _structureVersion;
  }
  return _live;
}

template <class Fn>
void Scene::WithLive(Fn&& fn) {
  // A walk inside a walk (a hook pausing the game) gets its own list.
  std::vector<Component*> nested;
  if (_walking > 0) CollectLive(nested);
  const auto& list = _walking > 0 ? nested : LiveComponents();
  // While this is above zero ReleaseDestroyed returns at once, which keeps the list's pointers
  // readable.
  ++_walking;
  fn(list);
  --_walking;
}

template <class Fn>
void Scene::ForEachLive(Fn&& fn) {
  WithLive([&](const std::vector<Component*>& list) { Each(list, fn); });
}

template <class Fn>
void Scene::Each(const std::vector<Component*>& list, Fn&& fn) {
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (c->IsAlive() && c->IsActiveAndEnabled()) fn(*c);
  }
}

void Scene::RunFixedSteps() {
  constexpr double kStep = FrameTime::FIXED_STEP;
  // The 1e-7 absorbs rounding, so a step that is due to the clock within a hair still runs. A
  // first frame of 0.012 s runs two steps and leaves about 0.002 s for later.
  if (_time.fixed_time + kStep > _time.time + 1e-7) return;
  // One list for all the steps of this frame: a component added meanwhile starts stepping next frame.
  WithLive([this](const std::vector<Component*>& list) {
    while (_time.fixed_time + kStep <= _time.time + 1e-7) {
      // Advanced before the hooks, which therefore read the time at the end of their own step.
      _time.fixed_time += kStep;
      Each(list, [](Component& c) { c.FixedUpdate(FrameTime::FIXED_STEP); });
    }
  });
}

void Scene::RunUpdates() {
  float dt = _time.delta;
  ForEachLive([dt](Component& c) {
    if (!c._started) {
      // Start runs once, right before the first Update; if it disables the component, a later
      // enable goes straight to Update. FixedUpdate does not wait for it.
      c._started = true;
      Ref<Component> ref(c);
      c.Start();
      if (!ref || !c.IsActiveAndEnabled()) return;
    }
    c.Update(dt);
  });
}

void Scene::RunRoutines() {
  _routines->Step();
}

void Scene::RunTweens() {
  _tweens->Step(_time.delta);
}

void Scene::RunDestroyQueue() {
  // Index loop: a destroy callback may queue more destroys, which run in this same step when due.
  std::vector<PendingDestroy> later;
  for (size_t i = 0; i < _pending.size(); ++i) {
    // A copy, because a destroy callback may push to _pending and move its storage.
    PendingDestroy p = _pending[i];
    if (p.due > _time.time + 1e-7) {
      later.push_back(p);
      continue;
    }
    if (Node* n = p.node.Get()) DestroyNow(*n);
    if (Component* c = p.component.Get()) DestroyNow(*c);
  }
  _pending = std::move(later);
  ReleaseDestroyed();
}

void Scene::ReleaseDestroyed() {
  if (_walking > 0) return;  // a hook asked: the walk still holds pointers to what would go
  _routines->Compact();
  _tweens->Compact();
  // Moving out first: a destructor must never see a half-cleared list.
  auto nodes = std::move(_deadNodes);
  // Whatever a destructor parks lands in the emptied members and waits for the next release.
  auto components = std::move(_deadComponents);
  nodes.clear();
  components.clear();
}

std::vector<Node*> Scene::DrawnViews() const {
  std::vector<std::pair<int, Node*>> order;
  std::vector<Node*> out;
  SortViews(order, out);
  return out;
}

// Only roots are considered. The strict comparison keeps ties in root order: layers 5, 1, 5 come
// out as 1, first 5, second 5.
void Scene::SortViews(std::vector<std::pair<int, Node*>>& order, std::vector<Node*>& out) const {
  order.clear();
  out.clear();
  for (auto& root : _roots) {
    if (!root->IsAlive() || !root->_activeSelf) continue;
    if (auto* view = root->GetComponent<View>(); view && view->IsEnabled())
      order.emplace_back(view->GetSortingLayer(), root.get());
  }
  // Insertion sort: stable, allocation free, and views are few.
  for (size_t i = 1; i < order.size(); ++i)
    for (size_t j = i; j > 0 && order[j - 1].first > order[j].first; --j) std::swap(order[j - 1], order[j]);
  for (auto& v : order) out.push_back(v.second);
}

namespace {
void VisitNode(Node& node, const std::function<void(Node&)>& visit) {
  if (!node.IsActiveSelf() || !node.IsAlive()) return;
  visit(node);
  for (size_t i = 0; i < node.ChildCount(); ++i) VisitNode(node.GetChild(i), visit);
}

void DrawNode(Node& node, DrawContext& context) {
  if (!node.IsActiveSelf() || !node.IsAlive()) return;
  // Read once for both passes, so Draw must leave the node's component list unchanged. A parent's
  // second pass runs after its whole subtree, which lets it close what its first pass opened.
  size_t count = node.ComponentCount();
  for (size_t i = 0; i < count; ++i) {
    Component& c = node.GetComponentAt(i);
    if (c.IsEnabled()) c.Draw(context);
  }
  for (size_t i = 0; i < node.ChildCount(); ++i) DrawNode(node.GetChild(i), context);
  for (size_t i = 0; i < count; ++i) {
    Component& c = node.GetComponentAt(i);
    if (c.IsEnabled()) c.DrawAfterChildren(context);
  }
}
}  // namespace

void Scene::VisitDrawOrder(const std::function<void(Node&)>& visit) const {
  for (Node* view : DrawnViews()) VisitNode(*view, visit);
}

void Scene::Draw(DrawContext& context) {
  // Sorts into member vectors, so their capacity is reused from frame to frame.
  SortViews(_viewOrder, _views);
  for (size_t i = 0; i < _views.size(); ++i) DrawNode(*_views[i], context);
}

void Scene::BroadcastPause(bool paused) {
  ForEachLive([paused](Component& c) { c.OnApplicationPause(paused); });
}

}  // namespace engine
