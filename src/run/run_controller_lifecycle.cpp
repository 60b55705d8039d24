// The run controller's run-level handlers: the death of a locally simulated
// enemy, the run's one-line toast, the sandbox's start and the wiring of the
// spawners' notifications to these handlers.
#include <algorithm>
#include <memory>

#include "abilities/ability_catalog.h"
#include "platform/ui/label.h"
#include "presentation/audio_director.h"
#include "presentation/run_hud.h"
#include "run/boss_settlement.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {

void RunController::_connect_run_handlers() {
  connections_ += enemy_died.connect([this](VornEnemy* enemy, Vec2 at, int essence, bool was_elite) {
    _on_enemy_died(enemy, at, essence, was_elite);
  });
  connections_ += toast_requested.connect([this](std::string message, Color color) { _show_loot_toast(message, color); });
}

void RunController::_show_loot_toast(const std::string& message, Color color, bool sticky) {
  if (hud) hud->show_toast(message, color, sticky);
}

bool RunController::_loot_toast_visible() const { return hud && hud->toast_visible(); }

void RunController::_on_enemy_died(VornEnemy* enemy, Vec2 death_position, int essence, bool was_elite) {
  // 1. The post-boss phases have their own arena clear.
  if (game_state == GameState::PostBossLoot || game_state == GameState::PostBossSaving) return;
  if (!enemy) return;
  // The registry entry is the once-guard: a second notice for the same enemy
  // finds nothing to remove and counts nothing. The grid's stale entry is
  // skipped by every query because the enemy is dead, and gone at the next rebuild.
  enemy->dead = true;
  const bool was_registered = enemy_registry.unregister_enemy(enemy->object_id());
  enemy->queue_free();
  if (!was_registered) return;
  // The previous run's leftovers, between runs: removed, never counted.
  if (game_state == GameState::Menu || game_state == GameState::Result) return;
  // 2.
  if (services_.audio) services_.audio->play_world("enemy_down", SoundPosition{death_position.x, death_position.y});
  ++total_enemies_defeated;
  // 3-4. The boss.
  if (enemy->boss) {
    if (debug_mode) {
      boss_defeated = true;
      _end_run(true);
    } else if (!online_mode) {
      boss_settlement_->begin_solo_victory(enemy);
    }
    return;
  }
  if (debug_mode) return;  // nothing drops in the sandbox
  // 5.
  _generate_enemy_loot(enemy->enemy_kind, death_position, essence, was_elite, "");
}

void RunController::_begin_sandbox_run(const std::string& starter_ability_id) {
  VornHero* first = heroes.empty() ? nullptr : heroes.front();
  const auto& actives = ACTIVE_ABILITY_IDS();
  if (first && !starter_ability_id.empty() && starter_ability_id != "basic_shot" &&
      AbilityCatalog::allowed_for_class(starter_ability_id, first->class_id) &&
      std::find(actives.begin(), actives.end(), starter_ability_id) != actives.end()) {
    first->set_basic_attack_enabled(false);
    first->apply_upgrade(starter_ability_id);
  }
  _start_debug_scenario();
}

}  // namespace vg
