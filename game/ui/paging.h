// Paging: the lobby's sideways pager of theme tiles with previous and next buttons. Page centres are
// 2 x width apart; the buttons are disabled at either end. See PagerBase for dragging and gliding.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ref.h"
#include "game/ui/pager_base.h"

namespace engine {
class Button;
}

namespace game {

class Paging : public PagerBase {
 public:
  void InitPages(float width, engine::Button* Prev, engine::Button* Next, bool horizontal);
  // Replaces the pages; `page` 0 keeps the current page.
  void SetPages(const std::vector<engine::Ref<engine::Node>>& items, int32_t page);
  void ChangePages(int32_t pages, int32_t page);
  // Jumps to `page` (0: the current page), no further than the last.
  void MovePages(int32_t page);
  // Jumps without gliding.
  void Adjust(int32_t page);
  // Without `fast` nothing happens at the last (first) page.
  void NextPage(bool fast);
  void PrevPage(bool fast);

  float Width() const { return _width; }
  const char* TypeName() const override { return "Paging"; }

  engine::Ref<engine::Button> nextButton, prevButton;

 protected:
  float Spacing() const override { return 2 * _width; }
  void TurnNext() override { NextPage(true); }
  void TurnPrev() override { PrevPage(true); }

 private:
  float _width = 0;
};

}  // namespace game
