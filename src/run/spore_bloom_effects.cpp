/*
 * Runs a hero's spore effects: infections on enemies, damaging clouds and short puff rings.
 * Projectile hits create them through on_projectile_hit, and step then advances one private clock,
 * time_, against which expiries and damage ticks are measured. Infections and clouds join a shared
 * tick schedule, while a puff strikes at once; the damage of all three goes through hit, which
 * keeps the totals. Enemies are held by handle and checked again before use, since a hit can kill
 * or remove them. Drawing only reads this state, with the infection markers on a child node of
 * their own.
 */
#include "run/spore_bloom_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "platform/render/canvas.h"
#include "run/actor_owner.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "settings/settings_store.h"

namespace vg {

namespace {

// Absorbs the rounding of summed frame times: a tick due at 1.0 already runs when the clock reads
// 0.99995.
constexpr double TOLERANCE = 0.0001;
constexpr float REDUCED_REDRAW_PERIOD = 0.05f;
constexpr float CLOUD_FADE_SECONDS = 0.55f;
constexpr float MARKER_FADE_SECONDS = 0.4f;

bool standing(const VornEnemy* e) { return e && !e->dead; }

}  // namespace

// Can be called repeatedly: a layer already under the hero is returned as it is, so its running
// effects survive. Other heroes get null.
SporeBloomEffects* SporeBloomEffects::attach(VornHero& hero) {
  if (!hero.is_rivuvovu_signature()) return nullptr;
  if (auto* existing = dynamic_cast<SporeBloomEffects*>(hero.find_child(NODE_NAME, false))) return existing;
  auto* layer = static_cast<SporeBloomEffects*>(hero.add_child(std::make_unique<SporeBloomEffects>()));
  layer->configure(&hero);
  hero.spore_bloom = NodeRef<SporeBloomEffects>(layer);
  return layer;
}

SporeBloomEffects::SporeBloomEffects(std::string name) : Node2D(std::move(name)) {
  set_pause_mode(PauseMode::Stop);
  z_index = -1;  // behind the hero
  // The infection markers float over their enemies' heads, so they are drawn above the crowd.
  markers_ = emplace_child<Node2D>("InfectionMarkers");
  // Needs z_index set first. Taking the layer's -1 away gives the child MARKER_Z + 1, which
  // cancels the parent's offset.
  markers_->z_index = MARKER_Z - z_index;
  markers_->set_draw_callback([this](Canvas& canvas) { draw_markers(canvas); });
}

void SporeBloomEffects::configure(VornHero* hero) {
  hero_ = hero;
  set_pause_mode(PauseMode::Stop);
  z_index = -1;
  queue_redraw();
}

ActorOwner* SporeBloomEffects::world() const { return hero_ ? hero_->owner : nullptr; }

bool SporeBloomEffects::reduced_visuals() const {
  return reduced_visuals_source ? *reduced_visuals_source : SettingsStore::reduced_visuals;
}

// Online, only the device that controls the hero deals the damage; on the others the same effects
// are shown but strike nothing, so a hit is not counted twice. Without a world or offline, an
// active hero is enough.
bool SporeBloomEffects::can_damage() const {
  if (!hero_ || !hero_->active) return false;
  ActorOwner* w = world();
  return !w || !w->online_mode_active() || hero_->locally_controlled;
}

bool SporeBloomEffects::world_offers_queries() const { return world() != nullptr; }

const SporeBloomEffects::Infection* SporeBloomEffects::find_live(const VornEnemy* enemy) const {
  if (!standing(enemy)) return nullptr;
  const auto it = infections_.find(enemy->object_id());
  if (it == infections_.end()) return nullptr;
  // The handle must still point at this very enemy.
  if (it->second.enemy.get() != enemy) return nullptr;
  return &it->second;
}

float SporeBloomEffects::infection_remaining(const VornEnemy* enemy) const {
  const Infection* inf = find_live(enemy);
  if (!inf) return 0.0f;
  // An expired infection stays in the table until the next damage tick removes it, so the
  // difference can be negative and is held at 0.
  return static_cast<float>(std::max(0.0, inf->expires - time_));
}

float SporeBloomEffects::cloud_radius(int index) const {
  if (index < 0 || index >= cloud_count()) return 0.0f;
  return clouds_[static_cast<std::size_t>(index)].radius;
}

void SporeBloomEffects::on_projectile_hit(VornEnemy* enemy, int attack_style, int cast_id, Vec2 impact) {
  if (!hero_ || !hero_->active || !hero_->is_rivuvovu_signature()) return;
  world_ = world();
  // A capsule needs no enemy: it opens its cloud even when the enemy is null or dead, and at the
  // hero when the impact is not finite.
  if (attack_style == STYLE_CAPSULE) {
    open_cloud(impact.is_finite() ? impact : hero_->position);
    return;
  }
  if ((attack_style != STYLE_INFECT && attack_style != STYLE_BURST) || !standing(enemy)) return;

  // Read before the entry below is renewed, or each hit would find the enemy infected. A repeat
  // hit restarts the duration but keeps the pending tick, so rapid hits can neither delay the
  // damage nor add to it.
  const bool was_infected = infection_remaining(enemy) > 0.0f;
  const Infection* old = find_live(enemy);
  const double next_tick = was_infected && old ? old->next_tick : next_damage_tick_;
  Infection& entry = infections_[enemy->object_id()];
  entry.enemy = NodeRef<VornEnemy>(enemy);
  entry.expires = time_ + INFECTION_SECONDS;
  entry.next_tick = next_tick;

  // A puff needs an enemy infected before this hit, and each cast puffs once: if cast 7 strikes
  // three infected enemies, only the first sets it off. Ids of 0 or less never puff.
  if (attack_style == STYLE_BURST && was_infected && cast_id > 0 && !puffed_casts_.count(cast_id)) {
    puffed_casts_.insert(cast_id);
    puff_order_.push_back(cast_id);
    // The set answers the lookup and the queue remembers the order, so both must drop the same
    // oldest id.
    while (static_cast<int>(puff_order_.size()) > MAX_PUFF_CASTS) {
      puffed_casts_.erase(puff_order_.front());
      puff_order_.pop_front();
    }
    const Vec2 at = impact.is_finite() ? impact : enemy->position;
    const float radius = PUFF_RADIUS * hero_->area_multiplier;
    puffs_.push_back(PuffRing{at, PUFF_SECONDS, radius});
    deal_puff(at, radius);
  }
  redraw();
}

void SporeBloomEffects::open_cloud(Vec2 at) {
  const bool bloom = hero_->get_upgrade_level("basic_shot") >= 5;
  Cloud cloud;
  cloud.center = at;
  cloud.radius = (bloom ? BLOOM_RADIUS : CLOUD_RADIUS) * hero_->area_multiplier;
  // Fixed when the cloud opens, so later changes to the hero's damage do not reach it. A hero
  // damage of 80 gives 10 a tick, or 13 from basic_shot level 5.
  cloud.tick_damage = hero_->damage * 0.25f * 0.5f * (bloom ? 1.3f : 1.0f);
  cloud.expires = time_ + CLOUD_SECONDS;
  cloud.next_tick = next_damage_tick_;
  // Clouds are appended in opening order, so the front one is the oldest and goes first when the
  // limit is passed.
  clouds_.push_back(cloud);
  while (static_cast<int>(clouds_.size()) > MAX_CLOUDS) clouds_.erase(clouds_.begin());
  redraw();
}

void SporeBloomEffects::hit(VornEnemy& enemy, float amount, Source source) {
  // Written as a negated comparison so that a NaN amount is refused too. Turning away dead enemies
  // here means a kill is credited once, to the source that dealt the last blow.
  if (enemy.dead || !(amount > 0.0f)) return;
  damage_dealt += enemy.take_damage(amount, hero_);
  if (!enemy.dead) return;
  switch (source) {
    case Source::Infection: ++kills_by_infection; break;
    case Source::Cloud: ++kills_by_cloud; break;
    case Source::Puff: ++kills_by_puff; break;
  }
}

void SporeBloomEffects::deal_puff(Vec2 at, float radius) {
  if (!can_damage() || !world_offers_queries()) return;
  // Snapshot first: a hit may kill and remove enemies while we walk the list.
  std::vector<NodeRef<VornEnemy>> targets;
  for (VornEnemy* e : world()->find_enemies_near(at, radius, MAX_AOE_TARGETS)) targets.emplace_back(e);
  const float amount = hero_->damage * 0.45f;
  for (const auto& ref : targets) {
    if (VornEnemy* e = ref.get(); standing(e)) hit(*e, amount, Source::Puff);
  }
}

void SporeBloomEffects::clear_effects() {
  infections_.clear();
  clouds_.clear();
  puffs_.clear();
  puffed_casts_.clear();
  puff_order_.clear();
  // The clock runs on, so the schedule is set one full period ahead of it. The damage and kill
  // totals are kept.
  next_damage_tick_ = time_ + TICK_SECONDS;
  redraw();
}

bool SporeBloomEffects::anything_shown() const { return !clouds_.empty() || !puffs_.empty() || !infections_.empty(); }

void SporeBloomEffects::redraw() {
  ++redraws;
  queue_redraw();
  if (markers_) markers_->queue_redraw();
}

void SporeBloomEffects::step(float delta) {
  // An inactive hero stops the clock as well, so its effects freeze rather than run out.
  if (!hero_ || !hero_->active) return;
  const float dt = std::isfinite(delta) && delta > 0.0f ? delta : 0.0f;
  world_ = world();
  time_ += dt;
  const bool shown_before = anything_shown();

  for (auto& p : puffs_) p.remaining -= dt;
  std::erase_if(puffs_, [](const PuffRing& p) { return p.remaining <= 0.0f; });

  // A long frame catches up tick by tick, each judged at its own due time rather than at the
  // frame's end. Clouds are removed only afterwards, so one that ended within the frame still gets
  // its last ticks.
  while (next_damage_tick_ <= time_ + TOLERANCE) {
    damage_tick(next_damage_tick_);
    next_damage_tick_ += TICK_SECONDS;
  }
  std::erase_if(clouds_, [this](const Cloud& c) { return c.expires + 0.001 < time_; });

  // The remainder carries over, which keeps the average rate. With reduced visuals and 0.03 s
  // frames from 0, the timer falls to -0.03, redraws and becomes 0.02, then falls to -0.01,
  // redraws and becomes 0.04. The floor of -dt stops idle time from piling up as owed redraws.
  redraw_timer_ = std::max(-dt, redraw_timer_ - dt);
  const bool shown_now = anything_shown();
  // One last redraw wipes the picture once nothing is left to show.
  if (shown_before && !shown_now) {
    redraw();
  } else if (shown_now && redraw_timer_ <= 0.0f) {
    redraw_timer_ += reduced_visuals() ? REDUCED_REDRAW_PERIOD : dt;
    redraw();
  }
}

void SporeBloomEffects::damage_tick(double t) {
  const bool allowed = can_damage();
  // Uses the hero's damage at the time of the tick, unlike a cloud: 120 gives 10.
  const float infection_damage = hero_->damage / 6.0f * 0.5f;
  // Infections: drop the gone and the expired, tick the due.
  std::vector<NodeRef<VornEnemy>> due;
  for (auto it = infections_.begin(); it != infections_.end();) {
    Infection& inf = it->second;
    VornEnemy* e = inf.enemy.get();
    if (!standing(e) || e->object_id() != it->first || inf.expires < t - TOLERANCE) {
      it = infections_.erase(it);
      continue;
    }
    if (t + TOLERANCE >= inf.next_tick) {
      inf.next_tick = t + TICK_SECONDS;
      if (allowed) due.push_back(inf.enemy);
    }
    ++it;
  }
  // Hits wait until the walk over the table is done, so nothing they set off can upset its
  // iterator.
  for (const auto& ref : due) {
    if (VornEnemy* e = ref.get(); standing(e)) hit(*e, infection_damage, Source::Infection);
  }

  if (!allowed || !world_offers_queries()) return;
  // Clouds: one pass, each enemy struck once by the strongest cloud covering it.
  std::vector<std::pair<NodeRef<VornEnemy>, float>> struck;
  std::map<std::int64_t, std::size_t> index;
  for (Cloud& c : clouds_) {
    if (t + TOLERANCE < c.next_tick || c.expires < t - TOLERANCE) continue;
    c.next_tick = t + TICK_SECONDS;
    for (VornEnemy* e : world()->find_enemies_near(c.center, c.radius, MAX_AOE_TARGETS)) {
      if (!standing(e)) continue;
      // Maps an enemy to its row in struck; the size is taken before the row is appended, so it is
      // that row's index. Under clouds of 10 and 13 an enemy takes 13, not 23.
      const auto [it, fresh] = index.emplace(e->object_id(), struck.size());
      if (fresh) {
        struck.emplace_back(NodeRef<VornEnemy>(e), c.tick_damage);
      } else {
        struck[it->second].second = std::max(struck[it->second].second, c.tick_damage);
      }
    }
  }
  for (const auto& [ref, amount] : struck) {
    if (VornEnemy* e = ref.get(); standing(e)) hit(*e, amount, Source::Cloud);
  }
}

void SporeBloomEffects::draw_markers(Canvas& canvas) const {
  if (infections_.empty()) return;
  const bool reduced = reduced_visuals();
  const float clock = static_cast<float>(time_);
  canvas.push_transform(markers_->global_transform().inverse());
  int markers = 0;
  for (const auto& [id, inf] : infections_) {
    if (markers >= MAX_MARKERS) break;
    const VornEnemy* e = inf.enemy.get();
    if (!standing(e)) continue;
    const float left = static_cast<float>(inf.expires - time_);
    const float fade = clampf(left / MARKER_FADE_SECONDS, 0.0f, 1.0f);
    if (!(fade > 0.0f)) continue;
    // Counted only once a marker is sure to be drawn, so dead or faded entries use up none of the
    // limit.
    ++markers;
    const Vec2 mark = e->position + Vec2{0.0f, -33.0f};
    const int dots = reduced ? 1 : 3;
    for (int d = 0; d < dots; ++d) {
      const float a = clock * 1.7f + TAU * static_cast<float>(d) / 3.0f;
      canvas.fill_circle(mark + Vec2::from_angle(a) * 9.0f, 2.6f, Color(0.55f, 0.95f, 0.45f, 0.8f * fade), 10);
    }
  }

  canvas.pop_transform();
}

void SporeBloomEffects::draw(Canvas& canvas) {
  if (!anything_shown()) return;
  const bool reduced = reduced_visuals();
  const float clock = static_cast<float>(time_);
  // Everything is placed in world positions, whatever the hero's place.
  canvas.push_transform(global_transform().inverse());

  for (const Cloud& c : clouds_) {
    const float fade = clampf(static_cast<float>(c.expires - time_) / CLOUD_FADE_SECONDS, 0.0f, 1.0f);
    if (!(fade > 0.0f)) continue;
    canvas.fill_circle(c.center, c.radius, Color(0.42f, 0.73f, 0.91f, 0.17f * fade), reduced ? 24 : 48);
    if (!reduced) canvas.fill_circle(c.center, c.radius * 0.72f, Color(0.5f, 0.8f, 0.73f, 0.1f * fade), 40);
    canvas.stroke_circle(c.center, c.radius, Color(0.7f, 0.52f, 0.95f, 0.55f * fade), 2.5f, reduced ? 24 : 48);
    if (reduced) continue;
    for (int i = 0; i < 12; ++i) {
      // The twelve motes share four orbits, at 0.3, 0.46, 0.62 and 0.78 of the radius, and
      // neighbours turn in opposite directions.
      const float orbit = (0.3f + 0.16f * static_cast<float>(i % 4)) * c.radius;
      const float angle = TAU * static_cast<float>(i) / 12.0f + clock * (i % 2 == 0 ? 0.3f : -0.22f);
      const float bob = 5.0f * std::sin(clock * 2.2f + static_cast<float>(i) * 1.7f);
      const Vec2 at = c.center + Vec2::from_angle(angle) * orbit + Vec2{0.0f, bob};
      canvas.fill_circle(at, i % 3 == 0 ? 3.5f : 2.3f, Color(0.78f, 0.96f, 0.72f, 0.58f * fade), 10);
    }
  }

  for (const PuffRing& p : puffs_) {
    // Runs from 0 to 1 over the puff's life: halfway, the ring stands at 0.625 of its radius with
    // half its starting opacity.
    const float k = clampf(1.0f - p.remaining / PUFF_SECONDS, 0.0f, 1.0f);
    const float r = p.radius * (0.25f + 0.75f * k);
    canvas.stroke_circle(p.center, r, Color(0.75f, 0.42f, 0.91f, 0.72f * (1.0f - k)), 4.0f, reduced ? 24 : 40);
  }
  canvas.pop_transform();
}

}  // namespace vg
