// The run controller's arena, hero bodies and the owner hooks its actors call:
// every spatial query goes to the enemy grid, every obstacle query to the arena.
#include <algorithm>
#include <cmath>

#include "run/arena_environment.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run/world_camera_node.h"

namespace vg {

namespace {

// A view stored as {"center": [x, y] or {"x", "y"}, "half": ...}; false when unusable.
bool read_point(const Record& value, Vec2& out) {
  // Parsed as doubles so that the finite check below sees the stored value before it is narrowed
  // to float.
  double x = 0, y = 0;
  if (value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number()) {
    x = value[0].get<double>();
    y = value[1].get<double>();
  } else if (value.is_object() && value.contains("x") && value.contains("y") && value["x"].is_number() &&
             value["y"].is_number()) {
    x = value["x"].get<double>();
    y = value["y"].get<double>();
  } else {
    return false;
  }
  // JSON text cannot hold NaN, but a record built in memory can, so both coordinates are tested
  // before use.
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  out = {static_cast<float>(x), static_cast<float>(y)};
  // A double such as 1e300 is finite yet does not fit a float, hence the second check after
  // narrowing. By now out has been overwritten, so a caller must ignore it when the result is
  // false.
  return out.is_finite();
}

}  // namespace

// Creates the arena as a child node and wires the enemy grid to it. The grid receives pointers to
// this controller's own random source, peer views and device map, so those objects must be changed
// in place and must outlive the grid's use of them.
void RunController::_build_arena_environment() {
  arena_environment = emplace_child<ArenaEnvironment>();
  environment = arena_environment;
  arena_environment->set_resource_dir(services_.resource_dir);
  arena_environment->configure(ARENA_BOUNDS, selected_dungeon);
  arena_environment->set_physics_space(&physics_space);

  enemy_grid.arena_bounds = ARENA_BOUNDS;
  enemy_grid.environment = arena_environment;
  enemy_grid.rng = &services_.random;
  // Handed over as a callback, so the grid gets the view of the moment it asks, with the camera's
  // current centre and zoom, not the view at build time.
  enemy_grid.local_view = [this] { return _local_world_view(); };
  enemy_grid.peer_views = &world_peer_view_records;
  enemy_grid.hero_by_device = &online_hero_by_device;
}

void RunController::_reset_run_world() {
  // The run id and the offline loot seed are made from this device's id.
  if (services_.profile) online_local_device_id = services_.profile->device_id();
  // The old heroes stay in the tree until the end of the frame; their bodies
  // leave the physics space now so the new heroes never meet them.
  for (VornHero* hero : heroes) {
    if (hero) hero->set_physics_space(nullptr);
  }
  // The second pass goes by group and so also reaches heroes still in the tree that the list no
  // longer holds. A hero found by both passes is merely detached twice.
  if (tree()) {
    tree()->call_group("heroes", [](Node& n) {
      if (auto* hero = dynamic_cast<VornHero*>(&n)) hero->set_physics_space(nullptr);
    });
  }
  // The grid keeps a hero list of its own, which _register_hero fills beside heroes. Left
  // uncleared, its queries would go on considering the previous run's heroes.
  enemy_grid.heroes.clear();
  world_peer_view_records.clear();
}

// Brings the grid's copies of the mode, the device id and the peer views up to date. The
// view-dependent calls below run it first; the plain distance queries do not need it.
void RunController::_sync_spatial_views() {
  enemy_grid.online_mode = online_mode;
  enemy_grid.local_device_id = online_local_device_id;
  // Refilled from nothing each time, so a device that has gone from world_peer_views leaves no old
  // rectangle behind.
  world_peer_view_records.clear();
  if (!world_peer_views.is_object()) return;
  for (const auto& [device, view] : world_peer_views.items()) {
    if (!view.is_object()) continue;
    ViewRecord record;
    const auto center = view.find("center");
    const auto half = view.find("half");
    // A view that cannot be read counts as missing, which blocks every spawn.
    if (center == view.end() || half == view.end() || !read_point(*center, record.center) ||
        !read_point(*half, record.half))
      continue;
    world_peer_view_records[device] = record;
  }
}

void RunController::_rebuild_enemy_grid() { enemy_grid.rebuild(); }

void RunController::_keep_heroes_inside_arena() {
  // Growing by a negative amount shrinks the rectangle, which keeps heroes ARENA_HERO_INSET away
  // from each edge.
  const Rect2 inner = ARENA_BOUNDS.grow(-ARENA_HERO_INSET);
  for (VornHero* hero : heroes) {
    if (!hero || !hero->active || !hero->position.is_finite()) continue;
    // The clamp comes first, so the obstacle query starts from a point within the arena; 26 is the
    // radius it keeps clear around the hero.
    hero->position = resolve_environment_position(inner.clamp(hero->position), 26.0f);
  }
}

// ---------------------------------------------------------------- views

ViewRecord RunController::_local_world_view() const {
  // The size of the screen area in pixels: the portrait layout has its own, otherwise the
  // display's is used, and 1280 by 720 stands in when there is no display.
  Vec2 size = portrait_phone_layout ? _portrait_view_size()
                                    : (services_.display ? services_.display->visible_size() : Vec2{1280, 720});
  Vec2 zoom{1, 1};
  Vec2 center;
  if (auto* camera = dynamic_cast<WorldCameraNode*>(world_camera)) {
    zoom = camera->camera().zoom();
    center = camera->camera().center();
  }
  // A zoom that is not finite counts as 1, and the floor of 0.1 keeps the divisions below away
  // from zero and negative values.
  zoom = {std::max(0.1f, is_finite(zoom.x) ? zoom.x : 1.0f), std::max(0.1f, is_finite(zoom.y) ? zoom.y : 1.0f)};
  // Half the screen size, converted to world units by the zoom: 1280 by 720 at zoom 1 gives a half
  // size of 640 by 360, and at zoom 0.5 it gives 1280 by 720.
  return {center, {size.x / (2 * zoom.x), size.y / (2 * zoom.y)}};
}

Vec2 RunController::_hidden_spawn_half_size() const {
  return _local_world_view().half + Vec2{EnemyGrid::ENEMY_SPAWN_MARGIN, EnemyGrid::ENEMY_SPAWN_MARGIN};
}

bool RunController::_inside_any_gameplay_view(Vec2 point) {
  _sync_spatial_views();
  return enemy_grid.inside_any_gameplay_view(point);
}

Vec2 RunController::_find_hidden_spawn_position(float radius) {
  _sync_spatial_views();
  return enemy_grid.find_hidden_spawn_position(radius);
}

std::vector<VornHero*> RunController::_active_heroes() const { return enemy_grid.active_heroes(); }
Vec2 RunController::_party_center() const { return enemy_grid.party_center(); }
// False when the device has no entry, when its entry is null and when its hero has fallen.
bool RunController::_online_local_hero_is_active() const {
  const auto it = online_hero_by_device.find(online_local_device_id);
  return it != online_hero_by_device.end() && it->second && it->second->active;
}

// ---------------------------------------------------------------- owner hooks

VornEnemy* RunController::find_nearest_enemy(Vec2 origin, float radius) {
  return enemy_grid.find_nearest_enemy(origin, radius);
}

std::vector<VornEnemy*> RunController::find_enemies_near(Vec2 origin, float radius, int limit) {
  return enemy_grid.find_enemies_near(origin, radius, limit);
}

VornEnemy* RunController::find_projectile_hit(Vec2 origin, float radius,
                                              const std::unordered_set<std::int64_t>& excluded_ids, Vec2 previous) {
  return enemy_grid.find_projectile_hit(origin, radius, excluded_ids, previous);
}

Vec2 RunController::enemy_separation_vector(VornEnemy& subject, float radius) {
  return enemy_grid.enemy_separation_vector(&subject, radius);
}

// The views are synced first because the grid compares the enemy with them; old rectangles could
// recycle an enemy a player can now see.
bool RunController::recycle_enemy_if_outside_views(VornEnemy& enemy) {
  _sync_spatial_views();
  return enemy_grid.recycle_enemy_if_outside_views(&enemy);
}

VornHero* RunController::find_nearest_active_hero(Vec2 origin) { return enemy_grid.find_nearest_active_hero(origin); }

VornHero* RunController::find_personal_loot_hero(Vec2 origin, int owner_player_id) {
  return enemy_grid.find_personal_loot_hero(origin, owner_player_id);
}

VornHero* RunController::find_nearest_linked_hero(Vec2 origin) { return enemy_grid.find_nearest_linked_hero(origin); }

Vec2 RunController::resolve_environment_position(Vec2 point, float radius) {
  return enemy_grid.resolve_environment_position(point, radius);
}

bool RunController::environment_blocks(Vec2 point) { return enemy_grid.environment_blocks(point); }

void RunController::show_combat_hit(Vec2 at, float amount, bool hurt) {
  if (combat_feedback) combat_feedback->hit(at, amount, hurt);
}

float RunController::party_xp_multiplier() { return enemy_grid.party_xp_multiplier(); }

// Until the shared world takes actions over, every actor applies its own.
bool RunController::submit_world_enemy_damage(VornEnemy&, float, VornHero*) { return false; }
bool RunController::submit_world_enemy_attack(VornEnemy&, VornHero&, float, const std::string&) { return false; }
bool RunController::submit_world_enemy_slow(VornEnemy&, float, float, VornHero*) { return false; }

}  // namespace vg
