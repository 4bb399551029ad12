// PagerBase: what Paging and PagingVertical share. The pager sits on an element with a ScrollArea
// whose first child is the strip of pages (the content); it listens to the scroll area's drags,
// glides the strip to a whole page each frame, and on release either turns one page (a quick drag
// past the threshold) or settles on the nearest page. The scroll area's inertia is switched off.
// Add the ScrollArea to the element before the pager: the input goes to the first drag handler on
// the element, and the scroll area passes it on.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/event_system.h"
#include "engine/ref.h"
#include "game/ui/pager_geometry.h"

namespace game {

class PagerBase : public engine::Component, public engine::DragHandler {
 public:
  engine::Node* Content() const { return _content.Get(); }
  int32_t Pages() const { return _pages; }
  int32_t Target() const { return _target; }
  bool IsGliding() const { return _lerp; }
  bool IsDragging() const { return _drag; }
  int32_t DragTimer() const { return _timer; }
  float Threshold() const { return _threshold; }
  float StartPosition() const { return _start; }
  // The page whose centring position is nearest to where the strip last settled or was grabbed.
  int32_t CurrentPage() const;

  void Start() override;
  void Update(float dt) override;
  void OnBeginDrag(const engine::PointerEvent&) override;
  void OnDrag(const engine::PointerEvent&) override;
  void OnEndDrag(const engine::PointerEvent&) override;

  bool isHorizontal = true;

 protected:
  // Takes the strip and the threshold from the width argument of InitPages; joins the scroll area.
  void Setup(float width, bool horizontal);
  virtual float Spacing() const = 0;
  // A quick drag past the threshold turns one page.
  virtual void TurnNext() = 0;
  virtual void TurnPrev() = 0;
  // After the release was handled; `before` is the glide target at the release.
  virtual void AfterEndDrag(int32_t before) { (void)before; }

  pager::Axis Axis() const { return isHorizontal ? pager::Axis::Sideways : pager::Axis::UpDown; }
  float Centring(int32_t page) const { return pager::CentringPosition(Axis(), _pages, page, Spacing()); }
  float ContentPosition() const;
  void SetContentPosition(float position);
  // Stretches the strip along the axis over every page plus the pager's extent minus one page.
  void FitContent();
  // Moves `items` into the strip at their page positions (the strip's old pages are destroyed first).
  void PlaceItems(const std::vector<engine::Ref<engine::Node>>& items);
  void Glide(int32_t target) {
    _target = target;
    _lerp = true;
  }

  bool _lerp = false;
  bool _drag = false;
  int32_t _pages = 1;
  int32_t _target = 1;
  int32_t _timer = 0;
  float _threshold = 100;
  float _start = 0;
  engine::Ref<engine::Node> _content;

 private:
  void JoinScrollArea();
  bool _joined = false;
};

}  // namespace game
