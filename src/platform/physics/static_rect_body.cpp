/*
 * Registers the body with one space at a time and edits its list of rectangles, which the space
 * reads on each query, so changes count from the next one.
 */
#include "platform/physics/static_rect_body.h"

#include <algorithm>

#include "platform/physics/physics_space.h"

namespace vg {

StaticRectBody::~StaticRectBody() { set_space(nullptr); }

void StaticRectBody::set_space(PhysicsSpace* space) {
  if (space == space_) return;
  if (space_) space_->detach(this);
  space_ = space;
  if (space_) space_->attach(this);
}

StaticRectBody::ShapeId StaticRectBody::add_rect(const Rect2& rect) {
  if (!rect.is_finite() || rect.size.x < 0.0f || rect.size.y < 0.0f) return -1;
  // Ids only count up, so a stale id cannot remove a newer rectangle.
  const ShapeId id = next_id_++;
  shapes_.push_back({id, rect});
  return id;
}

bool StaticRectBody::remove_shape(ShapeId id) {
  const auto it = std::find_if(shapes_.begin(), shapes_.end(), [id](const Shape& s) { return s.id == id; });
  if (it == shapes_.end()) return false;
  shapes_.erase(it);
  return true;
}

}  // namespace vg
