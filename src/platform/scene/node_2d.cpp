/*
 * Composes a node's transform and z index with those of its Node2D ancestors, walking parent_2d()
 * upward on every call.
 */
#include "platform/scene/node_2d.h"

namespace vg {

void Node2D::set_transform(const Transform2D& t) {
  stored_position() = t.origin;
  rotation = t.get_rotation();
  scale = t.get_scale();
}

Node2D* Node2D::parent_2d() const {
  Node* p = parent();
  return p ? p->as_node_2d() : nullptr;
}

Transform2D Node2D::global_transform() const {
  Transform2D t = transform();
  for (const Node2D* p = parent_2d(); p; p = p->parent_2d()) t = p->transform() * t;
  return t;
}

void Node2D::set_global_position(Vec2 p) {
  const Node2D* parent = parent_2d();
  stored_position() = parent ? parent->global_transform().inverse().apply(p) : p;
}

// A relative node with z 2 under a non-relative parent with z 5 gives 7; the walk stops there.
int Node2D::effective_z_index() const {
  int z = z_index;
  for (const Node2D* n = this; n->z_as_relative;) {
    n = n->parent_2d();
    if (!n) break;
    z += n->z_index;
  }
  return z;
}

}  // namespace vg
