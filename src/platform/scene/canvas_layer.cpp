/*
 * Climbs the parent chain, starting at the node itself, until something is a layer.
 */
#include "platform/scene/canvas_layer.h"

namespace vg {

CanvasLayer* CanvasLayer::of(Node* node) {
  for (Node* n = node; n; n = n->parent()) {
    if (CanvasLayer* layer = n->as_canvas_layer()) return layer;
  }
  return nullptr;
}

}  // namespace vg
