// The run controller's loot names: thin forwards to the run loot road and the
// checkpoint driver, which hold the operations.
#include "run/loot_pickup.h"
#include "run/run_checkpoint_driver.h"
#include "run/run_controller.h"
#include "run/run_loot.h"

namespace vg {

// An enemy that dies in the local simulation arrives from _on_enemy_died with an empty
// world_death_id.
std::vector<std::string> RunController::_generate_enemy_loot(int enemy_kind, Vec2 death_position, int essence,
                                                             bool was_elite, const std::string& world_death_id) {
  return run_loot_->generate_enemy_loot(enemy_kind, death_position, essence, was_elite, world_death_id);
}

LootPickup* RunController::_spawn_loot_pickup(const std::string& kind, const Record& payload, Vec2 origin,
                                              int owner_player_id) {
  return run_loot_->spawn_loot_pickup(kind, payload, origin, owner_player_id);
}

// The loot road's answer is passed back unchanged, so the caller learns whether the collection was
// accepted.
bool RunController::_on_loot_collected(const std::string& kind, const Record& payload, VornHero* collector) {
  return run_loot_->on_loot_collected(kind, payload, collector);
}


void RunController::_maybe_spawn_solo_magnet() { run_loot_->maybe_spawn_solo_magnet(); }



void RunController::checkpoint_tick() { checkpoint_driver_->tick(); }


bool RunController::checkpoint_finalize_loss(const Record& summary, const std::string& outcome) {
  return checkpoint_driver_->finalize_loss(summary, outcome);
}

Record RunController::checkpoint_result_summary() const { return checkpoint_driver_->result_summary(); }





// Tells whether the boss receipt counts as stored by the service. Offline runs and a missing or
// empty receipt give false.
bool RunController::_boss_receipt_persisted_by_service() const {
  if (!online_mode || !boss_result_receipt.is_object() || boss_result_receipt.empty()) return false;
  // A receipt without a persistence field is taken as the service's. So {"persistence": "local"}
  // gives false, while a non-empty receipt lacking that field gives true.
  return string_or(boss_result_receipt, "persistence", "service") != "local";
}

}  // namespace vg
