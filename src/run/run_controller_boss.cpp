// The run controller's thin entry points of the boss flow; the work lives in
// BossEncounter (spawn, authority, the service's boss messages) and
// BossSettlement (the reward, the loot phase and its save).
#include "run/boss_encounter.h"
#include "run/boss_settlement.h"
#include "run/run_controller.h"
#include "run/run_end.h"

namespace vg {

bool RunController::_spawn_boss() {
  if (!boss_spawned) boss_spawn_due.emit();
  if (!boss_spawned) boss_encounter_->spawn_boss();
  return boss_spawned;
}

bool RunController::submit_boss_damage(VornEnemy& boss, float amount, VornHero* source) {
  return boss_encounter_->submit_damage(boss, amount, source);
}
bool RunController::boss_is_replica() { return boss_encounter_->is_replica(); }
bool RunController::boss_attacks_allowed() { return boss_encounter_->attacks_allowed(); }

void RunController::_tick_boss_network(double delta) { boss_encounter_->tick_network(delta); }
void RunController::_on_boss_state_received(const Record& state) { boss_encounter_->on_boss_state(state); }
void RunController::_on_boss_victory_received(const Record& result) { boss_encounter_->on_victory(result); }
void RunController::_on_boss_defeat_received(const Record& result) { boss_encounter_->on_defeat(result); }
void RunController::_on_online_match_resumed(const Record& metadata) { boss_encounter_->on_match_resumed(metadata); }
void RunController::_on_match_connection_changed(bool connected) { boss_encounter_->on_connection_changed(connected); }
void RunController::_apply_online_clock(const Record& raw) { boss_encounter_->apply_online_clock(raw); }
Record RunController::_latest_server_checkpoint_summary(const std::string& match_id) const {
  return boss_encounter_->latest_server_checkpoint_summary(match_id);
}

void RunController::_enter_boss_settlement(const std::string& message, bool show_retry) {
  boss_settlement_->enter_settlement(message, show_retry);
}
void RunController::_begin_solo_boss_victory(VornEnemy* boss) { boss_settlement_->begin_solo_victory(boss); }
void RunController::_retry_boss_settlement() { boss_settlement_->retry_settlement(); }
void RunController::_complete_boss_settlement(const Record& receipt) { boss_settlement_->complete_settlement(receipt); }
void RunController::_on_boss_profile_received(const Record& profile) { boss_settlement_->on_boss_profile_received(profile); }
void RunController::_on_post_boss_loot_state(const Record& state) { boss_settlement_->on_post_boss_loot_state(state); }
void RunController::_tick_post_boss_phase(double delta) { boss_settlement_->tick_post_boss_phase(delta); }
void RunController::_update_post_boss_movement(double delta) { boss_settlement_->update_post_boss_movement(delta); }
void RunController::_request_post_boss_exit() { boss_settlement_->request_post_boss_exit(); }
void RunController::_retry_post_boss_exit() { boss_settlement_->retry_post_boss_exit(); }

}  // namespace vg
