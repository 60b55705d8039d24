/*
 * Lays out the arena's walls, props and landmarks and answers where a point may stand. configure
 * fills `obstacles` and then calls set_chapter, which fills `_interior`; both also feed the static
 * body, so body and point queries see the same rectangles. blocked and resolve look rectangles up
 * through an index that is built on demand. Props are drawn by a child node from a texture atlas.
 */
#include "run/arena_environment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/canvas.h"
#include "run/expedition_chapters.h"
#include "run/expedition_scenery.h"

namespace vg {

namespace {

// A chapter without a record, a missing key or a value that is not a string gives the fallback.
Color chapter_color(int chapter, const char* key, Color fallback) {
  const Record& row = ExpeditionChapters::definition(chapter);
  if (!row.is_object()) return fallback;
  const auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return fallback;
  return Color::hex(it->get<std::string>(), fallback);
}

}  // namespace

Rect2 ArenaEnvironment::Prop::picture_rect(float aspect) const {
  // A zero, negative or non-finite aspect counts as square. With height 240 and aspect 0.5 the
  // picture is 120 wide and runs from 204 above the base to 36 below it.
  const float w = height * (is_finite(aspect) && aspect > 0.0f ? aspect : 1.0f);
  return Rect2::from_center(base - Vec2{0.0f, 0.35f * height}, {w, height});
}

ArenaEnvironment::ArenaEnvironment() : Node2D("ArenaEnvironment") {
  z_index = DRAW_LAYER;
  z_as_relative = false;
}

ArenaEnvironment::~ArenaEnvironment() = default;

void ArenaEnvironment::add_prop(int kind, Vec2 base, float height, bool solid) {
  _props.push_back({kind, base, height, solid});
  if (!solid) return;
  // Kinds 1 and 4 block a wider strip: at height 240 the footprint is 144 by 57.6, while kind 0 at
  // height 225 gets 67.5 by 54.
  const float width = (kind == 1 || kind == 4) ? 0.6f * height : 0.3f * height;
  const Rect2 footprint = Rect2::from_center(base, {width, 0.24f * height});
  obstacles.push_back(footprint);
  _body.add_rect(footprint);
}

void ArenaEnvironment::configure(const Rect2& arena, int chapter) {
  bounds = arena;
  obstacles.clear();
  _props.clear();
  _interior.clear();
  _interior_shapes.clear();
  // This drops the landmark shapes too, so their ids are forgotten above; otherwise set_chapter
  // would remove ids that no longer exist.
  _body.clear_shapes();

  const float left = bounds.left(), top = bounds.top(), right = bounds.right(), bottom = bounds.bottom();
  const float w = bounds.width(), h = bounds.height();
  const float t = WALL_THICKNESS;
  // The top and bottom walls reach one thickness past each side and so close the corners; the side
  // walls span just the height.
  const Rect2 walls[4] = {
      {left - t, top - t, w + 2 * t, t},
      {left - t, bottom, w + 2 * t, t},
      {left - t, top, t, h},
      {right, top, t, h},
  };
  for (const Rect2& wall : walls) {
    obstacles.push_back(wall);
    _body.add_rect(wall);
  }

  for (int s : {-1, 1}) {
    const float sf = static_cast<float>(s);
    for (int i = 0; i <= 12; ++i) {
      // Thirteen rows start and end 80 from the edges; a height of 2560 puts them 200 apart.
      const float y = top + 80.0f + static_cast<float>(i) * (h - 160.0f) / 12.0f;
      int kind = (i % 2 == 0) ? 0 : 3;
      if (i == 3 || i == 9) kind = 1;
      if (i == 6) kind = 4;
      add_prop(kind, {sf * (w / 2 - 70.0f), y}, (kind == 1 || kind == 4) ? 240.0f : 225.0f, true);
      add_prop(5, {sf * (w / 2 + 65.0f), y + 110.0f}, 245.0f, false);
      add_prop((i % 2 == 0) ? 0 : 3, {sf * (w / 2 + 300.0f), y + 60.0f}, 330.0f, false);
    }
    for (int j = 0; j <= 7; ++j) {
      const float x = left + 80.0f + static_cast<float>(j) * (w - 160.0f) / 7.0f;
      add_prop(2, {x, sf * (h / 2 + 30.0f)}, 230.0f, false);
      add_prop(j % 3 == 0 ? 4 : 0, {x, sf * (h / 2 - 60.0f)}, 210.0f, true);
    }
  }

  // Made on the first configure and kept; its callback reads `_props` when drawing, so later
  // layouts need no new node.
  if (!props_layer_) {
    props_layer_ = emplace_child<Node2D>("Props");
    props_layer_->z_index = PROP_DRAW_LAYER;
    props_layer_->z_as_relative = false;
    props_layer_->set_draw_callback([this](Canvas& canvas) { draw_props(canvas); });
  }
  set_chapter(chapter);
}

void ArenaEnvironment::set_chapter(int chapter) {
  chapter_ = chapter;
  modulate = chapter_color(chapter, "tint", Color{1, 1, 1, 1});
  // The ids are needed to take the old landmarks out of the body, so this comes before the list is
  // cleared.
  for (StaticRectBody::ShapeId id : _interior_shapes) _body.remove_shape(id);
  _interior_shapes.clear();
  _interior.clear();
  if (!_scenery) {
    _scenery = emplace_child<ExpeditionScenery>();
  }
  // A chapter without an accent keeps the one already set, whereas a missing tint goes back to
  // white.
  _scenery->accent = chapter_color(chapter, "accent", _scenery->accent);
  _scenery->configure(chapter);
  for (Vec2 centre : _scenery->landmarks) {
    const Rect2 footprint{centre - LANDMARK_SIZE * 0.5f, LANDMARK_SIZE};
    _interior.push_back(footprint);
    _interior_shapes.push_back(_body.add_rect(footprint));
  }
  index_built_ = false;  // the landmarks moved: the index is made again at the next query
  queue_redraw();
}

const ArenaObstacleIndex& ArenaEnvironment::index() const {
  // The order matters: LIST_BIT marks entries of the second list, which rect_of reads as
  // `_interior`.
  const std::array<const std::vector<Rect2>*, ArenaObstacleIndex::LISTS> lists{&obstacles, &_interior};
  if (!index_built_ || !index_.maps(lists)) {
    index_.build(lists);
    index_built_ = true;
  }
  return index_;
}

const Rect2& ArenaEnvironment::rect_of(std::uint32_t listed) const {
  const std::uint32_t i = listed & ~ArenaObstacleIndex::LIST_BIT;
  return (listed & ArenaObstacleIndex::LIST_BIT) ? _interior[i] : obstacles[i];
}

// Landmarks block everywhere, but obstacles do not count inside the central zone. A non-finite
// point is never blocked.
bool ArenaEnvironment::blocked(Vec2 point, float radius) const {
  if (!point.is_finite()) return false;
  if (!is_finite(radius)) radius = 0.0f;
  ArenaObstacleIndex::Span near;
  if (index().candidates(point, radius, near)) {
    // Only these can hold the point: the same answer from a few rectangles.
    bool obstacle_holds = false;
    for (const std::uint32_t* k = near.begin; k != near.end; ++k) {
      if (!rect_of(*k).grow(radius).contains(point)) continue;
      if (*k & ArenaObstacleIndex::LIST_BIT) return true;
      // Only noted, because a later candidate may be a landmark, which blocks even in the central
      // zone.
      obstacle_holds = true;
    }
    return obstacle_holds && !central_zone().contains(point);
  }
  for (const Rect2& r : _interior) {
    if (r.grow(radius).contains(point)) return true;
  }
  if (central_zone().contains(point)) return false;
  for (const Rect2& r : obstacles) {
    if (r.grow(radius).contains(point)) return true;
  }
  return false;
}

Vec2 ArenaEnvironment::resolve(Vec2 point, float radius) const {
  // Only NaN is handed back; an infinite coordinate is clamped into the arena below.
  if (std::isnan(point.x) || std::isnan(point.y)) return point;
  if (!is_finite(radius)) radius = 0.0f;
  const Rect2 inner = bounds.grow(-radius);
  Vec2 result = inner.clamp(point);
  // Decided once from the clamped point, so obstacles stay ignored even if a landmark pushes the
  // point out of the zone.
  const bool mid_field = central_zone().contains(result);

  auto push_out = [&](const Rect2& rect) {
    const Rect2 g = rect.grow(radius);
    if (!g.contains(result)) return;
    // The extra 0.1 puts exits clear of the grown edge: a right edge at 100 with radius 22 gives x
    // = 122.1.
    const float l = g.left() - 0.1f, r = g.right() + 0.1f, t = g.top() - 0.1f, b = g.bottom() + 0.1f;
    const Vec2 exits[8] = {{l, result.y}, {r, result.y}, {result.x, t}, {result.x, b},
                           {l, t},        {r, b},        {l, b},        {r, t}};
    float best = std::numeric_limits<float>::infinity();
    Vec2 chosen = result;
    for (const Vec2& exit : exits) {
      // An exit must lie in the arena and be free of every other rectangle; if none qualifies, the
      // point stays where it is.
      if (!inner.contains(exit) || blocked(exit, radius)) continue;
      const float d2 = exit.distance_squared_to(result);
      // On equal distances the earlier exit wins, so straight exits come before corners.
      if (d2 < best) {
        best = d2;
        chosen = exit;
      }
    }
    result = chosen;
  };
  // The rectangles push in turn: the obstacles (outside mid-field), then the
  // landmarks, `next` counting through both. Only a rectangle that holds the
  // point as it stands pushes, and only the map's candidates can: each step
  // goes straight to the next candidate that holds it.
  const std::size_t skipped = mid_field ? obstacles.size() : 0;
  const std::size_t total = obstacles.size() + _interior.size();
  // Landmarks are numbered after the obstacles: with 40 obstacles, landmark 2 has order 42.
  const auto order_of = [&](std::uint32_t listed) -> std::size_t {
    const std::size_t i = listed & ~ArenaObstacleIndex::LIST_BIT;
    return (listed & ArenaObstacleIndex::LIST_BIT) ? obstacles.size() + i : i;
  };
  const ArenaObstacleIndex& map = index();
  std::size_t next = skipped;
  while (next < total) {
    ArenaObstacleIndex::Span near;
    if (!map.candidates(result, radius, near)) {
      // The map cannot tell: every remaining rectangle in turn.
      for (; next < total; ++next) push_out(next < obstacles.size() ? obstacles[next] : _interior[next - obstacles.size()]);
      break;
    }
    // Taking the first match relies on candidates being listed in push order.
    const std::uint32_t* hit = std::find_if(near.begin, near.end, [&](std::uint32_t k) {
      return order_of(k) >= next && rect_of(k).grow(radius).contains(result);
    });
    if (hit == near.end) break;
    push_out(rect_of(*hit));
    // Moving past the rectangle lets it push at most once, so the loop ends. Candidates are then
    // looked up again for the new position.
    next = order_of(*hit) + 1;
  }
  return result;
}

void ArenaEnvironment::set_prop_texture(std::shared_ptr<Texture> texture) {
  prop_atlas_ = texture ? Atlas::grid(std::move(texture), PROP_ATLAS_COLUMNS, PROP_ATLAS_ROWS) : Atlas{};
  if (props_layer_) props_layer_->queue_redraw();
}

void ArenaEnvironment::draw_props(Canvas& canvas) {
  if (!prop_atlas_.texture() && !atlas_load_tried_ && !resource_dir_.empty() && canvas.renderer()) {
    // Set before loading, so a failed load is not repeated on every draw.
    atlas_load_tried_ = true;
    TextureLoadOptions options;
    options.filter = TextureFilter::Linear;
    std::shared_ptr<Texture> texture =
        Texture::load_png(canvas.renderer(), resource_dir_ + "/" + PROP_ATLAS_PATH, options);
    if (texture) prop_atlas_ = Atlas::grid(std::move(texture), PROP_ATLAS_COLUMNS, PROP_ATLAS_ROWS);
  }
  if (!prop_atlas_.texture()) return;
  for (const Prop& prop : _props) {
    // Kind 4 is column 1, row 1.
    const AtlasRegion region = prop_atlas_.cell(prop.kind % PROP_ATLAS_COLUMNS, prop.kind / PROP_ATLAS_COLUMNS);
    if (!region.valid()) continue;
    const float aspect = region.source.width() / region.source.height();
    canvas.draw_region(region, prop.picture_rect(aspect));
  }
}

}  // namespace vg
