// The run controller's handler of a hero's shot request: one world sound and
// the fan of projectiles, created as the controller's children while the
// hero's shot style and cast id are still set.
#include "presentation/audio_director.h"
#include "run/run_controller.h"
#include "run/services.h"
#include "run/vorn_hero.h"
#include "run/vorn_projectile.h"

namespace vg {

void RunController::_on_projectile_requested(VornHero* hero, Vec2 origin, Vec2 direction, float projectile_damage,
                                             int count, int kind) {
  // The post-boss loot phase makes neither sound nor shots.
  if (game_state == GameState::PostBossLoot || game_state == GameState::PostBossSaving) return;
  if (!hero || !origin.is_finite() || !direction.is_finite()) return;
  if (services_.audio) {
    const std::string_view key = VornProjectile::request_sound(kind, hero->projectile_attack_style);
    services_.audio->play_world(key, SoundPosition{origin.x, origin.y});
  }
  VornProjectile::create_fan(*this, this, hero, origin, direction, projectile_damage, count, kind);
}

}  // namespace vg
