/*
 * Turns pages by jump or by glide and keeps the two buttons' enabled state in step with the page.
 * SetPages clears the old items, sets the count and page through ChangePages and then places the
 * new items. Jumps end in Adjust, while NextPage and PrevPage go through Glide. Pages are numbered
 * from 1, which leaves 0 free to mean the current page.
 */
#include "game/ui/paging.h"

#include <algorithm>

#include "engine/button.h"
#include "engine/node.h"

namespace game {

void Paging::InitPages(float width, engine::Button* Prev, engine::Button* Next, bool horizontal) {
  _width = width;
  Setup(width, horizontal);
  nextButton = engine::Ref<engine::Button>(Next);
  prevButton = engine::Ref<engine::Button>(Prev);
  // The listeners test this handle first, so a click that comes after the pager is gone does
  // nothing.
  engine::Ref<Paging> self(this);
  if (Next)
    Next->AddOnClick([self] {
      if (self) self->NextPage(false);
    });
  if (Prev)
    Prev->AddOnClick([self] {
      if (self) self->PrevPage(false);
    });
}

void Paging::SetPages(const std::vector<engine::Ref<engine::Node>>& items, int32_t page) {
  // Counting down keeps the remaining indices valid even if a destroyed child leaves the list at
  // once.
  if (_content)
    for (size_t i = _content->ChildCount(); i-- > 0;) _content->GetChild(i).Destroy();
  ChangePages(static_cast<int32_t>(items.size()), page);
  PlaceItems(items);
}

void Paging::ChangePages(int32_t pages, int32_t page) {
  _pages = pages;
  FitContent();
  if (page == 0) page = std::min(CurrentPage(), _pages);
  Adjust(page);
}

void Paging::Adjust(int32_t page) {
  _lerp = false;
  _target = page;
  SetContentPosition(Centring(page));
  _start = Centring(page);
  if (nextButton) nextButton->SetInteractable(page != _pages);
  if (prevButton) prevButton->SetInteractable(page != 1);
}

void Paging::MovePages(int32_t page) {
  if (page == 0) page = CurrentPage();
  Adjust(std::min(page, _pages));
}

void Paging::NextPage(bool fast) {
  int32_t current = CurrentPage();
  // With `fast` the last page still glides, to itself: on page 3 of 3 the target is min(4, 3) = 3.
  if (!fast && current >= _pages) return;
  Glide(std::min(current + 1, _pages));
  if (nextButton && _target == _pages) nextButton->SetInteractable(false);
  if (prevButton && _target > 1) prevButton->SetInteractable(true);
}

void Paging::PrevPage(bool fast) {
  int32_t current = CurrentPage();
  if (!fast && current <= 1) return;
  Glide(std::max(current - 1, 1));
  if (prevButton && _target == 1) prevButton->SetInteractable(false);
  if (nextButton && _target < _pages) nextButton->SetInteractable(true);
}

}  // namespace game
