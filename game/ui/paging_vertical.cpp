/*
 * Turns card pages with a single arrow that is aimed anew whenever an end page becomes the target.
 * InitPages stores the spacing and the arrow; SetPages then fills the content, decides whether the
 * arrow is used at all and jumps to the page. From there NextPage, PrevPage and AfterEndDrag share
 * isArrow and _target to re-aim the arrow and to sound an arrival.
 */
#include "game/ui/paging_vertical.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/button.h"
#include "engine/node.h"

namespace game {

void PagingVertical::InitPages(float width, engine::Node* arrow, bool horizontal) {
  _pageSize = width;
  Setup(width, horizontal);
  _arrow = engine::Ref<engine::Node>(arrow);
  // Made once, so a second InitPages reuses the source instead of adding another.
  if (!_audio) {
    auto& source = GetNode().AddComponent<engine::AudioSource>();
    source.SetClip("Sounds/paging");
    _audio = engine::Ref<engine::AudioSource>(source);
  }
}

void PagingVertical::SetPages(const std::vector<engine::Ref<engine::Node>>& items, int32_t page) {
  if (_content) {
    for (size_t i = _content->ChildCount(); i-- > 0;) _content->GetChild(i).Destroy();
    _pages = static_cast<int32_t>(items.size());
    FitContent();
    PlaceItems(items);
  }
  engine::Node* arrow = _arrow.Get();
  if (!arrow) {
    isArrow = false;
  } else if (_pages < 2) {
    // With fewer than two pages there is nowhere to turn; isArrow being false also keeps the turn
    // methods from re-aiming the arrow or playing the sound.
    arrow->SetActive(false);
    isArrow = false;
  } else {
    arrow->SetActive(true);
    isArrow = true;
    PointArrow(page == 1);
  }
  Adjust(page);
}

void PagingVertical::Adjust(int32_t page) {
  _lerp = false;
  SetContentPosition(Centring(page));
  _start = Centring(page);
  _target = page;
}

void PagingVertical::PointArrow(bool forward) {
  engine::Node* arrow = _arrow.Get();
  if (!arrow) return;
  if (auto* button = arrow->GetComponent<engine::Button>()) {
    // The old listener has to go first, or one click would turn both forward and back.
    button->RemoveAllListeners();
    engine::Ref<PagingVertical> self(this);
    button->AddOnClick([self, forward] {
      if (!self) return;
      if (forward)
        self->NextPage();
      else
        self->PrevPage();
    });
  }
  if (arrow->ChildCount() > 0) arrow->GetChild(0).SetRotation(forward ? 0 : 180);
}

void PagingVertical::PlaySound() {
  if (_soundEnabled && !_soundEnabled()) return;
  if (_audio) _audio->Play();
}

void PagingVertical::NextPage(bool) {
  // Remembered so that a press on the last page, where the target stays as it was, makes no sound.
  int32_t before = _target;
  Glide(std::min(_target + 1, _pages));
  if (_target == _pages && isArrow) {
    if (_target != before) PlaySound();
    PointArrow(false);
  }
}

void PagingVertical::PrevPage(bool) {
  int32_t before = _target;
  Glide(std::max(_target - 1, 1));
  if (_target == 1 && isArrow) {
    if (_target != before) PlaySound();
    PointArrow(true);
  }
}

void PagingVertical::AfterEndDrag(int32_t before) {
  if (!isArrow) return;
  // Middle pages leave the arrow alone: after a drag from page 1 to page 2 of 3 it still leads
  // forward.
  if (_target == 1) {
    PointArrow(true);
    if (_target != before) PlaySound();
  } else if (_target == _pages) {
    PointArrow(false);
    if (_target != before) PlaySound();
  }
}

}  // namespace game
