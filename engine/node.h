// A named object of the scene tree with a rect transform, an active flag, ordered children and
// components. The Scene owns every node (a root) and each node owns its children and components; keep
// a Ref<Node> across frames, never a raw pointer or reference.
//
// Rect transform (the common mobile-UI semantics): the anchors are fractions of the parent's rect;
// the node's rect size is (anchor_max - anchor_min) * parent size + size_delta; the anchored position
// is the pivot's offset from the anchor reference point (anchors interpolated by the pivot). Local
// coordinates have their origin at the node's pivot, y up; LocalPosition is the pivot relative to the
// parent's pivot. A root's parent rect is the screen (Scene::ScreenSize()) centred on the origin.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace engine {

class Routine;
class RoutineHandle;
class Scene;

// What SetParent keeps unchanged: the local placement values, or the place on screen.
enum class Placement { KeepLocal, KeepWorld };

class Node : public Trackable {
 public:
  ~Node() override;

  const std::string& GetName() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  Scene& GetScene() const { return *_scene; }
  // Path of names from the root, "MainView/Shop Button".
  std::string GetPath() const;

  // Active flags. A node is active in the hierarchy when it and all its ancestors are active.
  bool IsActiveSelf() const { return _activeSelf; }
  bool IsActiveInHierarchy() const { return _activeInHierarchy; }
  void SetActive(bool active);

  // Hierarchy. Later siblings draw on top. A node without parent is a root of the scene.
  Node* GetParent() const { return _parent; }
  Node& GetRoot();
  size_t ChildCount() const { return _children.size(); }
  Node& GetChild(size_t index) const { return *_children.at(index); }
  bool IsDescendantOf(const Node& ancestor) const;
  void SetParent(Node* parent, Placement placement);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped to the valid range
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Descendant by a relative path of names ("Panel/OK Button"); the first match in sibling order.
  Node* Find(std::string_view path) const;

  // Rect transform values.
  Vec2 GetAnchorMin() const { return _anchorMin; }
  Vec2 GetAnchorMax() const { return _anchorMax; }
  void SetAnchorMin(Vec2 v) { Set(_anchorMin, v); }
  void SetAnchorMax(Vec2 v) { Set(_anchorMax, v); }
  void SetAnchors(Vec2 min, Vec2 max) { Set(_anchorMin, min), Set(_anchorMax, max); }
  Vec2 GetPivot() const { return _pivot; }
  void SetPivot(Vec2 v) { Set(_pivot, v); }
  Vec2 GetAnchoredPosition() const { return _anchoredPosition; }
  void SetAnchoredPosition(Vec2 v) { Set(_anchoredPosition, v); }
  Vec2 GetSizeDelta() const { return _sizeDelta; }
  void SetSizeDelta(Vec2 v) { Set(_sizeDelta, v); }
  Vec2 GetScale() const { return _scale; }
  void SetScale(Vec2 v) { Set(_scale, v); }
  void SetScale(float uniform) { Set(_scale, Vec2{uniform, uniform}); }
  float GetRotation() const { return _rotation; }  // degrees, counter-clockwise
  void SetRotation(float degrees) { Set(_rotation, degrees); }

  // Derived placement, cached: a change of a node's values (or its parent's, or the screen's)
  // marks it and its descendants for recomputation, so reading costs the same at any depth.
  Vec2 GetSize() const;           // the rect's size
  void SetSize(Vec2 size);        // keeps the anchors, adjusts size_delta
  Vec2 GetLocalPosition() const;  // pivot relative to the parent's pivot
  void SetLocalPosition(Vec2 position);
  Vec2 GetWorldPosition() const;  // pivot in design-frame coordinates
  void SetWorldPosition(Vec2 position);
  Rect LocalRect() const;      // the rect in local coordinates (origin at the pivot)
  Affine LocalMatrix() const;  // local coordinates to the parent's local coordinates
  Affine WorldMatrix() const;  // local coordinates to design-frame coordinates
  Vec2 WorldToLocal(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }
  bool ContainsWorldPoint(Vec2 world) const { return LocalRect().Contains(WorldToLocal(world)); }

  // Components, owned by the node, in the order added.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {  // self first, then ancestors
    for (const Node* n = this; n; n = n->_parent)
      if (T* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {  // self first, then descendants depth first
    if (T* t = GetComponent<T>()) return t;
    for (auto& child : _children)
      if (T* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  size_t ComponentCount() const { return _components.size(); }
  Component& GetComponentAt(size_t index) const { return *_components.at(index); }

  // Deferred destroy at the end of this frame, or once `delay` seconds have passed.
  void Destroy(float delay = 0);
  // Destroyed at once: every Ref to it and to its descendants reads empty on return.
  void DestroyImmediate();
  bool IsDestroying() const { return _destroyQueued; }

  // Routines hosted by this node stop when it is destroyed (see engine/routine.h).
  RoutineHandle StartRoutine(Routine routine);
  void StopAllRoutines();

 private:
  friend class Scene;
  Node(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)) {}
  void Attach(std::unique_ptr<Component> component);
  void Detach(std::vector<std::unique_ptr<Node>>& graveyard);
  Vec2 ParentSize() const;
  Vec2 ParentPivotOffset() const;  // parent's pivot inside its rect, from the rect's lower-left corner
  Vec2 AnchorReference() const;    // anchor reference point relative to the parent's pivot
  void NotifyActiveChanged(bool wasActive);
  template <class V>
  void Set(V& field, const V& value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }
  // Marks this node and its descendants: their size and world matrix are computed again on use.
  // A marked node's descendants are all marked, so marking stops at one that already is.
  void Invalidate();
  void UpdatePlacement() const;
  // Recomputes the cached active-in-hierarchy flag of this subtree (after SetActive or a move).
  void UpdateActiveInHierarchy();

  Scene* _scene;
  std::string _name;
  Node* _parent = nullptr;
  std::vector<std::unique_ptr<Node>> _children;
  std::vector<std::unique_ptr<Component>> _components;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;  // _activeSelf of this node and of all its ancestors
  bool _destroyQueued = false;
  Vec2 _anchorMin{0.5f, 0.5f};
  Vec2 _anchorMax{0.5f, 0.5f};
  Vec2 _pivot{0.5f, 0.5f};
  Vec2 _anchoredPosition{0, 0};
  Vec2 _sizeDelta{100, 100};
  Vec2 _scale{1, 1};
  float _rotation = 0;
  mutable bool _placementDirty = true;
  mutable Vec2 _size;
  mutable Affine _world;
};

}  // namespace engine
