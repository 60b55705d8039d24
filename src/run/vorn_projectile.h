#pragma once
// One shot of a hero's basic attack: an arrow of Revorad or a spore of
// Rivuvovu. It flies straight, hits enemies through a swept test along its
// last step (so a fast shot never skips an enemy), passes through as many
// enemies as the hero's pierce allows and ends at a wall, at the end of its
// lifetime or when its hits are used up. Rivuvovu's finisher is a slower,
// lobbed capsule that hits once and opens a spore cloud where it ends.
//
// The run controller creates the fan of a shot request (create_fan) as its
// children; the projectile reaches it only through the nullable owner hooks.
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/node_2d.h"

namespace vg {

class ActorOwner;
class ProjectileAnimationSprite;
class VornHero;

// What the projectile's animated sprite shows; the presentation layer reads it.
struct ProjectileSpriteState {
  int kind = 0;
  float cell_height = 36.0f;  // display height of one sprite cell
  float scale = 1.0f;
  int frame = 0;              // 0..3
  float lift = 0.0f;          // drawn this far above the ground position (the capsule's lob)
  int interpolation_resets = 0;
};

class VornProjectile : public Node2D {
 public:
  static constexpr float BASE_LIFETIME = 1.55f;
  static constexpr float BASE_HIT_RADIUS = 34.0f;
  static constexpr float REVORAD_VISUAL_HEIGHT = 36.0f;
  static constexpr float RIVUVOVU_VISUAL_HEIGHT = 40.0f;
  static constexpr float CAPSULE_SPRITE_SCALE = 1.16f;
  static constexpr float SLOW_DURATION = 1.2f;
  static constexpr float FRAME_DURATION = 0.075f;
  static constexpr int FRAME_COUNT = 4;
  static constexpr float LOB_DURATION = 0.58f;
  static constexpr float LOB_HEIGHT = 38.0f;
  static constexpr int DRAW_DEPTH = 4;

  VornProjectile();

  Vec2 velocity;
  float damage = 0.0f;
  int remaining_hits = 1;
  int kind = 0;
  float lifetime = BASE_LIFETIME;
  float hit_radius = BASE_HIT_RADIUS;
  std::unordered_set<std::int64_t> _hit_ids;
  NodeRef<VornHero> _source_hero;
  ActorOwner* _world = nullptr;
  float _animation_time = 0.0f;
  ProjectileSpriteState _sprite;
  int attack_style = 0;
  int attack_cast_id = 0;
  int _pellet_index = 0;
  int _pellet_count = 1;

  // Reads the hero's shot style and cast id, so it must run while the hero's
  // `projectile_requested` is being emitted.
  void setup(Vec2 origin, Vec2 direction, float projectile_damage, int projectile_kind, VornHero* source_hero,
             ActorOwner* world, int pellet_index = 0, int pellet_count = 1);

  // The fan of one shot request: `count` projectiles added to `parent` and to
  // the "projectiles" group, spread by 0.16 rad (0.18 for a volley) around the
  // aim. Call it from the handler of the hero's `projectile_requested`.
  static std::vector<VornProjectile*> create_fan(Node& parent, ActorOwner* world, VornHero* hero, Vec2 origin,
                                                 Vec2 direction, float projectile_damage, int count, int kind);
  // Angle offset of pellet `index` of `count` for a shot style.
  static float fan_offset(int index, int count, int style);
  // The world sound of a request: "arrow", "field" (the capsule) or "spore".
  static std::string_view request_sound(int kind, int style);

  // Blocked, out of time or out of hits: it is queued for removal and never
  // acts again, even when more fixed ticks run before the frame ends.
  bool finished() const { return _finished; }
  // The animated look ("Visual"), made by the first setup; it follows `_sprite`.
  ProjectileAnimationSprite* visual() const { return _visual; }
  void sync_visual();
  Vec2 previous_position() const { return previous_position_; }

  void physics_process(double delta) override;
  void tick(float delta);
  void draw(Canvas& canvas) override;

 private:
  void _open_capsule();
  void _finish();

  bool _finished = false;
  ProjectileAnimationSprite* _visual = nullptr;
  Vec2 _visual_base_scale{1.0f, 1.0f};
  Vec2 previous_position_;
};

}  // namespace vg
