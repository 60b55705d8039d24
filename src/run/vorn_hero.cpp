/*
 * Holds one hero's stats and drives its movement, attacks, damage and look. A tick regenerates
 * health, counts down slows, moves by input or glides to the last remote snapshot, chooses pose
 * and tint, advances the basic attack, and passes the result to the sprite through sync_visual.
 * The active flag gates most of this: losing all health clears it and emits defeated, and revive
 * or a remote snapshot with health sets it again. Gear writes straight into the public stat
 * fields, which a table also exposes by name. setup comes first, because it creates the child
 * nodes and assigns base figures that gear then builds on.
 */
#include "run/vorn_hero.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/core/record.h"
#include "platform/render/canvas.h"
#include "abilities/ability_catalog.h"
#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"
#include "presentation/hero_animation_sprite.h"
#include "run/ability_controller.h"
#include "run/actor_owner.h"
#include "run/vorn_class_registry.h"
#include "run/vorn_enemy.h"

namespace vg {

namespace {

const Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};
const Color HURT_TINT{1.0f, 0.55f, 0.55f, 1.0f};
const Color SLOW_TINT{0.48f, 0.72f, 1.0f, 1.0f};
const Color FALLEN_TINT{0.42f, 0.48f, 0.52f, 0.8f};
// A fallen hero has no pose of its own: it is shown as Pose::Attack held on this frame, with
// FALLEN_TINT over it.
constexpr int FALLEN_ATTACK_FRAME = 5;

Vec2 finite_or_zero(Vec2 v) { return v.is_finite() ? v : Vec2{}; }

}  // namespace

// The body is given the address of position and moves the hero through it, which is why
// move_and_slide is followed by no copy back.
VornHero::VornHero() : Node2D("VornHero"), body_(&position, HERO_COLLISION_RADIUS) {
  body_.set_shape_offset(HITBOX_OFFSET);
  body_.set_collision_layer(HERO_COLLISION_LAYER);
  body_.set_collision_mask(HERO_COLLISION_LAYER | OBSTACLE_COLLISION_LAYER);
  previous_position_ = position;
}

VornHero::~VornHero() = default;

void VornHero::setup(int id, const std::string& display_name, int sprite_row) {
  player_id = id;
  hero_name = display_name;
  hero_kind = std::max(0, sprite_row);
  // Both ids come from the class registry, so its table has to be loaded before heroes are set up;
  // otherwise they stay empty.
  hero_id = string_or(VornClassRegistry::hero_by_kind(hero_kind), "id", "");
  class_id = VornClassRegistry::class_id_for_hero(hero_kind);
  // The longest int takes 11 characters, so prefix, underscore and terminator fit well within 24.
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "p%d_", player_id);
  input_prefix = prefix;
  // The order entry is added only while the level is unknown, so a repeated setup does not list
  // the shot twice. This has to precede the assignment below, which creates the level.
  if (!upgrade_levels.count("basic_shot")) upgrade_order.push_back("basic_shot");
  upgrade_levels["basic_shot"] = 1;

  // Damage and cooldown are set only for the signature hero; others keep the values their fields
  // already hold. attack_range is assigned in both branches, so gear applied before setup would
  // lose its range bonus.
  if (is_rivuvovu_signature()) {
    damage = 24.0f;
    attack_cooldown = 1.02f;
    attack_range = 440.0f;
  } else {
    attack_range = 390.0f;
  }

  // Pauses with the world, whatever its parent does.
  set_pause_mode(PauseMode::Stop);
  // These lines bring back the layers that configure_online_control clears for a teammate, so that
  // call has to come after setup.
  body_.set_collision_layer(HERO_COLLISION_LAYER);
  body_.set_collision_mask(HERO_COLLISION_LAYER | OBSTACLE_COLLISION_LAYER);
  body_.set_radius(HERO_COLLISION_RADIUS);
  body_.set_shape_offset(HITBOX_OFFSET);

  revive_indicator_text.clear();
  revive_indicator_color = Color::hex("fff6db");
  revive_indicator_visible = false;

  // The children are created once; a later setup reuses them and only configures the sprite again.
  if (!visual_) {
    visual_ = emplace_child<HeroAnimationSprite>("HeroVisual");
    // The hero stays in sight inside a swarm: its body is drawn over the enemies' bodies.
    visual_->z_index = 1;
    // Drawn after the body, and above the enemies around it.
    overlay_ = emplace_child<Node2D>("HeroOverlay");
    overlay_->z_index = OVERLAY_DEPTH;
    // The callback captures this hero, so the overlay node must not outlive it.
    overlay_->set_draw_callback([this](Canvas& canvas) { draw_overlay(canvas); });
  }
  visual_->configure(hero_kind, HERO_VISUAL_HEIGHT);
  visual_->position = HeroAttackPose::SPRITE_ANCHOR;
  // Forces the next sync to dress the newly configured sprite, even when the list of looks has not
  // changed.
  equipment_shown_ = false;
  sync_visual();

  if (!ability_controller_) {
    ability_controller_ = emplace_child<AbilityController>();
    ability_controller_->configure(*this);
    ability_hooks = ability_controller_;
  }

  add_to_group("heroes");
  queue_redraw();
}

void VornHero::sync_visual() {
  if (!visual_) return;
  // The lists are compared so that gear is applied only on a change. The flag is needed as well,
  // because an empty list equals the initial shown_equipment_ and would otherwise never be
  // applied.
  if (!equipment_shown_ || shown_equipment_ != equipment_visuals) {
    visual_->apply_equipment(equipment_visuals);
    shown_equipment_ = equipment_visuals;
    equipment_shown_ = true;
  }
  const bool attacking = pose == Pose::Attack;
  HeroSpritePose look;
  look.attacking = attacking;
  // An attack while running is the split pose: the legs walk on under the shot.
  look.moving = attacking ? attack_pose.split : pose == Pose::Walk;
  look.walk_frame = _walk_frame;
  look.attack_frame = attacking ? pose_frame : 0;
  // Legs and aim face separately, so a hero can run one way while shooting the other.
  look.leg_left = _leg_facing_left;
  look.aim_left = _aim_facing_left;
  look.upper_offset = attack_pose.upper_offset;
  look.upper_twist = attack_pose.upper_rotation;
  visual_->show_pose(look);
  // A non-finite offset or rotation from the attack pose falls back to the resting anchor and no
  // rotation, so the body stays visible.
  visual_->position = attack_pose.sprite_offset.is_finite() ? attack_pose.sprite_offset : HeroAttackPose::SPRITE_ANCHOR;
  visual_->rotation = is_finite(attack_pose.sprite_rotation) ? attack_pose.sprite_rotation : 0.0f;
  visual_->modulate = tint;
}

void VornHero::configure_online_control(bool is_local) {
  locally_controlled = is_local;
  if (is_local) {
    // The local hero listens to the p1_ actions whatever its player_id is. setup writes a prefix
    // made from the id, so it must not run after this.
    input_prefix = "p1_";
    return;
  }
  // A teammate's replica neither blocks nor is blocked.
  body_.set_collision_layer(0);
  body_.set_collision_mask(0);
}

void VornHero::configure_debug_ai(bool enabled) {
  debug_ai_controlled = enabled;
  // Clears the last direction, so that switching the debug control on does not resume an old walk.
  debug_ai_movement = {};
}

void VornHero::set_physics_space(PhysicsSpace* space) { body_.set_space(space); }

void VornHero::reset_physics_interpolation() {
  previous_position_ = position;
  ++interpolation_resets_;
}

Vec2 VornHero::movement_input() const {
  // Debug control wins over local and remote input. Limiting the length to 1 keeps diagonals from
  // being faster: (1, 1) has length 1.41 and is scaled down to 1.
  if (debug_ai_controlled) return finite_or_zero(debug_ai_movement).limit_length(1.0f);
  if (locally_controlled) {
    if (!movement_reader) return {};
    const Vec2 v = movement_reader(input_prefix + "left", input_prefix + "right", input_prefix + "up",
                                   input_prefix + "down");
    return finite_or_zero(v).limit_length(1.0f);
  }
  // Already checked and limited when set_remote_state stored it.
  return remote_movement;
}

void VornHero::physics_process(double delta_seconds) {
  const float dt = static_cast<float>(delta_seconds);
  if (!is_finite(dt) || dt < 0.0f) return;
  // A fallen hero stands still and none of its timers run, but the sprite is still synced so that
  // its pose and gear stay current.
  if (!active) {
    body_.velocity = {};
    sync_visual();
    return;
  }
  // Taken before anything moves, so it holds where the hero stood at the start of this tick.
  previous_position_ = position;

  // The test against max_health also means that health above the maximum is left alone instead of
  // being cut by the min.
  if (regeneration > 0.0f && health < max_health) health = std::min(max_health, health + regeneration * dt);

  _movement_slow_timer = std::max(0.0f, _movement_slow_timer - dt);
  if (_movement_slow_timer == 0.0f) _movement_slow_multiplier = 1.0f;

  const Vec2 m = movement_input();

  if (debug_ai_controlled || locally_controlled) {
    body_.velocity = m * speed * _movement_slow_multiplier;
    body_.move_and_slide(dt);
  } else {
    // A remote hero is moved by writing its position, not through the body, so no velocity may be
    // left over from earlier.
    body_.velocity = {};
    if (has_remote_position) {
      remote_snapshot_age += dt;
      // The target is carried on along the last known movement, but only for a limited time, so a
      // teammate whose snapshots stop comes to rest instead of running on.
      const float e = std::min(remote_snapshot_age, REMOTE_MAX_EXTRAPOLATION);
      const Vec2 desired = remote_position_target + remote_movement * speed * e;
      if (position.distance_to(desired) > REMOTE_SNAP_DISTANCE) {
        position = desired;
        reset_physics_interpolation();
      } else {
        // Covers a share of the gap that depends on elapsed time, not on the number of ticks, and
        // cannot overshoot. Larger gaps were already handled by the snap above.
        position += (desired - position) * (1.0f - std::exp(-REMOTE_GLIDE_RATE * dt));
      }
    }
  }

  _movement_vector = m;
  // A squared length of 0.01 is a length of 0.1; weaker input counts as standing for the pose and
  // the walk cycle.
  if (m.length_squared() > 0.01f) {
    _walk_timer += dt;
    _walk_frame = static_cast<int>(_walk_timer / WALK_FRAME_DURATION) % 6;
    // Nearly vertical movement keeps the previous facing, so walking straight up or down does not
    // make the legs flip.
    if (std::fabs(m.x) > 0.05f) _leg_facing_left = m.x < 0.0f;
    // A running attack owns the pose. The walk frame above is still counted, because the split
    // pose needs it for the legs.
    if (_attack_animation <= 0.0f) {
      pose = Pose::Walk;
      pose_frame = _walk_frame;
    }
  } else {
    _walk_timer = 0.0f;
    _walk_frame = 0;
    if (_attack_animation <= 0.0f) {
      pose = Pose::Idle;
      pose_frame = 0;
    }
  }

  // The hurt timer is both the tint and the grace period: take_damage refuses hits while it runs.
  // The hurt colour wins over the slow colour.
  _hurt_timer = std::max(0.0f, _hurt_timer - dt);
  if (_hurt_timer > 0.0f) {
    tint = HURT_TINT;
  } else if (_movement_slow_timer > 0.0f) {
    tint = SLOW_TINT;
  } else {
    tint = WHITE;
  }

  // The attack update follows movement and pose choice, and the sync comes last, so the sprite
  // shows what all of them left in this tick.
  _update_basic_attack(dt);
  sync_visual();
}

void VornHero::set_remote_state(Vec2 movement, Vec2 target_position, float remote_health) {
  // A teammate's numbers are taken only when they are usable.
  if (movement.is_finite()) remote_movement = movement.limit_length(1.0f);
  // Each value is judged by itself: an unusable position keeps the old target without discarding
  // the movement or the health that came with it.
  if (target_position.is_finite()) {
    remote_position_target = target_position;
    has_remote_position = true;
    remote_snapshot_age = 0.0f;
  }
  if (!is_finite(remote_health) || remote_health < 0.0f) return;
  health = clampf(remote_health, 0.0f, std::max(0.0f, max_health));
  const bool was_active = active;
  active = health > 0.0f;
  // Only a change of state acts, so repeated snapshots with zero health emit defeated once.
  if (active != was_active) {
    body_.velocity = {};
    if (active) {
      tint = WHITE;
      pose = Pose::Idle;
      pose_frame = 0;
    } else {
      cancel_basic_attack();
      pose = Pose::Attack;
      pose_frame = FALLEN_ATTACK_FRAME;
      tint = FALLEN_TINT;
      sync_visual();
      defeated.emit(this);
    }
  }
  queue_redraw();
}

void VornHero::apply_movement_slow(float strength, float duration) {
  if (!is_finite(strength) || !is_finite(duration)) return;
  // The strongest slow and the longest time are kept independently. The frog's 0.42 leaves 0.58 of
  // the speed, and a weaker slow after it can only prolong that. The cap of 0.75 always leaves a
  // quarter.
  _movement_slow_multiplier = std::min(_movement_slow_multiplier, 1.0f - clampf(strength, 0.0f, 0.75f));
  _movement_slow_timer = std::max(_movement_slow_timer, duration);
}

void VornHero::apply_server_position_correction(Vec2 target_position) {
  apply_server_position_offset(target_position - position);
}

void VornHero::apply_server_position_offset(Vec2 offset) {
  // Only the locally controlled hero is corrected this way; others already follow their snapshots.
  if (!locally_controlled || !offset.is_finite()) return;
  position += offset;
  // Small corrections keep previous_position_, while a large one resets it so that the hero does
  // not appear to slide across the gap.
  if (offset.length() > CORRECTION_SNAP_DISTANCE) reset_physics_interpolation();
}

void VornHero::fall() {
  // Cleared before defeated is emitted, so listeners already find the hero inactive and hits they
  // cause are refused.
  active = false;
  body_.velocity = {};
  cancel_basic_attack();
  pose = Pose::Attack;
  pose_frame = FALLEN_ATTACK_FRAME;
  tint = FALLEN_TINT;
  // Shown at once: a fall may pause the world before the next tick.
  sync_visual();
  defeated.emit(this);
}

void VornHero::revive(float health_fraction) {
  if (active) return;
  if (sfx_player) sfx_player("revive");
  if (!is_finite(health_fraction)) health_fraction = 0.4f;
  // With 120 maximum health and a fraction of 0.4 the hero returns with 48. The floor of 1 keeps a
  // tiny maximum from reviving a hero with almost no health.
  health = std::max(1.0f, max_health * clampf(health_fraction, 0.05f, 1.0f));
  active = true;
  body_.velocity = {};
  // Grants 1.25 s in which take_damage refuses hits, longer than the 0.45 s after an ordinary hit.
  _hurt_timer = 1.25f;
  tint = WHITE;
  pose = Pose::Idle;
  pose_frame = 0;
  revive_indicator_text.clear();
  revive_indicator_visible = false;
  sync_visual();
  queue_redraw();
}

void VornHero::set_revive_indicator(const std::string& text, bool ready) {
  revive_indicator_text = text;
  revive_indicator_color = Color::hex(ready ? "8fe1bd" : "fff6db");
  revive_indicator_visible = !text.empty();
}

void VornHero::take_damage(float amount, VornEnemy* attacker) {
  // A hero controlled elsewhere takes no damage here; its health arrives through set_remote_state.
  if (!active || _hurt_timer > 0.0f || !locally_controlled) return;
  if (!is_finite(amount)) return;
  // The chance is tested before the draw, so a hero that cannot dodge takes nothing from the
  // generator. A dodge gives a short grace of 0.18 s and does not trigger thorns.
  if (combat_rng && dodge_chance > 0.0f && combat_rng->randf() < dodge_chance) {
    _hurt_timer = 0.18f;
    return;
  }
  // Flat armor comes off first, then the percentage. A hit of 20 against 5 armor and 0.2 reduction
  // leaves 15 × 0.8 = 12. Armor above the amount gives 0, not healing.
  const float mitigated = std::max(0.0f, amount - armor) * (1.0f - damage_reduction);
  const float applied = std::min(health, mitigated);
  health = std::max(0.0f, health - applied);
  damage_taken += applied;
  if (applied > 0.0f) {
    if (world_sound_player) world_sound_player("hurt", position);
    if (owner) owner->show_combat_hit(position, applied, true);
  }
  // Thorns answer every hit that got through the grace, even one fully absorbed.
  if (attacker && thorns_damage > 0.0f) attacker->take_damage(thorns_damage, this);
  _hurt_timer = 0.45f;
  // Tested after thorns on purpose of order: their damage may be credited through record_damage,
  // and lifesteal can then lift health above 0 again, in which case the hero does not fall.
  if (health <= 0.0f) fall();
  queue_redraw();
}

void VornHero::heal(float amount) {
  if (!active || !is_finite(amount)) return;
  health = std::min(max_health, health + std::max(0.0f, amount));
  queue_redraw();
}

// Changes health alone; a fallen hero stays inactive until revive is called.
void VornHero::heal_full() {
  health = max_health;
  queue_redraw();
}

void VornHero::record_damage(float amount) {
  if (!is_finite(amount)) return;
  damage_done += std::max(0.0f, amount);
  // An enemy reports the damage it really lost, so overkill heals nothing extra. With lifesteal at
  // 0.12, 50 damage restores 6 health, up to the maximum.
  if (lifesteal > 0.0f && active) health = std::min(max_health, health + std::max(0.0f, amount) * lifesteal);
}

void VornHero::apply_visual_gear(const std::vector<std::string>& base_ids) { equipment_visuals = base_ids; }

// Values are fractions here: 0.1 for speed means ×1.1. Multipliers compound, so two such items
// give 1.21, while chances add up to a ceiling. A name without a branch changes nothing.
void VornHero::apply_gear_modifier(const std::string& name, double v) {
  const float f = static_cast<float>(v);
  if (name == "projectile_speed_multiplier") projectile_speed_multiplier *= 1.0f + f;
  else if (name == "projectile_pierce") projectile_pierce += static_cast<int>(std::clamp(std::trunc(v), -1.0e6, 1.0e6));
  else if (name == "echo_chance") echo_chance = std::min(0.7f, echo_chance + f);
  else if (name == "attack_range") attack_range += f;
  else if (name == "pickup_radius") pickup_radius += f;
  else if (name == "dodge_chance") dodge_chance = std::min(0.55f, dodge_chance + f);
  else if (name == "close_damage_bonus") close_damage_bonus += f;
  else if (name == "slow_strength") slow_strength = std::min(0.7f, slow_strength + f);
  else if (name == "regeneration") regeneration += f;
  else if (name == "xp_multiplier") xp_multiplier *= 1.0f + f;
  else if (name == "duration_multiplier") duration_multiplier *= 1.0f + f;
  else if (name == "lifesteal") lifesteal = std::min(0.12f, lifesteal + f);
  else if (name == "area_multiplier") area_multiplier *= 1.0f + f;
  else if (name == "max_health") max_health += f;
  else if (name == "damage_reduction") damage_reduction = std::min(0.55f, damage_reduction + f);
  else if (name == "focus_gain_multiplier") focus_gain_multiplier *= 1.0f + f;
  else if (name == "armor") armor += f;
  else if (name == "thorns_damage") thorns_damage += f;
  else if (name == "crit_multiplier") crit_multiplier += f;
  else if (name == "speed") speed *= 1.0f + f;
}

// Percent affixes carry whole percentages, so 10 means here what 0.1 means to apply_gear_modifier.
// Flat ones such as armor are added as they are.
void VornHero::apply_gear_affix(const std::string& id, double v) {
  const float f = static_cast<float>(v);
  if (id == "damage_percent") damage *= 1.0f + f / 100.0f;
  else if (id == "max_health") max_health += f;
  else if (id == "armor") armor += f;
  else if (id == "move_speed_percent") speed *= 1.0f + f / 100.0f;
  else if (id == "cooldown_reduction_percent") {
    // An affix of 20 gives a factor of 0.8, and one of 60 stops at 0.55. The floor holds for a
    // single affix; several still multiply together.
    const float m = std::max(0.55f, 1.0f - f / 100.0f);
    attack_cooldown *= m;
    cooldown_multiplier *= m;
  } else if (id == "crit_chance_percent") crit_chance += f / 100.0f;
  else if (id == "pickup_radius") pickup_radius += f;
  else if (id == "area_percent") area_multiplier *= 1.0f + f / 100.0f;
  else if (id == "duration_percent") duration_multiplier *= 1.0f + f / 100.0f;
  else if (id == "gold_find_percent") gold_find_multiplier *= 1.0f + f / 100.0f;
  else if (id == "item_find_percent") {
    // One affix feeds two stats: 25 multiplies item find by 1.25 and adds 0.25 to offer luck.
    item_find_multiplier *= 1.0f + f / 100.0f;
    offer_luck += f / 100.0f;
  } else if (id == "health_regen") regeneration += f;
}

// Bonuses go on top of the current stats and nothing removes earlier ones, so calling this twice
// on the same hero counts the gear twice.
void VornHero::apply_gear(const Record& items) {
  std::vector<std::string> looks;
  std::set<std::string> applied;
  if (items.is_array()) {
    for (const Record& item : items) {
      if (!item.is_object()) continue;
      const std::string base_id = string_or(item, "base_id", "");
      // The look is noted before the checks below, so a duplicate or incompatible item gives no
      // stats but still appears among the visuals.
      if (!base_id.empty()) looks.push_back(base_id);
      std::string identity = string_or(item, "id", "");
      // An item without an id is known by its base, so two such items of the same base count once.
      if (identity.empty()) identity = base_id;
      if (applied.count(identity)) continue;
      if (!VornItemFactory::is_item_compatible_with_hero(item, hero_kind)) continue;
      applied.insert(identity);
      // Held in a local because modifiers points into it while the loop below runs.
      const Record base = VornItemCatalog::base_by_id(base_id);
      const Record* modifiers = nullptr;
      if (base.is_object() && base.contains("intrinsic") && base["intrinsic"].is_object() &&
          base["intrinsic"].contains("modifiers") && base["intrinsic"]["modifiers"].is_object())
        modifiers = &base["intrinsic"]["modifiers"];
      if (modifiers) {
        for (const auto& [name, value] : modifiers->items()) {
          if (value.is_number() && std::isfinite(value.get<double>())) apply_gear_modifier(name, value.get<double>());
        }
      }
      const auto affixes = item.find("affixes");
      if (affixes != item.end() && affixes->is_array()) {
        for (const Record& affix : *affixes) {
          if (!affix.is_object()) continue;
          const auto value = affix.find("value");
          // A NaN or infinite value would spoil a stat for good, since later bonuses multiply or
          // add onto it.
          if (value == affix.end() || !value->is_number() || !std::isfinite(value->get<double>())) continue;
          apply_gear_affix(string_or(affix, "id", ""), value->get<double>());
        }
      }
    }
  }
  equipment_visuals = std::move(looks);
  // Comes after all items, so that every max_health bonus is included in the refill. It also runs
  // when items is not an array.
  health = max_health;
  queue_redraw();
}

int VornHero::get_upgrade_level(const std::string& upgrade_id) const {
  const auto it = upgrade_levels.find(upgrade_id);
  return it == upgrade_levels.end() ? 0 : it->second;
}

std::vector<std::string> VornHero::active_inventory(const std::vector<std::string>& active_ids) const {
  // Fusions come first and unfiltered, followed by the owned abilities in the order of active_ids,
  // without those marked as consumed.
  std::vector<std::string> out = fusion_order;
  for (const std::string& id : active_ids) {
    if (get_upgrade_level(id) > 0 && !is_ability_consumed(id)) out.push_back(id);
  }
  return out;
}

std::vector<std::string> VornHero::passive_inventory(const std::vector<std::string>& active_ids) const {
  std::vector<std::string> out;
  const auto& consumables = AbilityCatalog::CONSUMABLE_IDS();
  // The result follows the order in which upgrades were gained, leaving out active abilities,
  // consumables, and anything at level 0 or consumed.
  for (const std::string& id : upgrade_order) {
    if (std::find(active_ids.begin(), active_ids.end(), id) != active_ids.end()) continue;
    if (std::find(consumables.begin(), consumables.end(), id) != consumables.end()) continue;
    if (get_upgrade_level(id) <= 0 || is_ability_consumed(id)) continue;
    out.push_back(id);
  }
  return out;
}

namespace {

// Ties a stat name to a float or an int member. Exactly one pointer is set in each row; readers
// test real first and then use whole without another check.
struct StatField {
  std::string_view name;
  float VornHero::*real = nullptr;
  int VornHero::*whole = nullptr;
};

// A stat can be reached by name only with a row here; other names read as 0 and refuse writes.
// Whole-number stats put nullptr in the first place.
const StatField STAT_FIELDS[] = {
    {"speed", &VornHero::speed},
    {"max_health", &VornHero::max_health},
    {"health", &VornHero::health},
    {"damage", &VornHero::damage},
    {"attack_cooldown", &VornHero::attack_cooldown},
    {"attack_range", &VornHero::attack_range},
    {"projectile_count", nullptr, &VornHero::projectile_count},
    {"pickup_radius", &VornHero::pickup_radius},
    {"armor", &VornHero::armor},
    {"regeneration", &VornHero::regeneration},
    {"projectile_speed_multiplier", &VornHero::projectile_speed_multiplier},
    {"projectile_pierce", nullptr, &VornHero::projectile_pierce},
    {"crit_chance", &VornHero::crit_chance},
    {"crit_multiplier", &VornHero::crit_multiplier},
    {"dodge_chance", &VornHero::dodge_chance},
    {"lifesteal", &VornHero::lifesteal},
    {"area_multiplier", &VornHero::area_multiplier},
    {"duration_multiplier", &VornHero::duration_multiplier},
    {"cooldown_multiplier", &VornHero::cooldown_multiplier},
    {"thorns_damage", &VornHero::thorns_damage},
    {"execute_threshold", &VornHero::execute_threshold},
    {"echo_chance", &VornHero::echo_chance},
    {"slow_strength", &VornHero::slow_strength},
    {"focus_gain_multiplier", &VornHero::focus_gain_multiplier},
    {"damage_reduction", &VornHero::damage_reduction},
    {"xp_multiplier", &VornHero::xp_multiplier},
    {"close_damage_bonus", &VornHero::close_damage_bonus},
    {"gold_find_multiplier", &VornHero::gold_find_multiplier},
    {"item_find_multiplier", &VornHero::item_find_multiplier},
    {"offer_luck", &VornHero::offer_luck},
    {"offer_hero_bonus", &VornHero::offer_hero_bonus},
};

const StatField* find_stat(std::string_view name) {
  for (const StatField& f : STAT_FIELDS)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace

// Null means either an unknown name or a whole-number stat such as projectile_count, so callers
// have to check before using it.
float VornHero::* VornHero::real_stat_field(std::string_view stat_name) {
  const StatField* f = find_stat(stat_name);
  return f ? f->real : nullptr;
}

double VornHero::stat_value(std::string_view stat_name) const {
  const StatField* f = find_stat(stat_name);
  if (!f) return 0.0;
  return f->real ? static_cast<double>(this->*(f->real)) : static_cast<double>(this->*(f->whole));
}

bool VornHero::set_stat_value(std::string_view stat_name, double value) {
  const StatField* f = find_stat(stat_name);
  if (!f || !std::isfinite(value)) return false;
  if (f->real) {
    this->*(f->real) = static_cast<float>(value);
  } else {
    // Fractions are cut towards zero, 2.9 becoming 2, and the clamp keeps the cast within int
    // range. The ceilings used for gear do not apply to values set here.
    this->*(f->whole) = static_cast<int>(std::clamp(std::trunc(value), -1.0e9, 1.0e9));
  }
  return true;
}

double VornHero::ability_power(const std::string& ability_id) const {
  const auto it = fusion_rarity_bonus.find(ability_id);
  // The bonus counts up to 0.13, so a stored 0.2 turns a power of 50 into 56.5, not 60.
  const double bonus = it == fusion_rarity_bonus.end() ? 0.0 : std::min(0.13, static_cast<double>(it->second));
  return AbilityCatalog::power_for(ability_id) * (1.0 + bonus);
}

void VornHero::cancel_basic_attack() { _reset_attack_cycle(); }

void VornHero::set_basic_attack_enabled(bool enabled) {
  if (enabled == basic_attack_enabled) return;
  basic_attack_enabled = enabled;
  // Disabling drops an attack in progress; enabling only sets the flag.
  if (!enabled) cancel_basic_attack();
}

void VornHero::draw(Canvas& canvas) {
  std::array<Vec2, 24> shadow;
  for (std::size_t i = 0; i < shadow.size(); ++i) {
    const float a = TAU * static_cast<float>(i) / static_cast<float>(shadow.size());
    // Twenty-four points form a flat ellipse, 62 wide and 24 high, centred 14 below the hero's
    // origin.
    shadow[i] = Vec2{std::cos(a) * 31.0f, 14.0f + std::sin(a) * 12.0f};
  }
  canvas.fill_polygon(shadow, Color{0.02f, 0.08f, 0.1f, 0.34f});
  HeroAttackCycle::draw_cue(canvas, *this);
  if (player_id == 2) canvas.stroke_circle({}, 36.0f, Color::hex("ffcf5c"), 3.0f, 40);
  // With the sprite in place the overlay node draws the health bar through its callback, so going
  // on would draw it a second time under the body.
  if (visual_) return;
  // Without the animated body (a hero outside the scene): a disc in the hero's colour and tint.
  const Color body = hero_kind == 1 ? Color::hex("bd8cff") : Color::hex("6dcdf4");
  canvas.fill_circle({0, -22}, 22.0f, body * tint, 28);
  canvas.stroke_circle({0, -22}, 22.0f, Color{0.02f, 0.08f, 0.1f, 0.9f} * tint, 3.0f, 28);
  draw_overlay(canvas);
}

void VornHero::draw_overlay(Canvas& canvas) const {
  canvas.fill_rect({-29, -81, 58, 7}, Color{0.05f, 0.12f, 0.14f, 0.85f});
  // A maximum of zero shows an empty bar instead of dividing by it. At half health the fill is 28
  // of 56 wide, inset by 1 on each side of the back.
  const float fraction = max_health > 0.0f ? clampf(health / max_health, 0.0f, 1.0f) : 0.0f;
  canvas.fill_rect({-28, -80, 56 * fraction, 5}, Color::hex("79e2a6"));
  if (revive_indicator_visible && canvas.fonts()) {
    const Rect2 box{-100, -146, 200, 42};
    TextStyle shadow{18, Color{0.02f, 0.08f, 0.1f, 0.95f}};
    TextStyle text{18, revive_indicator_color};
    // A dark copy shifted by 2 goes underneath, which keeps the text readable on a bright
    // background.
    canvas.draw_text_box(revive_indicator_text, Rect2{box.position + Vec2{2, 2}, box.size}, shadow, HAlign::Center,
                         VAlign::Center);
    canvas.draw_text_box(revive_indicator_text, box, text, HAlign::Center, VAlign::Center);
  }
}

}  // namespace vg
