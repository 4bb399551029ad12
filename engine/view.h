// A View marks a root node as a full-screen layer that is drawn and takes taps. Views draw in
// ascending sorting layer (ties: the older root first); a root without a View is alive but unseen.
#pragma once

#include "engine/component.h"

namespace engine {

class View : public Component {
 public:
  explicit View(int sortingLayer = 0) : _sortingLayer(sortingLayer) {}

  int GetSortingLayer() const { return _sortingLayer; }
  void SetSortingLayer(int layer) { _sortingLayer = layer; }
  const char* TypeName() const override { return "View"; }

 private:
  int _sortingLayer;
};

}  // namespace engine
