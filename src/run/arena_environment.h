#pragma once
// The fixed playing field: four walls just outside the arena rectangle, rows of
// garden props along the edges (some solid) and a chapter's landmarks in the
// middle. `blocked` and `resolve` are the collision model of everything that
// does not move by physics; heroes meet the same rectangles through the static
// body on COLLISION_LAYER.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/static_rect_body.h"
#include "platform/render/texture.h"
#include "platform/scene/node_2d.h"
#include "run/arena_obstacle_index.h"

namespace vg {

class ExpeditionScenery;
class PhysicsSpace;

class ArenaEnvironment : public Node2D {
 public:
  static constexpr std::uint32_t COLLISION_LAYER = 16;
  static constexpr float OUTER_MARGIN = 1500.0f;
  static constexpr float CENTRAL_INSET = 310.0f;
  static constexpr float WALL_THICKNESS = 80.0f;
  static constexpr Vec2 LANDMARK_SIZE{98.0f, 60.0f};
  static constexpr const char* PROP_ATLAS_PATH = "assets/garden-props-v1.png";
  static constexpr int PROP_ATLAS_COLUMNS = 3;
  static constexpr int PROP_ATLAS_ROWS = 2;
  static constexpr int DRAW_LAYER = -110;
  static constexpr int PROP_DRAW_LAYER = -2;

  struct Prop {
    int kind = 0;  // atlas cell: column = kind % 3, row = kind / 3
    Vec2 base;
    float height = 0.0f;
    bool solid = false;
    // Where the picture goes: scaled to `height`, centred 0.35 × height above the base.
    Rect2 picture_rect(float aspect) const;
  };

  ArenaEnvironment();
  ~ArenaEnvironment() override;

  // Builds the body, the walls and every prop, then sets the chapter.
  void configure(const Rect2& arena, int chapter);
  void set_chapter(int chapter);

  bool blocked(Vec2 point, float radius = 0.0f) const;
  Vec2 resolve(Vec2 point, float radius = 22.0f) const;

  // The static body joins `space` (nullptr leaves it).
  void set_physics_space(PhysicsSpace* space) { _body.set_space(space); }
  // The prop pictures: a 3 × 2 atlas; without one the props are not drawn.
  void set_prop_texture(std::shared_ptr<Texture> texture);
  // Where the prop atlas is loaded from on the first draw, when no texture was given.
  void set_resource_dir(std::string dir) { resource_dir_ = std::move(dir); }

  Rect2 bounds;
  // Made by configure and set_chapter. Queries keep an index of both lists,
  // which follows any change of their length or storage; an edit in place
  // needs a set_chapter afterwards.
  std::vector<Rect2> obstacles;
  std::vector<Rect2> _interior;
  StaticRectBody _body{COLLISION_LAYER, 0};
  std::vector<StaticRectBody::ShapeId> _interior_shapes;
  std::vector<Prop> _props;
  ExpeditionScenery* _scenery = nullptr;

  Rect2 central_zone() const { return bounds.grow(-CENTRAL_INSET); }
  int chapter() const { return chapter_; }

 private:
  void add_prop(int kind, Vec2 base, float height, bool solid);
  // The map of `obstacles` and `_interior`, made again when either list was replaced or resized.
  const ArenaObstacleIndex& index() const;
  // A rectangle the map lists, in its list.
  const Rect2& rect_of(std::uint32_t listed) const;
  void draw_props(Canvas& canvas);

  Node2D* props_layer_ = nullptr;
  Atlas prop_atlas_;
  std::string resource_dir_;
  bool atlas_load_tried_ = false;
  int chapter_ = 0;
  mutable ArenaObstacleIndex index_;
  mutable bool index_built_ = false;
};

}  // namespace vg
