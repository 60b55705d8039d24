#pragma once
// Every hero's active abilities: one cooldown per ability, the eight base
// actives fired on their own whenever they have a rank and their timer has
// run out, the base spore fields and, through its expansion controller, the
// twelve expansion actives and every timed area field.
//
// The hero's setup creates it as a child (drawn three layers above the hero)
// and points its `ability_hooks` at it. Numbers come from the area ability
// stats at every cast, so every change of the hero shows at the next cast.
// Targets come from the owner's enemy grid; hits go through the enemy's
// `take_damage` with the hero as the source, the same kill path as a shot.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "abilities/ability_geometry.h"
#include "abilities/ability_stats.h"
#include "platform/core/math.h"
#include "platform/core/record.h"
#include "platform/scene/node_2d.h"
#include "run/hero_ability_hooks.h"

namespace vg {

class ActorOwner;
class AbilityEffectSink;
class ExpandedAbilityController;
class VornEnemy;
class VornHero;

class AbilityController : public Node2D, public HeroAbilityHooks {
 public:
  static constexpr int MAX_SPORE_FIELDS = 16;
  static constexpr float NEW_ABILITY_DELAY = 0.25f;
  static constexpr int DRAW_LAYER = 3;
  static constexpr float MYCELIAL_DRIFT_SPEED = 48.0f;

  // In firing order.
  static const std::vector<std::string>& BASE_ACTIVE_IDS();

  struct SporeField {
    Vec2 position;
    float remaining = 0.0f;
    float tick = 0.0f;
    int level = 1;  // the rank at planting, kept for the field's life
  };

  AbilityController();
  ~AbilityController() override;

  VornHero* hero = nullptr;
  std::map<std::string, int> weapon_levels;
  std::map<std::string, bool> synergies;
  std::map<std::string, float> _timers;
  float _orbit_phase = 0.0f;
  std::vector<SporeField> _fields;

  // --- wiring (the run controller sets these; all optional) ---
  // The effect layer (the run's ability effects unless a test replaces it); none
  // draws no effects. Sounds and damage happen all the same.
  AbilityEffectSink* effects = nullptr;
  static AbilityEffectSink& run_effects();
  // Plays an ability's sound at a world point.
  std::function<void(std::string_view ability_id, Vec2 at)> ability_sound;
  // The settings' reduced-visuals switch; none reads the process-wide setting.
  const bool* reduced_visuals_source = nullptr;

  // Kills by the ability that dealt the killing hit (sunseed's seeds are shots).
  std::map<std::string, int> kills_by_source;

  void configure(VornHero& owner);
  ExpandedAbilityController& expanded() { return *_expanded; }
  const ExpandedAbilityController& expanded() const { return *_expanded; }

  // --- HeroAbilityHooks ---
  void set_weapon_level(const std::string& ability_id, int rank) override;
  void refresh_synergies() override {}
  void unlock_fusion(const std::string& fusion_id) override;
  bool has_synergy(const std::string& union_id) const override;
  // The share of the ability's cooldown still to run: 0 (ready, or not timed) to 1 (just fired).
  double cooldown_fraction(const std::string& ability_id) const override;

  float halo_radius() const;
  float spore_radius(const SporeField& field) const;

  // The loot phase after the boss: nothing fires, nothing shows.
  void stop_and_hide();
  bool stopped() const { return stopped_; }

  // --- what the expansion controller uses ---
  bool _ready_to_fire(const std::string& ability_id) const;
  int _level(const std::string& ability_id) const;
  // Living enemies within radius of origin, in the grid's scan order; none without a world.
  std::vector<VornEnemy*> _nearby(Vec2 origin, float radius, int limit = 999) const;
  ActorOwner* _world() const;
  // Writes a cast's cooldown into the timer (and remembers it for the HUD's sweep).
  void _start_cooldown(const std::string& ability_id, float cooldown);
  // The stats record of an area active at a rank for the hero, read into numbers.
  AbilityStats _stats(const std::string& ability_id, int rank) const;
  // Sound at the point, then a circle effect.
  void _spawn_vfx(const std::string& ability_id, Vec2 at, float diameter, float duration = 0.55f);
  void _spawn_shape(const std::string& ability_id, Vec2 origin, const AbilityShape& shape, float duration);
  void _play_sound(const std::string& ability_id, Vec2 at);
  // One hit with the hero as the source; a kill is counted for `source_id`.
  float _hit(VornEnemy& enemy, float amount, const std::string& source_id);
  bool reduced_visuals() const;

  // The fixed-rate step (the tree calls it through physics_process; tests call it directly).
  void step(float delta);
  void physics_process(double delta) override;
  void draw(Canvas& canvas) override;

 private:
  void fire_base(const std::string& ability_id);
  void update_spore_fields(float delta);

  ExpandedAbilityController* _expanded = nullptr;
  std::map<std::string, float> cooldowns_;
  bool stopped_ = false;
};

}  // namespace vg
