/*
 * Applies an online match's remote input and views to partner heroes, and position corrections to
 * this device's own hero. Each notification first looks up its hero through partner_hero or
 * local_hero and is dropped when that gives null, as both do outside online mode. Views are stored
 * in the run state under the sender's device id, not on the hero.
 */
#include "run/shared_world_handlers.h"

#include <cmath>

#include "run/run_controller.h"
#include "run/vorn_hero.h"

namespace vg {

VornHero* SharedWorldHandlers::partner_hero(const std::string& device_id) const {
  if (!run_.online_mode || device_id.empty() || device_id == run_.online_local_device_id) return nullptr;
  const auto it = run_.online_hero_by_device.find(device_id);
  return it == run_.online_hero_by_device.end() ? nullptr : it->second;
}

VornHero* SharedWorldHandlers::local_hero() const {
  if (!run_.online_mode) return nullptr;
  const auto it = run_.online_hero_by_device.find(run_.online_local_device_id);
  VornHero* hero = it == run_.online_hero_by_device.end() ? nullptr : it->second;
  // A mapped hero that is not locally controlled counts as absent, so corrections skip it.
  return hero && hero->locally_controlled ? hero : nullptr;
}

void SharedWorldHandlers::_on_remote_input_received(const std::string& device_id, Vec2 movement, Vec2 position,
                                                    double health) {
  VornHero* hero = partner_hero(device_id);
  if (!hero) return;
  // A health that is not a number leaves the copy's health as it is.
  const float h = std::isfinite(health) && health >= 0.0 && health <= 1.0e6 ? static_cast<float>(health) : -1.0f;
  hero->set_remote_state(movement, position, h);
}

void SharedWorldHandlers::_on_remote_view_received(const std::string& device_id, Vec2 center, Vec2 half_size) {
  if (!partner_hero(device_id)) return;
  if (!center.is_finite() || !half_size.is_finite() || half_size.x <= 0.0f || half_size.y <= 0.0f) return;
  // The margin of 90 goes on both half sizes, so 640 by 360 is stored as 730 by 450. The size
  // check comes first because the margin would hide a zero.
  const float margin = static_cast<float>(RunController::ENEMY_SPAWN_MARGIN);
  run_.world_peer_views[device_id] = Record{{"center", Record::array({center.x, center.y})},
                                            {"half", Record::array({half_size.x + margin, half_size.y + margin})}};
}

void SharedWorldHandlers::_on_local_position_corrected(Vec2 position) {
  VornHero* hero = local_hero();
  if (hero && position.is_finite()) hero->apply_server_position_correction(position);
}

void SharedWorldHandlers::_on_local_position_reconciled(Vec2 offset) {
  VornHero* hero = local_hero();
  if (hero && offset.is_finite()) hero->apply_server_position_offset(offset);
}

}  // namespace vg
