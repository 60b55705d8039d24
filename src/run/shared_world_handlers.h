#pragma once
// The shared world of an online match: the host's enemies and pickups as the
// other devices see them, their deaths, collections, attacks and effects, and
// the per-tick work that keeps them in step. Owned by the run controller,
// which connects the online client's notifications here. The partner's input,
// view and health and the local hero's corrections are handled today; the
// enemy and pickup handlers stay empty until the shared world lands.
#include <string>

#include "platform/core/math.h"
#include "platform/core/record.h"

namespace vg {

class RunController;
class VornHero;

class SharedWorldHandlers {
 public:
  explicit SharedWorldHandlers(RunController& run) : run_(run) {}

  // ---- notifications ----
  // The partner's heroes follow their own device's input; the local hero
  // takes the service's corrections.
  void _on_remote_input_received(const std::string& device_id, Vec2 movement, Vec2 position, double health);
  void _on_remote_view_received(const std::string& device_id, Vec2 center, Vec2 half_size);
  void _on_local_position_corrected(Vec2 position);
  void _on_local_position_reconciled(Vec2 offset);
  void _on_world_enemy_spawned(const Record&) {}
  void _on_world_enemy_positions_received(const Record&) {}
  void _on_world_enemy_health_received(const Record&) {}
  void _on_world_enemy_died(const Record&) {}
  void _on_world_pickup_spawned(const Record&) {}
  void _on_world_pickup_collected(const Record&) {}
  void _on_world_snapshot_received(const Record&) {}
  void _on_world_action_rejected(const Record&) {}
  void _on_world_enemy_attacked(const Record&) {}
  void _on_world_enemy_effect_received(const Record&) {}

  // ---- the tick's steps, in loop order ----
  void _retry_pending_world_collections() {}
  void _expire_pending_world_spawns() {}
  void _send_world_enemy_positions() {}

  RunController& run() { return run_; }

 private:
  VornHero* partner_hero(const std::string& device_id) const;
  VornHero* local_hero() const;

  RunController& run_;
};

}  // namespace vg
