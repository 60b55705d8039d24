/*
 * Times and fires the hero's base abilities, keeps the spore fields and draws the halo and the
 * fields. configure() must run before the first step with a hero, since step() uses the expanded
 * controller it creates. A step runs the timers down, pulses existing fields, fires the base
 * abilities that are ready and then ticks the expanded controller. Stats are looked up anew from
 * rank and hero at each use, and damage dealt here goes through _hit(), which keeps the kill
 * counts.
 */
#include "run/ability_controller.h"

#include <algorithm>
#include <cmath>

#include "abilities/ability_effect_sink.h"
#include "abilities/ability_expansion.h"
#include "platform/render/canvas.h"
#include "presentation/ability_vfx.h"
#include "run/actor_owner.h"
#include "run/expanded_ability_controller.h"
#include "run/timer_allowance.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "settings/settings_store.h"

namespace vg {

const std::vector<std::string>& AbilityController::BASE_ACTIVE_IDS() {
  // The order is the firing order within a step, and each id has its own branch in fire_base();
  // one without a branch would only start its cooldown.
  static const std::vector<std::string> ids = {"thorn_halo",  "sunseed",        "root_pulse",    "fireflies",
                                               "spore_field", "moon_boomerang", "guardian_wisp", "vorn_nova"};
  return ids;
}

namespace {

// The run's effect nodes, spawned into the hero's parent.
class RunAbilityEffects final : public AbilityEffectSink {
 public:
  bool spawn(Node* parent, const std::string& id, Vec2 at, float diameter, float duration) override {
    return AbilityVfx::spawn(parent, id, at, diameter, duration) != nullptr;
  }
  bool spawn_shape(Node* parent, const std::string& id, Vec2 origin, const AbilityShape& shape,
                   float duration) override {
    return AbilityVfx::spawn_shape(parent, id, origin, shape, duration) != nullptr;
  }
};

}  // namespace

AbilityEffectSink& AbilityController::run_effects() {
  static RunAbilityEffects effects;
  return effects;
}

AbilityController::AbilityController() : Node2D("AbilityController"), effects(&run_effects()) {}
AbilityController::~AbilityController() = default;

void AbilityController::configure(VornHero& owner) {
  hero = &owner;
  set_pause_mode(PauseMode::Stop);
  z_index = DRAW_LAYER;
  if (!_expanded) {
    _expanded = emplace_child<ExpandedAbilityController>();
    _expanded->configure(*this);
  }
}

// ---------------------------------------------------------------- hooks

void AbilityController::set_weapon_level(const std::string& ability_id, int rank) {
  // Only a newly gained ability gets the starting delay; a rank-up leaves the running cooldown
  // alone. The test must come before the level is stored, or nothing would look new.
  if (!weapon_levels.count(ability_id)) _timers[ability_id] = NEW_ABILITY_DELAY;
  weapon_levels[ability_id] = rank;
  queue_redraw();
}

void AbilityController::unlock_fusion(const std::string& fusion_id) {
  synergies[fusion_id] = true;
  queue_redraw();
}

bool AbilityController::has_synergy(const std::string& union_id) const {
  const auto it = synergies.find(union_id);
  return it != synergies.end() && it->second;
}

double AbilityController::cooldown_fraction(const std::string& ability_id) const {
  const auto timer = _timers.find(ability_id);
  const auto full = cooldowns_.find(ability_id);
  // An ability that has not started a cooldown yet has no full length on record and reads 0. After
  // that, 1.5 left of 6 gives 0.25, and a timer below zero is clamped to 0.
  if (timer == _timers.end() || full == cooldowns_.end() || !(full->second > 0.0f)) return 0.0;
  return std::clamp(static_cast<double>(timer->second) / full->second, 0.0, 1.0);
}

float AbilityController::halo_radius() const { return _stats("thorn_halo", _level("thorn_halo")).radius; }

float AbilityController::spore_radius(const SporeField& field) const {
  return _stats("spore_field", field.level).radius;
}

void AbilityController::stop_and_hide() {
  stopped_ = true;
  hide();
}

// ---------------------------------------------------------------- helpers

bool AbilityController::_ready_to_fire(const std::string& ability_id) const {
  if (_level(ability_id) <= 0) return false;
  const auto it = _timers.find(ability_id);
  // Rounding dust of the tick counts as run out.
  return it == _timers.end() || it->second <= TIMER_ALLOWANCE_F;
}

int AbilityController::_level(const std::string& ability_id) const {
  const auto it = weapon_levels.find(ability_id);
  return it == weapon_levels.end() ? 0 : it->second;
}

ActorOwner* AbilityController::_world() const { return hero ? hero->owner : nullptr; }

std::vector<VornEnemy*> AbilityController::_nearby(Vec2 origin, float radius, int limit) const {
  ActorOwner* world = _world();
  if (!world) return {};
  std::vector<VornEnemy*> found = world->find_enemies_near(origin, radius, limit);
  // Dead enemies are removed after the limit was applied, so fewer than `limit` may come back.
  std::erase_if(found, [](const VornEnemy* e) { return !e || e->dead; });
  return found;
}

void AbilityController::_start_cooldown(const std::string& ability_id, float cooldown) {
  _timers[ability_id] = cooldown;
  cooldowns_[ability_id] = cooldown;
}

AbilityStats AbilityController::_stats(const std::string& ability_id, int rank) const {
  if (!hero) return {};
  return AbilityStats::from_record(AbilityExpansion::stats(ability_id, rank, *hero));
}

void AbilityController::_play_sound(const std::string& ability_id, Vec2 at) {
  if (ability_sound) ability_sound(ability_id, at);
}

// Plays the sound even when no effect can be spawned. _spawn_shape() plays none, so fire_base()
// does that separately for the boomerang.
void AbilityController::_spawn_vfx(const std::string& ability_id, Vec2 at, float diameter, float duration) {
  _play_sound(ability_id, at);
  Node* parent = hero ? hero->parent() : nullptr;
  if (effects && parent) effects->spawn(parent, ability_id, at, diameter, duration);
}

void AbilityController::_spawn_shape(const std::string& ability_id, Vec2 origin, const AbilityShape& shape,
                                     float duration) {
  Node* parent = hero ? hero->parent() : nullptr;
  if (effects && parent) effects->spawn_shape(parent, ability_id, origin, shape, duration);
}

float AbilityController::_hit(VornEnemy& enemy, float amount, const std::string& source_id) {
  // An enemy already dead takes nothing, which also keeps one death from being counted twice in
  // kills_by_source.
  if (enemy.dead) return 0.0f;
  const float applied = enemy.take_damage(amount, hero);
  if (enemy.dead) ++kills_by_source[source_id];
  return applied;
}

bool AbilityController::reduced_visuals() const {
  return reduced_visuals_source ? *reduced_visuals_source : SettingsStore::reduced_visuals;
}

// ---------------------------------------------------------------- step

void AbilityController::physics_process(double delta) {
  const float dt = static_cast<float>(delta);
  // A NaN would stick in every timer it was subtracted from, and a negative delta would lengthen
  // them.
  if (std::isfinite(dt) && dt >= 0.0f) step(dt);
}

void AbilityController::step(float delta) {
  // A downed hero's abilities stand still until it stands again.
  if (stopped_ || !hero || !hero->active) return;
  // Nothing gained yet: nothing to time, fire or draw.
  if (weapon_levels.empty() && _fields.empty() && _expanded->fields.empty()) return;
  // In radians, faster with rank: rank 3 turns at 2.4 + 0.54 = 2.94 a second.
  _orbit_phase += delta * (2.4f + 0.18f * static_cast<float>(_level("thorn_halo")));
  for (const auto& [id, rank] : weapon_levels) _timers[id] -= delta;
  // Fields are pulsed before new ones are cast, so a field cast in this step gets its first pulse
  // in the next.
  update_spore_fields(delta);
  for (const std::string& id : BASE_ACTIVE_IDS())
    if (_ready_to_fire(id)) fire_base(id);
  _expanded->tick(delta);
  if (!weapon_levels.empty()) queue_redraw();
}

void AbilityController::fire_base(const std::string& id) {
  const AbilityStats s = _stats(id, _level(id));
  // The cooldown starts whether or not the ability finds a target.
  _start_cooldown(id, s.cooldown);
  const Vec2 at = hero->position;

  if (id == "thorn_halo") {
    _spawn_vfx(id, at, 2.0f * s.radius, 0.34f);
    for (VornEnemy* e : _nearby(at, s.radius)) _hit(*e, s.damage, id);
  } else if (id == "sunseed") {
    _spawn_vfx(id, at, 56.0f, 0.52f);
    // Plain shots: no style, no cast id while they are requested.
    const int style = hero->projectile_attack_style;
    const int cast = hero->projectile_attack_cast_id;
    hero->projectile_attack_style = 0;
    hero->projectile_attack_cast_id = 0;
    // Shots spread evenly over the full circle, starting along the x axis: a count of 8 sets them
    // 45 degrees apart, each starting 28 units out. A count of 0 skips the loop and its division.
    const int count = std::max(0, s.count);
    for (int i = 0; i < count; ++i) {
      const Vec2 direction = Vec2::from_angle(TAU * static_cast<float>(i) / static_cast<float>(count));
      hero->projectile_requested.emit(hero, at + direction * 28.0f, direction, s.damage, 1, hero->hero_kind);
    }
    // Both values belong to the hero's own attacks, so the borrowed zeros must not outlive the
    // volley.
    hero->projectile_attack_style = style;
    hero->projectile_attack_cast_id = cast;
  } else if (id == "root_pulse") {
    _play_sound(id, at);
    // This branch hits nobody itself; the pulse becomes a field of the expanded controller, with a
    // circle as its shape.
    _expanded->_field(id, at, AbilityShape::circle(s.radius), s, false);
  } else if (id == "fireflies") {
    for (VornEnemy* e : _nearby(at, s.radius, std::max(0, s.count))) {
      if (e->dead) continue;
      _spawn_vfx(id, e->position, 36.0f, 0.48f);
      _hit(*e, s.damage, id);
    }
  } else if (id == "spore_field") {
    ActorOwner* world = _world();
    VornEnemy* target = world ? world->find_nearest_enemy(at, hero->attack_range) : nullptr;
    // At the cap no field is placed, though the cooldown has already begun. Otherwise it lands on
    // the nearest living enemy in attack range, or at the hero's position when there is none.
    if (static_cast<int>(_fields.size()) < MAX_SPORE_FIELDS) {
      SporeField field;
      field.position = target && !target->dead ? target->position : at;
      field.remaining = s.duration;
      field.tick = 0.0f;
      // The rank is stored with the field, so a later rank-up changes only fields cast after it.
      field.level = _level(id);
      _fields.push_back(field);
    }
  } else if (id == "moon_boomerang") {
    _play_sound(id, at);
    const AbilityShape ring = AbilityShape::ring(s.radius, s.inner_radius);
    _spawn_shape(id, at, ring, 0.65f);
    // The search covers the full disc; the ring test then drops enemies inside the inner radius.
    for (VornEnemy* e : _nearby(at, s.radius))
      if (!e->dead && AbilityGeometry::contains(e->position, at, ring)) _hit(*e, s.damage, id);
  } else if (id == "guardian_wisp") {
    // Healing needs no target. It is capped at full health, so 95 of 100 healed by 10 ends at 100,
    // and a negative heal counts as 0.
    hero->health = std::min(hero->max_health, hero->health + std::max(0.0f, s.heal));
    ActorOwner* world = _world();
    VornEnemy* target = world ? world->find_nearest_enemy(at, s.radius) : nullptr;
    if (target && !target->dead) {
      _spawn_vfx(id, target->position, 36.0f, 0.5f);
      _hit(*target, s.damage, id);
    }
  } else if (id == "vorn_nova") {
    hero->health = std::min(hero->max_health, hero->health + std::max(0.0f, s.heal));
    _spawn_vfx(id, at, 2.0f * s.radius, 0.78f);
    for (VornEnemy* e : _nearby(at, s.radius)) _hit(*e, s.damage, id);
  }
}

void AbilityController::update_spore_fields(float delta) {
  // Runs from the back so that erasing a field moves only ones already handled.
  for (std::size_t n = _fields.size(); n-- > 0;) {
    const AbilityStats s = _stats("spore_field", _fields[n].level);
    SporeField& field = _fields[n];
    field.remaining -= delta;
    field.tick -= delta;
    if (has_synergy("mycelial_sea")) field.position = field.position.move_toward(hero->position, MYCELIAL_DRIFT_SPEED * delta);
    if (field.tick <= TIMER_ALLOWANCE_F) {
      // The timer restarts in full. At 60 steps a second, a field lasting 3 seconds with a tick of
      // 1 pulses in its updates 1, 61 and 121 and ends in update 180.
      field.tick = s.tick;
      const Vec2 at = field.position;
      _spawn_vfx("spore_field", at, 2.0f * s.radius, 0.55f);
      for (VornEnemy* e : _nearby(at, s.radius)) _hit(*e, s.damage, "spore_field");
    }
    // After the tick, so a field that ends on a tick still deals it.
    if (_fields[n].remaining <= TIMER_ALLOWANCE_F) _fields.erase(_fields.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// ---------------------------------------------------------------- drawing

void AbilityController::draw(Canvas& canvas) {
  if (!hero) return;
  if (const int rank = _level("thorn_halo"); rank > 0) {
    const float r = halo_radius();
    canvas.stroke_circle({}, r, Color(0.56f, 0.88f, 0.74f, 0.32f), 1.5f);
    // Rank 3 draws 5 leaves, 72 degrees apart; each is a diamond 10 units long, pointing outwards,
    // and 7 wide.
    const int leaves = 2 + rank;
    const Color leaf = Color::hex("8fe1bd");
    for (int i = 0; i < leaves; ++i) {
      const float a = _orbit_phase + TAU * static_cast<float>(i) / static_cast<float>(leaves);
      const Vec2 c = Vec2::from_angle(a) * r;
      const Vec2 up = Vec2::from_angle(a) * 5.0f;
      const Vec2 side = Vec2::from_angle(a + PI / 2) * 3.5f;
      const Vec2 diamond[] = {c + up, c + side, c - up, c - side};
      canvas.fill_polygon(diamond, leaf);
    }
  }
  for (const SporeField& field : _fields) {
    const Vec2 at = field.position - hero->position;
    const float r = spore_radius(field);
    canvas.fill_circle(at, r, Color(0.49f, 0.22f, 0.68f, 0.12f));
    canvas.stroke_circle(at, r, Color(0.75f, 0.42f, 0.91f, 0.55f), 3.0f);
  }
}

}  // namespace vg
