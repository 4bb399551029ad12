#pragma once
// VerticalLayout: stacks the node's active children from the top down, inside the padding, with a
// gap between them, each keeping its own size and placed across by the child alignment (0 upper left
// ... 8 lower right, as text alignment). It runs each frame; Rebuild() places the children at once.
// A ContentSizeFitter on the same node is applied first, so the rect fits before children are placed.

#include "engine/component.h"

namespace engine {

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class VerticalLayout : public Component {
 public:
  Padding& GetPadding() { return _padding; }
  void SetPadding(Padding padding) { _padding = padding; }
  float GetSpacing() const { return _spacing; }
  void SetSpacing(float spacing) { _spacing = spacing; }
  int GetChildAlignment() const { return _alignment; }
  void SetChildAlignment(int alignment) { _alignment = alignment; }

  // Height the children need: padding, their heights and the gaps between them.
  float PreferredHeight() const;
  // Width the widest child needs, with the padding.
  float PreferredWidth() const;
  void Rebuild();

  void Update(float) override { Rebuild(); }
  const char* TypeName() const override { return "VerticalLayout"; }

 private:
  void Place();

  Padding _padding;
  float _spacing = 0;
  int _alignment = 0;
};

}  // namespace engine
