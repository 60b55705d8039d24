/*
 * Turns the run clock and a chapter index into spawn and enemy numbers, then applies the pacing to
 * the caller's fields. Chapter factors pass through one filter that replaces unusable values with
 * a fallback. The phase index feeds both the pacing and the moth share, and the phase's density is
 * multiplied by a repeating pulse. The spawn step writes through references and reaches the
 * enemies only through its port.
 */
#include "run/run_director.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "run/expedition_chapters.h"

namespace vg {
namespace {

// Zero, negative, infinite and NaN values all give the fallback, because durations read here
// become divisors and the other factors multipliers.
double positive_or(const Record& row, const char* key, double fallback) {
  const double v = number_or(row, key, fallback);
  return std::isfinite(v) && v > 0.0 ? v : fallback;
}

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

Record DirectorPacing::to_record() const {
  Record r = Record::object();
  r["interval"] = interval;
  r["spawn_count"] = spawn_count;
  r["limit"] = limit;
  r["name"] = name;
  return r;
}

double RunDirector::duration(int chapter) {
  return positive_or(ExpeditionChapters::definition(chapter), "duration", FALLBACK_DURATION);
}

double RunDirector::speed_factor(int chapter) {
  return positive_or(ExpeditionChapters::definition(chapter), "speed", 1.0);
}

double RunDirector::health_multiplier(int chapter) {
  return positive_or(ExpeditionChapters::definition(chapter), "health", 1.0);
}

double RunDirector::damage_multiplier(int chapter) {
  return positive_or(ExpeditionChapters::definition(chapter), "damage", 1.0);
}

std::string RunDirector::phase_name(int chapter, int phase) {
  const Record* names = get_array(ExpeditionChapters::definition(chapter), "phase_names");
  if (!names || phase < 0 || static_cast<std::size_t>(phase) >= names->size()) return "";
  const Record& name = (*names)[static_cast<std::size_t>(phase)];
  return name.is_string() ? name.get<std::string>() : std::string();
}

int RunDirector::phase_index(double elapsed, int chapter) {
  const double progress = finite_or_zero(elapsed) / duration(chapter);
  int index = 0;
  // The last phase reached wins, so PHASES must stay sorted by starts_at. Progress 0.5 passes 0.45
  // but not 0.52 and gives index 3.
  for (int i = 1; i < static_cast<int>(PHASES.size()); ++i)
    if (PHASES[static_cast<std::size_t>(i)].starts_at <= progress) index = i;
  return index;
}

double RunDirector::wave_pulse(double elapsed) {
  double w = std::fmod(finite_or_zero(elapsed), 75.0);
  // fmod keeps the sign of its input, so a negative clock is shifted into the 75-second cycle.
  // Clock 80 gives w = 5 and 1.18; clock 140 gives 65 and 0.78.
  if (w < 0.0) w += 75.0;
  if (w < 18.0) return 1.18;
  if (w > 60.0) return 0.78;
  return 1.0;
}

DirectorPacing RunDirector::pacing(double elapsed, int chapter) {
  elapsed = finite_or_zero(elapsed);
  const int index = phase_index(elapsed, chapter);
  const double progress = std::clamp(elapsed / duration(chapter), 0.0, 1.0);
  const double density = PHASES[static_cast<std::size_t>(index)].density * wave_pulse(elapsed);
  // At time 0 the density is 0.62 * 1.18 = 0.7316, so 32 * 0.7316 = 23.4 is cut to 23.
  const double baseline = std::min(155.0, std::trunc((32.0 + (135.0 - 32.0) * progress) * density));
  DirectorPacing p;
  // The floor applies before the division by 0.5, so no interval is shorter than 0.46 s. At time
  // 0, 0.95 / 0.7316 = 1.30 becomes about 2.6 s.
  p.interval = std::max(0.23, (0.95 + (0.33 - 0.95) * progress) / density) / NORMAL_MOB_DENSITY_SCALE;
  p.spawn_count = NORMAL_MOB_MULTIPLIER;
  // A baseline of 23 gives 57.5, cut to 57; from 24 upwards the cap of 60 decides.
  p.limit = std::min(MAX_NORMAL_MOBS,
                     static_cast<int>(std::trunc(baseline * NORMAL_MOB_MULTIPLIER * NORMAL_MOB_DENSITY_SCALE)));
  p.name = phase_name(chapter, index);
  return p;
}

double RunDirector::frog_chance(double elapsed, int chapter) {
  elapsed = finite_or_zero(elapsed);
  const bool first = ExpeditionChapters::clamp_index(chapter) == 0;
  if (elapsed < (first ? 180.0 : 90.0)) return 0.0;
  return std::min(first ? 0.18 : 0.28, 0.07 + 0.12 * elapsed / duration(chapter));
}

double RunDirector::moth_chance(double elapsed, int chapter) {
  elapsed = finite_or_zero(elapsed);
  if (elapsed < 0.15 * duration(chapter)) return 0.0;
  const int phase = phase_index(elapsed, chapter);
  return 0.16 + ((phase == 1 || phase == 5) ? 0.1 : 0.0);
}

double RunDirector::health(double elapsed, int chapter) {
  // Scaled by a fixed 600 s rather than the chapter's duration; growth stops at 960 s.
  const double p = std::clamp(finite_or_zero(elapsed) / 600.0, 0.0, 1.6);
  return (15.5 + 100.0 * std::pow(p, 1.45)) * health_multiplier(chapter);
}

double RunDirector::contact_damage(double elapsed, int chapter) {
  const double p = std::clamp(finite_or_zero(elapsed) / duration(chapter), 0.0, 1.15);
  return (7.2 + 13.0 * p) * damage_multiplier(chapter) * CONTACT_DAMAGE_MULTIPLIER;
}

int RunDirector::xp_needed(int level) {
  // In doubles, so no level overflows on the way; the cost saturates at the
  // largest int and never drops below one essence.
  const double lv = static_cast<double>(level);
  // Up to level 18 only the linear part counts: level 1 costs trunc(10.1) = 10. Level 20 adds
  // about 1.03 to 50 and costs 51.
  const double over = std::max(0.0, lv - 18.0);
  const double cost = std::trunc(8.0 + 2.1 * lv + 0.45 * std::pow(over, 1.2));
  return static_cast<int>(std::clamp(cost, 1.0, static_cast<double>(std::numeric_limits<int>::max())));
}

int RunDirector::choose_kind(double u, double frog, double moth, bool elite) {
  if (u < frog) return 0;
  // An elite whose draw lands in the moth band falls through to 1.
  if (!elite && u < frog + moth) return 2;
  return 1;
}

void RunDirector::advance_spawns(DirectorSpawnFields f, double elapsed, int chapter, double delta,
                                 DirectorSpawnPort& port) {
  f.spawn_timer -= delta;
  if (f.boss_spawned) return;
  // 1. Normal waves.
  if (f.spawn_timer <= 0.0) {
    const DirectorPacing p = pacing(elapsed, chapter);
    // The timer restarts even when the limit leaves no room, so a full field waits a whole
    // interval before the next try.
    f.spawn_timer = p.interval;
    const int room = std::min(p.spawn_count, p.limit - port.registered_enemy_count());
    for (int i = 0; i < room; ++i)
      if (!port.spawn_enemy(false)) break;
  }
  // 2. The elite of this 55-second slot; lost when it cannot be placed.
  if (elapsed >= f.next_elite_at) {
    if (port.registered_enemy_count() < MAX_NORMAL_MOBS) port.spawn_enemy(true);
    // Counted from the current clock, not from the old slot, so a late tick brings one elite and
    // no burst to catch up.
    f.next_elite_at = elapsed + ELITE_INTERVAL;
  }
  // 3. Vanguards, each milestone tried once.
  const double length = duration(chapter);
  for (double milestone : VANGUARD_MILESTONES) {
    if (elapsed >= milestone * length && !f.midboss_events.count(milestone)) {
      // Marked before the attempt, so a failed one is not repeated.
      f.midboss_events[milestone] = true;
      port.spawn_vanguard();
    }
  }
  // 4. The boss, retried every tick until it stands.
  if (elapsed >= length && !f.boss_spawned) {
    // A refused boss leaves the flag down, so waves and elites also go on in the next tick.
    if (port.spawn_boss()) f.boss_spawned = true;
  }
}

}  // namespace vg
