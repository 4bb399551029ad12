/*
 * Carries out hierarchy changes, active flags and cached rect placement for the nodes of a scene
 * tree. Setters and moves mark a subtree stale, and the next read of a size or world matrix
 * recomputes the node after its ancestors. Moves and flag changes record the old effective state,
 * update the tree and its cached flags, and notify components last, so callbacks run against the
 * new state. Sibling lists, destruction and routines go through the shared Scene.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>

#include "engine/routine.h"
#include "engine/scene.h"

namespace engine {

Node::~Node() = default;

std::string Node::GetPath() const {
  return _parent ? _parent->GetPath() + "/" + _name : _name;
}

void Node::UpdateActiveInHierarchy() {
  // Reads the parent's cached flag, so the parent must be up to date first; the recursion
  // therefore runs from the top down.
  bool active = _activeSelf && (!_parent || _parent->_activeInHierarchy);
  _activeInHierarchy = active;
  for (auto& child : _children) child->UpdateActiveInHierarchy();
}

void Node::SetActive(bool active) {
  if (_activeSelf == active) return;
  // Taken before the flag changes, because NotifyActiveChanged compares it with the new effective
  // state.
  bool was = IsActiveInHierarchy();
  _activeSelf = active;
  _scene->StructureChanged();
  UpdateActiveInHierarchy();
  NotifyActiveChanged(was);
}

// Delivers OnEnable/OnDisable to every component of the subtree whose effective state changed.
void Node::NotifyActiveChanged(bool wasActive) {
  if (wasActive == IsActiveInHierarchy()) return;
  // Callbacks may change the tree or destroy components, so the subtree is gathered first and held
  // through Refs, which read empty for components gone by their turn.
  std::vector<Ref<Component>> affected;
  std::vector<const Node*> stack{this};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    for (auto& c : n->_components) affected.emplace_back(c.get());
    // Pushed in reverse so that the first sibling is popped first: parents come before children,
    // in sibling order.
    for (auto it = n->_children.rbegin(); it != n->_children.rend(); ++it) stack.push_back(it->get());
  }
  // Setting the same enabled value again makes the component re-evaluate its state against the
  // node's new active flag.
  for (auto& ref : affected)
    if (Component* c = ref.Get()) c->SetEnabled(c->IsEnabled());
}

Node& Node::GetRoot() {
  Node* n = this;
  while (n->_parent) n = n->_parent;
  return *n;
}

bool Node::IsDescendantOf(const Node& ancestor) const {
  for (const Node* n = _parent; n; n = n->_parent)
    if (n == &ancestor) return true;
  return false;
}

namespace {
// Accumulated rotation and scale of a chain, enough to keep a node's look when it moves to a new parent
// (exact for uniform scales, which is what the game uses).
void WorldRotationScale(const Node* n, float& rotation, Vec2& scale) {
  rotation = 0;
  scale = {1, 1};
  for (; n; n = n->GetParent()) {
    rotation += n->GetRotation();
    scale = scale.Scaled(n->GetScale());
  }
}
}  // namespace

void Node::SetParent(Node* parent, Placement placement) {
  // Refuses cycles and treats the current parent as a no-op, so a repeated call does not move the
  // node to the end of its siblings.
  if (parent == _parent || parent == this || (parent && parent->IsDescendantOf(*this))) return;
  if (parent && &parent->GetScene() != _scene) return;
  bool wasActive = IsActiveInHierarchy();
  // World values must be read while the old parent is still linked.
  Vec2 worldPos = GetWorldPosition();
  float worldRot;
  Vec2 worldScale;
  WorldRotationScale(this, worldRot, worldScale);

  auto& from = _scene->SiblingsOf(*this);
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  // Ownership is moved out before the erase, which would otherwise destroy this node.
  std::unique_ptr<Node> self = std::move(*it);
  from.erase(it);
  _parent = parent;
  (parent ? parent->_children : _scene->_roots).push_back(std::move(self));
  _scene->StructureChanged();
  Invalidate();
  UpdateActiveInHierarchy();

  if (placement == Placement::KeepWorld) {
    float parentRot;
    Vec2 parentScale;
    WorldRotationScale(parent, parentRot, parentScale);
    // Rotations add along the chain and scales multiply, so the new parent's share is subtracted
    // or divided out: 30 degrees moved under -15 becomes 45, and scale 2 under 0.5 becomes 4. A
    // null parent contributes 0 and 1. Anchors and size delta stay as they are, so a stretched
    // node still resizes with its new parent.
    SetRotation(worldRot - parentRot);
    SetScale(Vec2{parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                  parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y});
    SetWorldPosition(worldPos);
  }
  NotifyActiveChanged(wasActive);
}

int Node::GetSiblingIndex() const {
  auto& list = _scene->SiblingsOf(const_cast<Node&>(*this));
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void Node::SetSiblingIndex(int index) {
  auto& list = _scene->SiblingsOf(*this);
  int from = GetSiblingIndex();
  // The target is the index after the move. Once the node is erased the list is one shorter, so
  // the highest value inserts at the end.
  int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from < 0 || from == to) return;
  _scene->StructureChanged();
  auto self = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(self));
}

void Node::SetAsLastSibling() {
  SetSiblingIndex(static_cast<int>(_scene->SiblingsOf(*this).size()) - 1);
}

Node* Node::Find(std::string_view path) const {
  size_t slash = path.find('/');
  // Without a slash the head is the whole path. If a matching child lacks the rest of the path,
  // later siblings of the same name are tried. Inactive nodes are found too.
  std::string_view head = path.substr(0, slash);
  for (auto& child : _children) {
    if (!child->IsAlive() || child->_name != head) continue;
    if (slash == std::string_view::npos) return child.get();
    if (Node* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Vec2 Node::ParentSize() const {
  return _parent ? _parent->GetSize() : _scene->ScreenSize();
}

Vec2 Node::ParentPivotOffset() const {
  return _parent ? _parent->_pivot.Scaled(ParentSize()) : _scene->ScreenSize() * 0.5f;
}

Vec2 Node::AnchorReference() const {
  // Example: a left-middle anchor (0, 0.5) in a centre-pivoted 400 x 200 parent gives (0, 100) -
  // (200, 100) = (-200, 0).
  Vec2 anchor{_anchorMin.x + (_anchorMax.x - _anchorMin.x) * _pivot.x,
              _anchorMin.y + (_anchorMax.y - _anchorMin.y) * _pivot.y};
  return anchor.Scaled(ParentSize()) - ParentPivotOffset();
}

void Node::Invalidate() {
  if (_placementDirty) return;
  _placementDirty = true;
  for (auto& child : _children) child->Invalidate();
}

void Node::UpdatePlacement() const {
  if (!_placementDirty) return;
  // The parent first (it may be marked too): the size and pivot offset below read it.
  if (_parent) _parent->UpdatePlacement();
  _size = (_anchorMax - _anchorMin).Scaled(ParentSize()) + _sizeDelta;
  // Composed so that a local point is scaled first, then rotated, then moved. Rotation and scale
  // are skipped at their defaults.
  Affine m = Affine::Translate(GetLocalPosition());
  if (_rotation != 0) m = m * Affine::Rotate(_rotation);
  if (_scale != Vec2{1, 1}) m = m * Affine::Scale(_scale);
  _world = _parent ? _parent->_world * m : m;
  _placementDirty = false;
}

Vec2 Node::GetSize() const {
  UpdatePlacement();
  return _size;
}

void Node::SetSize(Vec2 size) {
  // Removes the part that comes from stretching: full-width anchors in a 400 wide parent and a
  // wanted width of 380 give a delta of -20.
  SetSizeDelta(size - (_anchorMax - _anchorMin).Scaled(ParentSize()));
}

Vec2 Node::GetLocalPosition() const {
  return AnchorReference() + _anchoredPosition;
}

void Node::SetLocalPosition(Vec2 position) {
  SetAnchoredPosition(position - AnchorReference());
}

Vec2 Node::GetWorldPosition() const {
  return WorldMatrix().Apply({0, 0});
}

void Node::SetWorldPosition(Vec2 position) {
  SetLocalPosition(_parent ? _parent->WorldToLocal(position) : position);
}

Rect Node::LocalRect() const {
  Vec2 size = GetSize();
  return {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

Affine Node::LocalMatrix() const {
  Affine m = Affine::Translate(GetLocalPosition());
  if (_rotation != 0) m = m * Affine::Rotate(_rotation);
  if (_scale != Vec2{1, 1}) m = m * Affine::Scale(_scale);
  return m;
}

Affine Node::WorldMatrix() const {
  UpdatePlacement();
  return _world;
}

void Node::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // The owner is set and the component listed before Awake, so Awake can already use its node and
  // be found on it.
  c->_node = this;
  _components.push_back(std::move(component));
  _scene->StructureChanged();
  Ref<Component> ref(c);
  c->Awake();
  // Awake may destroy the component, hence the Ref. Applying the enabled value again delivers the
  // first OnEnable if the node is active.
  if (ref) c->SetEnabled(c->IsEnabled());
}

void Node::Destroy(float delay) {
  _scene->Destroy(*this, delay);
}

void Node::DestroyImmediate() {
  _scene->DestroyImmediate(*this);
}

RoutineHandle Node::StartRoutine(Routine routine) {
  return _scene->Routines().Start(std::move(routine), this);
}

void Node::StopAllRoutines() {
  _scene->Routines().StopAll(*this);
}

}  // namespace engine
