// The run controller's spawning: the director step of the fixed-rate tick,
// normal and elite enemies, vanguards, sandbox enemies on their ring and the
// sandbox's scenario. The pacing itself is RunDirector's.
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/pcg32.h"
#include "run/run_controller.h"
#include "run/run_director.h"
#include "run/vorn_enemy.h"

namespace vg {
namespace {

class ControllerSpawnPort : public DirectorSpawnPort {
 public:
  explicit ControllerSpawnPort(RunController& controller) : c_(controller) {}
  int registered_enemy_count() override { return static_cast<int>(c_.enemy_registry.size()); }
  bool spawn_enemy(bool elite) override { return c_._spawn_enemy(elite); }
  void spawn_vanguard() override { c_._spawn_vanguard(); }
  bool spawn_boss() override { return c_._spawn_boss(); }

 private:
  RunController& c_;
};

}  // namespace

double RunController::_frog_spawn_chance(double run_elapsed, int dungeon_index) const {
  return RunDirector::frog_chance(run_elapsed, dungeon_index);
}

void RunController::_run_director_spawns(double delta) {
  ControllerSpawnPort port(*this);
  RunDirector::advance_spawns({spawn_timer, next_elite_at, midboss_events, boss_spawned}, elapsed, selected_dungeon,
                              delta, port);
}

bool RunController::_world_spawning_blocked() {
  OnlineClient* online = services().online.get();
  if (!online_mode || !online || !online->world_rules_enabled()) return false;
  const bool host = online_host_device_id == online_local_device_id;
  return !host || !online->world_transport_ready();
}

bool RunController::_world_shared() {
  OnlineClient* online = services().online.get();
  return online_mode && online && online->world_rules_enabled();
}

VornEnemy* RunController::_add_enemy(Vec2 at) {
  auto* enemy = emplace_child<VornEnemy>();
  enemy->owner = this;
  enemy->rng = &services().random;
  if (AudioDirector* audio = services().audio.get())
    enemy->world_sound_player = [audio](std::string_view key, Vec2 p) { audio->play_world(key, {p.x, p.y}); };
  enemy->position = at;
  enemy->reset_motion_interpolation();
  return enemy;
}

void RunController::_register_spawned_enemy(VornEnemy& enemy, bool publish) {
  enemy_registry.register_enemy(&enemy);
  enemy.died.connect_forever([this](VornEnemy* e, Vec2 at, int essence, bool was_elite) {
    enemy_died.emit(e, at, essence, was_elite);
  });
  if (publish && _world_shared()) world_enemy_spawned_by_host.emit(&enemy);
}

bool RunController::_spawn_enemy(bool elite) {
  // 1. In the shared world only the host spawns, and only with its socket open.
  if (_world_spawning_blocked()) return false;
  // 2.
  const Vec2 at = _find_hidden_spawn_position(28.0f);
  if (!at.is_finite()) return false;
  // 3.
  VornEnemy* enemy = _add_enemy(at);
  // 4. One draw after the spawn search's.
  const double frog = _frog_spawn_chance(elapsed, selected_dungeon);
  const double moth = RunDirector::moth_chance(elapsed, selected_dungeon);
  const double u = services().random.randd();
  const int kind = RunDirector::choose_kind(u, frog, moth, elite);
  // 5-7.
  enemy->setup(kind, elapsed, elite, selected_dungeon);
  _register_spawned_enemy(*enemy, true);
  return true;
}

void RunController::_spawn_vanguard() {
  if (_world_spawning_blocked()) return;
  if (static_cast<int>(enemy_registry.size()) >= RunDirector::MAX_NORMAL_MOBS) return;
  const Vec2 at = _find_hidden_spawn_position(35.0f);
  if (!at.is_finite()) return;
  VornEnemy* enemy = _add_enemy(at);
  enemy->setup(1, elapsed, true, selected_dungeon);
  enemy->make_vanguard();
  _register_spawned_enemy(*enemy, true);
  toast_requested.emit("BROOD VANGUARD \u2014 BREAK THE ENCIRCLEMENT", CORAL);
}

void RunController::_spawn_debug_enemy(int kind, int index) {
  const float ring = index % 2 == 0 ? 330.0f : 455.0f;
  const float angle = TAU * static_cast<float>(index) / 10.0f;
  Vec2 at = ARENA_BOUNDS.grow(-35.0f).clamp(_party_center() + Vec2::from_angle(angle) * ring);
  at = resolve_environment_position(at, 28.0f);
  VornEnemy* enemy = _add_enemy(at);
  enemy->setup(kind, elapsed, false, selected_dungeon);
  enemy->reset_motion_interpolation();
  // Sandbox enemies stay on this device.
  _register_spawned_enemy(*enemy, false);
}

void RunController::_update_director_phase() {
  // A run starts at phase -1, so its first tick names the phase it starts in.
  // Once the boss stands the phases are over.
  if (boss_spawned) return;
  const int phase = RunDirector::phase_index(elapsed, selected_dungeon);
  if (phase == director_phase) return;
  director_phase = phase;
  const std::string name = RunDirector::phase_name(selected_dungeon, phase);
  if (!name.empty()) toast_requested.emit(name, MINT);
}

void RunController::_start_debug_scenario() {
  // 1. The full ten minutes of chapter 0: the last phase, so no phase toast follows.
  selected_dungeon = 0;
  elapsed = RunDirector::duration(0);
  director_phase = RunDirector::phase_index(elapsed, 0);
  // 2. No waves and no elites.
  spawn_timer = 9999.0;
  next_elite_at = std::numeric_limits<double>::infinity();
  // 3. Ten enemies on a ring: frost frog, beetle, lantern moth, frost frog, ...
  for (int i = 0; i < 10; ++i) _spawn_debug_enemy(i % 3, i);
  // 4.
  _rebuild_enemy_grid();
  // 5. The boss at once; without a hidden spot the director retries from the next tick.
  if (_spawn_boss()) boss_spawned = true;
  // 6.
  toast_requested.emit("DEBUG SANDBOX \u2022 10-MINUTE THREAT \u2022 NO REWARDS", VIOLET);
}

}  // namespace vg
