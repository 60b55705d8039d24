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


void RunController::_enter_boss_settlement(const std::string& message, bool show_retry) {
  boss_settlement_->enter_settlement(message, show_retry);
}
void RunController::_retry_boss_settlement() { boss_settlement_->retry_settlement(); }
void RunController::_complete_boss_settlement(const Record& receipt) { boss_settlement_->complete_settlement(receipt); }
void RunController::_on_boss_profile_received(const Record& profile) { boss_settlement_->on_boss_profile_received(profile); }
void RunController::_tick_post_boss_phase(double delta) { boss_settlement_->tick_post_boss_phase(delta); }
void RunController::_request_post_boss_exit() { boss_settlement_->request_post_boss_exit(); }
void RunController::_retry_post_boss_exit() { boss_settlement_->retry_post_boss_exit(); }

}  // namespace vg
