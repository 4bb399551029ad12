// Page: sits on each lobby tile and enlarges the tile nearest the centre of the screen, up to 1.2
// at the very centre, while the tile's view is shown.
#pragma once

#include "engine/component.h"
#include "engine/ref.h"

namespace game {

class Page : public engine::Component {
 public:
  // The view the tile belongs to; a hidden view releases its centred tile.
  void SetView(engine::Ref<engine::Node> view) { _view = std::move(view); }
  bool IsCenter() const { return _isCenter; }

  void Awake() override;
  void Update(float dt) override;
  const char* TypeName() const override { return "Page"; }

 private:
  bool ViewShown() const;

  bool _isCenter = false;
  engine::Ref<engine::Node> _view;
  engine::Ref<engine::Node> _transform;
};

}  // namespace game
