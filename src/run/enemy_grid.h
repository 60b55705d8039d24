#pragma once
// The run's enemy registry and its uniform grid, and every spatial question
// the actors ask through their owner: nearest enemy, enemies in a circle,
// swept projectile hits, the separation push, heroes, hidden spawn points and
// the recycling of enemies nobody sees.
//
// The registry keeps enemies in registration order. The grid is rebuilt from
// it (never edited in between), so between rebuilds its entries may be stale:
// every query re-checks that an enemy still exists and is not `dead`, and
// measures with its current position, never with its cell.
//
// Built for thousands of enemies: the registry is one contiguous array, the
// rebuild is a counting sort into reused arrays (no allocation once warmed up)
// and every query scans only the part of its cell range that holds enemies,
// reading positions from the dense enemy arrays (EnemyHotState).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/pcg32.h"
#include "platform/scene/node.h"

namespace vg {

class ArenaEnvironment;
class VornEnemy;
class VornHero;

// An area a player sees: its centre and half its size, in world units.
struct ViewRecord {
  Vec2 center;
  Vec2 half;
};

struct EnemyCell {
  int x = 0;
  int y = 0;
  bool operator==(const EnemyCell&) const = default;
};

class EnemyGrid {
 public:
  static constexpr float ENEMY_GRID_CELL_SIZE = 180.0f;
  static constexpr float ENEMY_SPAWN_MARGIN = 90.0f;
  static constexpr float REBUILD_PERIOD = 0.05f;
  static constexpr int SPAWN_TRIES = 48;
  static constexpr int SPAWN_SCAN_ROWS = 15;
  static constexpr int SPAWN_SCAN_COLUMNS = 9;
  static constexpr float SPAWN_DISTANCE_MIN = 900.0f;
  static constexpr float SPAWN_DISTANCE_MAX = 1250.0f;
  static constexpr float RECYCLE_RADIUS = 28.0f;
  static constexpr Rect2 DEFAULT_ARENA_BOUNDS{-1100.0f, -1800.0f, 2200.0f, 3600.0f};

  EnemyGrid();
  ~EnemyGrid();

  // --- what the controller wires in (all optional) ---
  Rect2 arena_bounds = DEFAULT_ARENA_BOUNDS;
  const ArenaEnvironment* environment = nullptr;
  // The process-wide generator the spawn search draws from.
  Pcg32* rng = nullptr;
  bool online_mode = false;
  std::string local_device_id;
  // The local player's view, without the spawn margin.
  std::function<ViewRecord()> local_view;
  // Teammates' last views (margin already added), and the heroes by device.
  const std::map<std::string, ViewRecord>* peer_views = nullptr;
  const std::map<std::string, VornHero*>* hero_by_device = nullptr;
  // The co-op essence factor: (active player count, furthest distance) → factor.
  std::function<float(int, float)> coop_xp_multiplier;

  // --- the run's heroes, in registration order (player 1 first) ---
  std::vector<NodeRef<VornHero>> heroes;

  // --- registry ---
  // Appends the enemy under its object id; an id already registered keeps its place.
  bool register_enemy(VornEnemy* enemy);
  // Forgets the enemy (it stays in the current grid until the next rebuild).
  bool unregister_enemy(ObjectId id);
  bool contains(ObjectId id) const { return index_of_.count(id) != 0; }
  // The registered enemy with that id; nullptr when absent or no longer existing.
  VornEnemy* get(ObjectId id) const;
  // Registered entries, including enemies freed without being unregistered.
  std::size_t size() const { return index_of_.size(); }
  bool empty() const { return index_of_.empty(); }
  // Registered enemies that still exist, in registration order.
  std::vector<VornEnemy*> enemies() const;
  template <class Fn>
  void for_each_enemy(Fn&& fn) const {
    for (const Entry& e : entries_) {
      if (e.registered && entry_exists(e)) fn(*e.enemy);
    }
  }
  // Empties the registry and the grid (run reset).
  void clear();
  void clear_grid();

  // --- grid ---
  static EnemyCell cell_of(Vec2 point);
  // Counts down the rebuild timer by `delta`; rebuilds when it runs out.
  // Returns true when it rebuilt.
  bool tick(float delta);
  float rebuild_timer = 0.0f;
  void rebuild();
  // Entries of one cell as of the last rebuild, in registry order.
  std::vector<VornEnemy*> cell_entries(EnemyCell cell) const;
  std::size_t grid_entry_count() const { return sorted_.size(); }

  // --- owner hooks ---
  VornEnemy* find_nearest_enemy(Vec2 origin, float radius) const;
  std::vector<VornEnemy*> find_enemies_near(Vec2 origin, float radius, int limit = 999) const;
  VornEnemy* find_projectile_hit(Vec2 origin, float radius, const std::unordered_set<std::int64_t>& excluded_ids,
                                 Vec2 previous = INFINITE_POINT) const;
  Vec2 enemy_separation_vector(VornEnemy* subject, float radius) const;
  bool recycle_enemy_if_outside_views(VornEnemy* enemy);
  VornHero* find_nearest_active_hero(Vec2 origin) const;
  VornHero* find_personal_loot_hero(Vec2 origin, int owner_player_id) const;
  VornHero* find_nearest_linked_hero(Vec2 origin) const { return find_nearest_active_hero(origin); }
  Vec2 resolve_environment_position(Vec2 point, float radius) const;
  bool environment_blocks(Vec2 point) const;
  float party_xp_multiplier() const;

  // --- controller helpers ---
  std::vector<VornHero*> active_heroes() const;
  Vec2 party_center() const;
  ViewRecord local_world_view() const;
  Vec2 hidden_spawn_half_size() const;
  bool inside_any_gameplay_view(Vec2 point) const;
  // The infinite point when no hidden spot was found.
  Vec2 find_hidden_spawn_position(float radius);
  // The key of `hero_by_device` that maps to the hero; "" when none.
  std::string device_id_for_hero(const VornHero* hero) const;
  bool online_local_hero_is_active() const;

 private:
  struct Entry {
    NodeRef<VornEnemy> ref;
    ObjectId id = 0;
    bool registered = true;
    VornEnemy* enemy = nullptr;  // read only while `generation` still matches its slot's
    const std::uint32_t* slot_generation = nullptr;
    std::uint32_t generation = 0;
    std::uint32_t slot = 0;  // the enemy's slot in the dense arrays
  };
  // What a query needs of a grid entry besides its position.
  struct Hot {
    VornEnemy* enemy = nullptr;
    const bool* dead = nullptr;
    const std::uint32_t* slot_generation = nullptr;
    std::uint32_t generation = 0;
    // The enemy still exists (its slot was not released since the rebuild).
    bool exists() const { return *slot_generation == generation; }
    bool live() const { return exists() && !*dead; }
  };
  struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  struct CellRange {
    int x0, y0, x1, y1;
  };

  static int cell_coord(float v);
  static bool entry_exists(const Entry& e) { return *e.slot_generation == e.generation; }
  CellRange range_of(Vec2 lo, Vec2 hi) const;
  // Calls fn(span) for each occupied cell of the range in scan order (x outer,
  // y inner); fn returns false to stop.
  template <class Fn>
  void for_each_cell(const CellRange& range, Fn&& fn) const;
  // The same entries in the same order, in as few runs of consecutive entries
  // as the layout allows (a column of cells at a time); for queries that do
  // not treat cells apart.
  template <class Fn>
  void for_each_run(const CellRange& range, Fn&& fn) const;
  VornEnemy* entry_enemy(std::uint32_t sorted_index) const;
  void compact();

  std::vector<Entry> entries_;
  std::unordered_map<ObjectId, std::uint32_t> index_of_;
  std::size_t tombstones_ = 0;

  // Last rebuild: the enemies sorted by cell (x, then y, then registry order).
  // Queries scan the positions (live, in the dense enemy arrays) and touch the
  // rest only for enemies in range.
  std::vector<const Vec2*> sorted_position_;
  std::vector<Hot> sorted_;
  std::vector<std::int64_t> sorted_keys_;  // cell key of each sorted entry (sparse mode)
  std::vector<std::uint32_t> cell_start_;  // dense mode: first sorted index of each cell, plus the end
  std::vector<std::int32_t> scratch_cx_, scratch_cy_;
  std::vector<std::uint32_t> scratch_live_;
  std::vector<std::pair<std::int64_t, std::uint32_t>> scratch_pairs_;
  bool dense_ = true;
  bool occupied_ = false;
  int min_x_ = 0, min_y_ = 0, max_x_ = -1, max_y_ = -1;
  int rows_ = 0;
};

}  // namespace vg
