#pragma once
// The chapter's pacing: a table of static rules that turns the run clock and
// the chapter into the current phase, how often and how many enemies spawn and
// up to what count, the share of each enemy kind, enemy health and contact
// damage, and the essence a team level needs. It keeps no state; the run
// controller owns the fields its spawn step drives (`advance_spawns`).
#include <array>
#include <map>
#include <string>

#include "platform/core/record.h"
#include "run/expedition_chapters.h"

namespace vg {

struct DirectorPacing {
  double interval = 0.0;  // seconds until the next wave
  int spawn_count = 0;    // enemies per wave
  int limit = 0;          // live limit of normal enemies
  std::string name;       // the chapter's name of the current phase

  Record to_record() const;
};

// What the spawn step asks of the run controller.
class DirectorSpawnPort {
 public:
  virtual ~DirectorSpawnPort() = default;
  // Enemies in the enemy registry.
  virtual int registered_enemy_count() = 0;
  // One normal or elite enemy; true when one was placed.
  virtual bool spawn_enemy(bool elite) = 0;
  // One vanguard attempt (success is not reported: a milestone is tried once).
  virtual void spawn_vanguard() = 0;
  // The chapter's time is up: asks for the boss; true once it stands.
  virtual bool spawn_boss() = 0;
};

// The controller's fields the spawn step reads and writes.
struct DirectorSpawnFields {
  double& spawn_timer;
  double& next_elite_at;
  std::map<double, bool>& midboss_events;
  bool& boss_spawned;
};

class RunDirector {
 public:
  struct Phase {
    double starts_at;  // fraction of the chapter's duration
    double density;
  };

  static constexpr double XP_GAIN = 0.5;
  static constexpr double FINALE_GRACE = 90.0;
  static constexpr double CONTACT_DAMAGE_MULTIPLIER = 1.12;
  static constexpr int NORMAL_MOB_MULTIPLIER = 5;
  static constexpr double NORMAL_MOB_DENSITY_SCALE = 0.5;
  static constexpr int MAX_NORMAL_MOBS = 60;
  static constexpr double ELITE_INTERVAL = 55.0;
  static constexpr std::array<double, 2> VANGUARD_MILESTONES{0.45, 0.78};
  static constexpr std::array<Phase, 8> PHASES{{{0.0, 0.62},
                                                {0.15, 0.85},
                                                {0.30, 1.00},
                                                {0.45, 1.15},
                                                {0.52, 0.65},
                                                {0.65, 1.20},
                                                {0.78, 0.82},
                                                {0.90, 1.30}}};
  // Used when the chapter table is missing or holds no usable duration.
  static constexpr double FALLBACK_DURATION = ExpeditionChapters::FALLBACK_DURATION;

  RunDirector() = delete;

  // The chapter's duration (ExpeditionChapters' rule), speed, health and
  // damage factors (index clamped to 0..4); missing or broken factors read as 1.
  static double duration(int chapter);
  static double speed_factor(int chapter);
  static double health_multiplier(int chapter);
  static double damage_multiplier(int chapter);
  static std::string phase_name(int chapter, int phase);

  static int phase_index(double elapsed, int chapter);
  static double wave_pulse(double elapsed);
  static DirectorPacing pacing(double elapsed, int chapter);
  static double frog_chance(double elapsed, int chapter);
  static double moth_chance(double elapsed, int chapter);
  static double health(double elapsed, int chapter);
  static double contact_damage(double elapsed, int chapter);
  static int xp_needed(int level);

  // The kind of a new enemy from one uniform draw u in [0, 1): frost frog
  // below the frog share, else lantern moth below frog + moth share (never
  // for an elite), else beetle.
  static int choose_kind(double u, double frog, double moth, bool elite);

  // The director step of the fixed-rate tick while the boss has not spawned:
  // normal waves, the elite every 55 s, the vanguard milestones and the boss
  // trigger at the chapter's duration. After the boss stands only the spawn
  // timer keeps counting down.
  static void advance_spawns(DirectorSpawnFields fields, double elapsed, int chapter, double delta,
                             DirectorSpawnPort& port);
};

}  // namespace vg
