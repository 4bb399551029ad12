/*
 * Moves a strip of pages inside the pager's element. A turn or a release picks a target page,
 * Glide sets _lerp, and Update eases the strip there until it snaps; drag events clear _lerp so
 * that the glide does not pull against the finger. Setup has to find the strip first, since
 * without _content the methods that move or size it return early. _start is both the grab point of
 * a drag and the position CurrentPage works from.
 */
#include "game/ui/pager_base.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"
#include "engine/widgets/scroll_area.h"

namespace game {

int32_t PagerBase::CurrentPage() const {
  return pager::CurrentPage(Axis(), _pages, _start, Spacing());
}

void PagerBase::Setup(float width, bool horizontal) {
  _threshold = std::min(0.25f * width, 100.0f);
  isHorizontal = horizontal;
  engine::Node& node = GetNode();
  _content =
      node.ChildCount() > 0 ? engine::Ref<engine::Node>(node.GetChild(0)) : engine::Ref<engine::Node>();
  // Page positions are measured from the strip's centre.
  if (_content) _content->SetPivot({0.5f, 0.5f});
  JoinScrollArea();
}

void PagerBase::JoinScrollArea() {
  // Setup and Start both come here, and the flag keeps the listener from being added twice.
  if (_joined) return;
  if (auto* scroll = GetNode().GetComponent<engine::ScrollArea>()) {
    scroll->AddDragListener(*this);
    _joined = true;
  }
}

void PagerBase::Start() {
  JoinScrollArea();
  // The pager decides where the strip stops; a flung strip would fight it.
  if (auto* scroll = GetNode().GetComponent<engine::ScrollArea>()) scroll->SetInertia(false);
}

float PagerBase::ContentPosition() const {
  if (!_content) return 0;
  engine::Vec2 p = _content->GetLocalPosition();
  return isHorizontal ? p.x : p.y;
}

void PagerBase::SetContentPosition(float position) {
  if (!_content) return;
  engine::Vec2 p = _content->GetLocalPosition();
  (isHorizontal ? p.x : p.y) = position;
  _content->SetLocalPosition(p);
}

void PagerBase::FitContent() {
  if (!_content) return;
  engine::Vec2 extent = GetNode().GetSize();
  engine::Vec2 size = _content->GetSize();
  // Leaves half the pager's extent beyond the centres of the first and last page, so that those
  // two can be centred as well.
  float along = (isHorizontal ? extent.x : extent.y) - Spacing() + Spacing() * static_cast<float>(_pages);
  (isHorizontal ? size.x : size.y) = along;
  _content->SetSize(size);
}

void PagerBase::PlaceItems(const std::vector<engine::Ref<engine::Node>>& items) {
  if (!_content) return;
  for (int32_t i = 0; i < static_cast<int32_t>(items.size()); ++i) {
    engine::Node* item = items[i].Get();
    if (!item) continue;
    item->SetParent(_content.Get(), engine::Placement::KeepLocal);
    float at = pager::PagePosition(Axis(), _pages, i, Spacing());
    item->SetLocalPosition(isHorizontal ? engine::Vec2{at, 0} : engine::Vec2{0, at});
  }
}

void PagerBase::Update(float dt) {
  if (!_lerp || !_content) return;
  float position = ContentPosition();
  _start = position;
  float target = Centring(_target);
  // Closes a fixed share of the gap, a sixth of it at 60 frames a second; the cap at 1 keeps a
  // long frame from overshooting.
  position += (target - position) * std::min(10 * dt, 1.0f);
  if (std::abs(target - position) < 0.005f) {
    position = target;
    _lerp = false;
  }
  SetContentPosition(position);
  // Reached on gliding frames only, so a drag that holds the strip without a glide leaves the
  // counter at 0.
  if (_drag) ++_timer;
}

void PagerBase::OnBeginDrag(const engine::PointerEvent&) {
  _lerp = false;
  _drag = true;
  _timer = 0;
  _start = ContentPosition();
}

void PagerBase::OnDrag(const engine::PointerEvent&) {
  _lerp = false;
}

void PagerBase::OnEndDrag(const engine::PointerEvent&) {
  _drag = false;
  // Read before the turn or the glide replaces _target, so that AfterEndDrag can tell whether the
  // page changed.
  int32_t before = _target;
  float position = ContentPosition();
  if (_timer < 30 && std::abs(_start - position) > _threshold) {
    // The strip moved left (or up): the next page comes into view.
    bool forward = isHorizontal ? position < _start : position > _start;
    if (forward)
      TurnNext();
    else
      TurnPrev();
  } else {
    Glide(pager::NearestPage(Axis(), _pages, position, Spacing()));
  }
  AfterEndDrag(before);
}

}  // namespace game
