#pragma once
// The run's loot road: what a kill drops, where the drops land, which hero each
// pickup flies to and what a touched pickup does. Gold and gear found while
// playing are staged in the profile's checkpoint journal before they count;
// in the post-boss window items and gold go straight into the profile. Essence
// goes to the team's level; hearts heal.
//
// The run controller owns one RunLoot and keeps the per-run fields (they are
// reset at run start); RunLoot holds the operations.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/pcg32.h"
#include "platform/core/record.h"

namespace vg {

class LootPickup;
class RunController;
class VornHero;
class VornItemFactory;
struct Services;

class RunLoot {
 public:
  static constexpr int MAX_ESSENCE_DROPS = 120;
  static constexpr std::uint32_t PERSONAL_SEED_MIX = 0x051A7B10u;  // 85621520
  static constexpr std::uint32_t MAGNET_SEED_MIX = 0x4D41474Eu;    // "MAGN"
  static constexpr std::uint32_t SCATTER_SEED_MIX = 0x53434154u;   // "SCAT"
  static constexpr double MAGNET_MEAN_SECONDS = 600.0;
  static constexpr float MAGNET_DISTANCE = 170.0f;
  static constexpr float MAGNET_MIN_DISTANCE = 130.0f;
  static constexpr int MAGNET_TRIES = 8;
  static constexpr std::int64_t GOLD_PER_TIER = 36;
  static constexpr std::size_t MAX_GOLD_EVENT_ID = 96;
  static constexpr double HEART_HEAL_PERCENT = 25.0;

  RunLoot(RunController& run, Services& services);

  // Where essence goes: the team level's gain. Until that is wired in, the
  // collected essence is only counted.
  std::function<void(int)> essence_gain;
  std::int64_t essence_counted = 0;

  // ---- run start ----
  void reset(std::uint64_t seed_value);
  // An offline run's loot seed: the platform's secure random (or `source`
  // when given) mixed with the device id, so two runs started in the same
  // instant still differ.
  static std::uint64_t offline_loot_seed(const std::string& device_id,
                                         const std::function<std::uint64_t()>& source = {});

  // ---- drops ----
  std::vector<std::string> generate_enemy_loot(int enemy_kind, Vec2 death_position, int essence, bool was_elite,
                                               const std::string& world_death_id = "");
  LootPickup* spawn_loot_pickup(const std::string& kind, const Record& payload, Vec2 origin, int owner_player_id = -1);
  void maybe_spawn_solo_magnet();
  void show_magnet_sweep(const std::vector<Vec2>& points, Vec2 destination);

  // ---- collection ----
  // The collect operation of every locally spawned pickup; `pickup` is the
  // pickup asking (none for callers outside a pickup).
  bool on_loot_collected(const std::string& kind, const Record& payload, VornHero* collector,
                         LootPickup* pickup = nullptr);
  // `pickup`: the gold pickup asking, which stops offering itself when the
  // staging is refused for good.
  bool apply_shared_gold(const std::string& event_id, std::int64_t amount, bool broadcast,
                         LootPickup* pickup = nullptr);
  bool collect_post_boss_local_gold(const std::string& event_id, std::int64_t amount);
  // A partner's gold notice: credited only from a device of the current match's
  // roster, once per event id, with an amount the drop table can give.
  void on_remote_gold_collected(const std::string& device_id, const std::string& event_id, std::int64_t amount);

  // ---- helpers ----
  std::string next_gold_event_id();
  std::vector<VornHero*> personal_loot_heroes() const;
  VornItemFactory& personal_item_factory_for(const VornHero& hero);
  std::int64_t chapter_tier() const;
  static std::string loot_family(int enemy_kind);
  // Live essence crystals: members of the essence group not being removed.
  int live_essence_drops() const;
  // Final refusals of a staging shown so far in this run (one toast per run).
  bool final_refusal_told() const { return final_refusal_told_; }

  // The toasts for loot that can never be staged in this run, by cause.
  static constexpr const char* ITEM_REFUSED_TOAST = "LOOT NOT SAVED — THIS RUN'S JOURNAL IS CLOSED";
  static constexpr const char* JOURNAL_FULL_TOAST = "LOOT NOT SAVED — THIS RUN'S JOURNAL IS FULL";
  static constexpr const char* OWNER_CHANGED_TOAST = "LOOT NOT SAVED — THE ACCOUNT CHANGED DURING THIS RUN";
  static constexpr const char* LOOT_INVALID_TOAST = "LOOT NOT SAVED — THIS PICKUP COULD NOT BE RECORDED";
  static const char* refusal_toast(const std::string& refusal);

 private:
  bool collect_item(const Record& payload, VornHero* collector, LootPickup* pickup);
  void on_item_added(const Record& item, const Record& payload, VornHero* collector, bool post_boss);
  bool post_boss_window() const;
  // The staging was refused for good: the pickup stops retrying and the
  // player is told once.
  void refused_for_good(LootPickup* pickup);
  bool staging_refusal_is_final() const;
  Vec2 clamp_to_arena(Vec2 p) const;
  void play_sfx(const char* key);

  RunController& run_;
  Services& services_;
  bool final_refusal_told_ = false;
  Pcg32 scatter_rng_;
};

}  // namespace vg
