// PagingVertical: the round screen's pager of card pages, up and down, with one arrow button that
// turns to the next page from the first and back from the last (its picture, the arrow's first
// child, turned by 180 degrees then) and a paging sound. See PagerBase for dragging and gliding.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/ref.h"
#include "game/ui/pager_base.h"

namespace engine {
class AudioSource;
}

namespace game {

class PagingVertical : public PagerBase {
 public:
  // `width` is the distance between page centres; `arrow` an element with a Button, or none.
  void InitPages(float width, engine::Node* arrow, bool horizontal);
  void SetPages(const std::vector<engine::Ref<engine::Node>>& items, int32_t page);
  void Adjust(int32_t page);
  // `fast` is accepted for symmetry with Paging and not used.
  void NextPage(bool fast = false);
  void PrevPage(bool fast = false);
  // The game's sound setting, asked before each paging sound; unset, the sound always plays.
  void SetSoundEnabled(std::function<bool()> enabled) { _soundEnabled = std::move(enabled); }

  float PageSize() const { return _pageSize; }
  bool IsArrow() const { return isArrow; }
  engine::Node* Arrow() const { return _arrow.Get(); }
  const char* TypeName() const override { return "PagingVertical"; }

 protected:
  float Spacing() const override { return _pageSize; }
  void TurnNext() override { NextPage(); }
  void TurnPrev() override { PrevPage(); }
  void AfterEndDrag(int32_t before) override;

 private:
  // The arrow turns forward (from page 1, picture at 0 degrees) or back (180 degrees).
  void PointArrow(bool forward);
  void PlaySound();

  float _pageSize = 0;
  bool isArrow = false;
  engine::Ref<engine::Node> _arrow;
  engine::Ref<engine::AudioSource> _audio;
  std::function<bool()> _soundEnabled;
};

}  // namespace game
