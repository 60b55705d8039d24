#pragma once
// What lingers after the spore caster's signature shots: infections that tick,
// puffs that splash on an already infected enemy, and ground clouds that hurt
// whoever stands in them. One node per spore-caster hero, a child of it named
// "SporeBloomEffects", drawn behind the hero. Everything runs on the node's own
// clock, which advances only while the step runs (hero standing, world not
// paused), with one shared half-second damage clock for infections and clouds.
//
// Infections are keyed by the enemy's object id, which is never reused, and
// hold a weak handle to the enemy: an entry whose enemy is gone, is someone
// else or is dead never answers for a new enemy.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/node_2d.h"

namespace vg {

class ActorOwner;
class VornEnemy;
class VornHero;

class SporeBloomEffects : public Node2D {
 public:
  static constexpr const char* NODE_NAME = "SporeBloomEffects";
  static constexpr double INFECTION_SECONDS = 3.0;
  static constexpr double CLOUD_SECONDS = 3.0;
  static constexpr double TICK_SECONDS = 0.5;
  static constexpr float PUFF_RADIUS = 70.0f;
  static constexpr float CLOUD_RADIUS = 110.0f;
  static constexpr float BLOOM_RADIUS = 130.0f;
  static constexpr int MAX_CLOUDS = 4;
  static constexpr int MAX_PUFF_CASTS = 8;
  static constexpr int MAX_AOE_TARGETS = 800;
  static constexpr int MAX_MARKERS = 32;
  static constexpr float PUFF_SECONDS = 0.34f;
  // Drawing depth of the infection markers: over the enemies, under the combat numbers.
  static constexpr int MARKER_Z = 10;
  // Attack styles of the three signature casts.
  static constexpr int STYLE_INFECT = 5;
  static constexpr int STYLE_BURST = 6;
  static constexpr int STYLE_CAPSULE = 7;

  struct Infection {
    NodeRef<VornEnemy> enemy;
    double expires = 0.0;
    double next_tick = 0.0;
  };
  struct Cloud {
    Vec2 center;
    double expires = 0.0;
    double next_tick = 0.0;
    float radius = 0.0f;
    float tick_damage = 0.0f;
  };
  struct PuffRing {
    Vec2 center;
    float remaining = PUFF_SECONDS;
    float radius = 0.0f;
  };

  // Creates, configures and adds the layer to a spore-caster hero; nullptr for
  // any other hero. A hero that already has one gets that one back.
  static SporeBloomEffects* attach(VornHero& hero);

  explicit SporeBloomEffects(std::string name = NODE_NAME);

  void configure(VornHero* hero);
  VornHero* hero() const { return hero_; }

  // Every signature projectile event: an enemy (or none for a capsule that opens
  // where it stops), the attack style, the cast id (0: none) and the impact point.
  void on_projectile_hit(VornEnemy* enemy, int attack_style, int cast_id, Vec2 impact);
  // Drops every infection, cloud, puff and remembered cast; the next damage tick
  // comes half a second of standing time later.
  void clear_effects();

  float infection_remaining(const VornEnemy* enemy) const;
  int infection_count() const { return static_cast<int>(infections_.size()); }
  int cloud_count() const { return static_cast<int>(clouds_.size()); }
  float cloud_radius(int index) const;
  const std::vector<Cloud>& clouds() const { return clouds_; }
  const std::vector<PuffRing>& puffs() const { return puffs_; }
  double time() const { return time_; }
  double next_damage_tick() const { return next_damage_tick_; }

  // One fixed-rate step (physics_process calls it; tests may call it directly).
  void step(float delta);
  void physics_process(double delta) override { step(static_cast<float>(delta)); }
  // Clouds and puff rings; the infection markers are drawn by the "InfectionMarkers" child.
  void draw(Canvas& canvas) override;

  // Where the reduced-visuals flag is read; nullptr reads the settings' flag.
  const bool* reduced_visuals_source = nullptr;

  // Damage this layer dealt and the enemies it killed, by kind.
  float damage_dealt = 0.0f;
  int kills_by_infection = 0;
  int kills_by_cloud = 0;
  int kills_by_puff = 0;
  int redraws = 0;

 private:
  enum class Source { Infection, Cloud, Puff };
  bool reduced_visuals() const;
  bool can_damage() const;
  bool world_offers_queries() const;
  ActorOwner* world() const;
  void open_cloud(Vec2 at);
  void deal_puff(Vec2 at, float radius);
  void damage_tick(double t);
  void hit(VornEnemy& enemy, float amount, Source source);
  bool anything_shown() const;
  void redraw();
  const Infection* find_live(const VornEnemy* enemy) const;
  void draw_markers(Canvas& canvas) const;

  VornHero* hero_ = nullptr;
  Node2D* markers_ = nullptr;
  ActorOwner* world_ = nullptr;
  double time_ = 0.0;
  double next_damage_tick_ = TICK_SECONDS;
  std::map<std::int64_t, Infection> infections_;
  std::vector<Cloud> clouds_;
  std::vector<PuffRing> puffs_;
  std::set<int> puffed_casts_;
  std::deque<int> puff_order_;
  float redraw_timer_ = 0.0f;
};

}  // namespace vg
