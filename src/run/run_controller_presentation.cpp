// How the run looks: the camera following the heroes, the enemy batches
// and what the partner marker reads (the ground is ArenaGround's).
#include <algorithm>
#include <cstdint>
#include <array>
#include <cmath>

#include "platform/core/prefetch.h"
#include "platform/render/canvas.h"
#include "platform/render/world_view.h"
#include "platform/scene/scene_tree.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run/world_camera_node.h"

namespace vg {

namespace {

// Zoom for heroes standing together; it falls in a straight line to CAMERA_SPREAD_ZOOM as two
// offline heroes reach CAMERA_SPREAD_DISTANCE apart.
constexpr double CAMERA_ZOOM = 1.03;
constexpr double CAMERA_SPREAD_ZOOM = 0.56;
constexpr double CAMERA_SPREAD_DISTANCE = 1000.0;
// The share of the remaining gap closed by each _update_camera call, not a rate per second, so the
// easing speed depends on how often that runs.
constexpr double CAMERA_ZOOM_RATE = 0.08;
// A followed point that moves this far between two updates has jumped: the view jumps too.
constexpr float CAMERA_JUMP_DISTANCE = 300.0f;

// The plain colour of each ground, for when its picture cannot be drawn.

}  // namespace

// ---------------------------------------------------------------- enemy batches

bool RunController::mob_at(std::size_t index, MobRecord& out) {
  const std::size_t n = mob_snapshot_.size();
  if (index >= n) return false;
  // The renderer walks the snapshot in order: ask early for the enemies a few
  // steps ahead and for the sprites of those half-way there.
  constexpr std::size_t AHEAD = 8;
  // Written as an addition because index and n are unsigned: n - AHEAD would wrap round to a huge
  // number with fewer than eight enemies.
  if (index + AHEAD < n) {
    if (const VornEnemy* ahead = mob_snapshot_[index + AHEAD]) {
      prefetch_read(ahead);
      prefetch_read(&ahead->enemy_kind);
      prefetch_read(&ahead->modulate);
    }
  }
  if (index + AHEAD / 2 < n) {
    if (const VornEnemy* nearer = mob_snapshot_[index + AHEAD / 2]) prefetch_write(nearer->visual());
  }
  const VornEnemy* enemy = mob_snapshot_[index];
  // An empty slot leaves out untouched, so the caller must not read it after false.
  if (!enemy) return false;
  out.instance_id = enemy->object_id();
  out.kind = enemy->enemy_kind;
  // Either sign is enough: the shared hot state may mark the death, or the node may already be
  // waiting for deletion.
  out.dead = EnemyHotState::shared().dead(enemy->hot_slot()) || enemy->is_queued_for_deletion();
  out.boss = enemy->boss;
  out.elite = enemy->elite;
  out.visible = enemy->visible();
  out.tint = enemy->modulate;
  out.sprite = enemy->visual();
  return true;
}

bool RunController::consume_batch_relocation(std::size_t index) {
  // An index past the snapshot or an empty slot reports a relocation, so nothing is carried on
  // from an earlier position for it.
  if (index >= mob_snapshot_.size() || !mob_snapshot_[index]) return true;
  return mob_snapshot_[index]->consume_batch_relocation();
}

// Rebuilds the snapshot and then syncs the renderer, in that order, because the indices given to
// mob_at refer to this list. It holds plain pointers, which is why it is refilled on each call.
void RunController::_sync_presentation() {
  if (!mob_batch_renderer) return;
  mob_snapshot_.clear();
  enemy_registry.for_each_enemy([this](VornEnemy& enemy) { mob_snapshot_.push_back(&enemy); });
  mob_batch_renderer->sync_instances();
}

// ---------------------------------------------------------------- partner marker

void RunController::fill_indicator_state(IndicatorWorldState& out) const {
  out.playing = game_state == GameState::Playing;
  out.online_mode = online_mode;
  out.heroes.clear();
  for (const VornHero* hero : heroes) {
    if (!hero) continue;
    out.heroes.push_back({hero->locally_controlled, hero->player_id, hero->active, hero->position});
  }
  // The world picture fills the interface's canvas one to one.
  if (const auto* view = dynamic_cast<const WorldView*>(parent())) {
    out.canvas_transform = view->camera().view_transform(view->logical_size());
  } else if (auto* camera = dynamic_cast<WorldCameraNode*>(world_camera)) {
    const Vec2 size = ui_root_ ? ui_root_->viewport_size() : Vec2{1280, 720};
    out.canvas_transform = camera->camera().view_transform(size);
  }
}

// ---------------------------------------------------------------- camera

double RunController::_camera_zoom_target() const {
  double zoom = CAMERA_ZOOM;
  if (!online_mode) {
    const auto active = _active_heroes();
    // Only exactly two active heroes widen the view; once one has fallen the target returns to
    // CAMERA_ZOOM.
    if (active.size() == 2) {
      const double apart = active[0]->position.distance_to(active[1]->position);
      // A distance that is not finite counts as fully spread. At 500 apart t is 0.5 and the zoom
      // is 1.03 - 0.47 * 0.5 = 0.795; from 1000 on it stays at 0.56.
      const double t = std::clamp(std::isfinite(apart) ? apart / CAMERA_SPREAD_DISTANCE : 1.0, 0.0, 1.0);
      zoom = CAMERA_ZOOM + (CAMERA_SPREAD_ZOOM - CAMERA_ZOOM) * t;
    }
  }
  return zoom;
}

Vec2 RunController::camera_target() const {
  auto* camera = dynamic_cast<WorldCameraNode*>(world_camera);
  return camera ? camera->camera().target() : Vec2{};
}

void RunController::_update_camera() {
  auto* node = dynamic_cast<WorldCameraNode*>(world_camera);
  if (!node) return;
  const auto active = _active_heroes();
  // With nobody standing the camera rests where it is, and a pending snap waits for the next
  // update that gets through.
  if (active.empty()) return;
  Vec2 target;
  if (online_mode) {
    // The first active hero is the fallback: when the local hero has fallen it is no longer in
    // this list, so the view moves to a partner.
    const VornHero* followed = active.front();
    for (const VornHero* hero : active) {
      if (hero->locally_controlled) {
        followed = hero;
        break;
      }
    }
    target = followed->position;
  } else {
    target = _party_center();
  }
  if (!target.is_finite()) return;

  Camera2D& camera = node->camera();
  double zoom_target = _camera_zoom_target();
  if (!portrait_phone_layout) zoom_target /= LANDSCAPE_VIEW_SCALE;
  // A zoom that is unset or broken starts at the target instead of easing in from a useless value.
  if (!std::isfinite(camera_zoom) || camera_zoom <= 0.0) camera_zoom = zoom_target;
  // In portrait, going from 1.03 towards 0.56 the first step is 0.47 * 0.08 = 0.0376, which gives
  // about 0.992; later steps shrink with the gap.
  camera_zoom += (zoom_target - camera_zoom) * CAMERA_ZOOM_RATE;
  camera.set_zoom(static_cast<float>(camera_zoom));

  // Compared with the previously followed point, not with the smoothed camera centre, so ordinary
  // lag behind a running hero does not count as a jump.
  const bool jumped = camera_following_ && camera_followed_.distance_to(target) > CAMERA_JUMP_DISTANCE;
  camera.set_target(target);
  // The new target is set before the smoothing is reset, so that the view snaps to the new point
  // and not to the old one.
  if (camera_snap_pending || jumped || !camera_following_) camera.reset_smoothing();
  camera_snap_pending = false;
  camera_following_ = true;
  camera_followed_ = target;
}

}  // namespace vg
