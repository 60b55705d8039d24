/*
 * Rolls the loot of a kill, places it as pickups and settles what happens when a pickup is
 * touched. A run begins with reset, which seeds the generators and clears the gold ids already
 * applied; generate_enemy_loot then feeds spawn_loot_pickup, whose pickups call back into
 * on_loot_collected. Gold and items found during play are staged in the checkpoint journal under
 * an event id before a counter moves, and online they also wait for an acknowledgement. After the
 * boss, loot goes to the profile or, for online gold the service keeps, to the service. A false
 * result means the loot was not taken, so callers must not count it.
 */
#include "run/run_loot.h"

#include "run/coop_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "loot/vorn_item_factory.h"
#include "loot/xp_drop_policy.h"
#include "platform/core/hash.h"
#include "platform/core/secure_random.h"
#include "platform/scene/scene_tree.h"
#include "presentation/audio_director.h"
#include "presentation/magnet_sweep_effect.h"
#include "run/coop_session.h"
#include "run/expedition_chapters.h"
#include "run/loot_pickup.h"
#include "run/run_checkpoint_driver.h"
#include "run/run_controller.h"
#include "run/services.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

constexpr Color MINT_TOAST = Color::from_rgba8(0x8f, 0xe1, 0xbd);
constexpr Color PINK_TOAST = Color::from_rgba8(0xff, 0x91, 0xa5);
constexpr Color CORAL_TOAST = Color::from_rgba8(0xff, 0x78, 0x95);
constexpr Color CREAM_TOAST = Color::from_rgba8(0xff, 0xf6, 0xdb);

std::string trimmed(std::string text) {
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t a = 0, b = text.size();
  while (a < b && blank(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && blank(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through unchanged.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The largest whole number up to which a double holds every integer exactly, so balances survive a
// trip through a floating-point number.
constexpr std::int64_t WHOLE_LIMIT = 9007199254740991;  // 2^53 - 1

// Reads a balance for adding to: a missing key counts as 0, and a stored value outside 0 to
// WHOLE_LIMIT is pulled back into that range.
std::int64_t whole_gold(const Record& profile, const char* key) {
  return std::clamp<std::int64_t>(int_or(profile, key, 0), 0, WHOLE_LIMIT);
}

Vec2 unit_at(double angle) { return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))}; }

}  // namespace

// The default essence sink captures this object, so it must not outlive it. The counter ignores
// negative values, while the run controller receives the value as given.
RunLoot::RunLoot(RunController& run, Services& services) : run_(run), services_(services) {
  essence_gain = [this](int value) {
    essence_counted += std::max(0, value);
    run_._on_essence_collected(value);
  };
}

void RunLoot::play_sfx(const char* key) {
  if (services_.audio) services_.audio->play_sfx(key);
}

// ---------------------------------------------------------------- run start

std::uint64_t RunLoot::offline_loot_seed(const std::string& device_id, const std::function<std::uint64_t()>& source) {
  return (source ? source() : secure_u64()) ^ string_hash(device_id);
}

void RunLoot::reset(std::uint64_t seed_value) {
  // 1-2.
  run_.run_loot_seed = seed_value == 0 ? 1 : seed_value;
  // Built from the stored seed, after zero has been replaced by 1, so equal seeds start the shared
  // drops at the same point.
  run_.item_factory = std::make_unique<VornItemFactory>(static_cast<std::int64_t>(run_.run_loot_seed));
  // 3-4.
  run_.magnet_rng.seed(run_.run_loot_seed ^ MAGNET_SEED_MIX);
  // An exponentially distributed wait with a mean of 600 seconds: a draw of 0.5 gives 600 × 0.693,
  // about 416 seconds. The floor of 0.000001 keeps the logarithm finite and caps a wait near 8289
  // seconds.
  run_.magnet_next_at = -MAGNET_MEAN_SECONDS * std::log(std::max(0.000001, 1.0 - run_.magnet_rng.randd()));
  // The scatter of drops has a generator of its own, so the director's draws
  // (enemy kinds, spawn places) do not shift with how much a kill dropped.
  scatter_rng_.seed(run_.run_loot_seed ^ SCATTER_SEED_MIX);
  // 5.
  run_.personal_item_factories.clear();
  // The serial restarts with each reset, so gold ids of two runs with the same seed are told apart
  // by the nonce drawn below.
  run_.gold_event_serial = 0;
  // 6.
  const std::uint64_t us = services_.clock ? static_cast<std::uint64_t>(services_.clock->monotonic_us()) : 0;
  // The mask leaves 31 bits, which "%08x" prints as exactly eight digits, well within the 16-byte
  // buffer.
  const std::uint32_t mixed =
      static_cast<std::uint32_t>(us ^ string_hash(run_._device_id()) ^ services_.random.next_u32()) & 0x7FFFFFFFu;
  char nonce[16];
  std::snprintf(nonce, sizeof nonce, "%08x", mixed);
  run_.gold_event_nonce = nonce;
  // 7.
  run_.applied_gold_events.clear();
  // The essence count and the one-toast flag belong to a single run; a flag left set would silence
  // the refusal toast in the next one.
  essence_counted = 0;
  final_refusal_told_ = false;
}

// ---------------------------------------------------------------- helpers

std::string RunLoot::loot_family(int enemy_kind) {
  // Kinds 1 and 2 have families of their own; every other number, unknown ones included, falls to
  // "frostfrog".
  if (enemy_kind == 2) return "lantern_moth";
  if (enemy_kind == 1) return "beetle";
  return "frostfrog";
}

std::int64_t RunLoot::chapter_tier() const {
  // Chapter indexes start at 0 and tiers at 1, so index 2 gives tier 3. The tier scales the gold
  // limit as well as the drop rolls.
  return std::clamp<std::int64_t>(ExpeditionChapters::clamp_index(run_.selected_dungeon) + 1, 1,
                                  ProfileStore::CHAPTER_COUNT);
}

// Joins nonce, seed and serial. With nonce "0012ab34" and seed 1, the first id of a run is
// "0012ab34:00000001:1". The serial rises before use, so no id repeats between resets.
std::string RunLoot::next_gold_event_id() {
  ++run_.gold_event_serial;
  char id[64];
  std::snprintf(id, sizeof id, "%s:%08x:%lld", run_.gold_event_nonce.c_str(),
                static_cast<unsigned>(run_.run_loot_seed & 0x7FFFFFFFu), static_cast<long long>(run_.gold_event_serial));
  return id;
}

// Offline, each active hero gets personal loot. Online, the list holds at most one hero, the first
// active one controlled on this device, as partners roll their own.
std::vector<VornHero*> RunLoot::personal_loot_heroes() const {
  std::vector<VornHero*> out;
  for (VornHero* hero : run_.heroes) {
    if (!hero || hero->is_queued_for_deletion() || !hero->active) continue;
    if (run_.online_mode && !hero->locally_controlled) continue;
    out.push_back(hero);
    if (run_.online_mode) break;
  }
  return out;
}

// A factory is made at the first request for its key and then kept, so successive kills continue
// one random sequence. Offline the key is the player, for example "player-2"; online it is the
// device. Only reset drops the factories.
VornItemFactory& RunLoot::personal_item_factory_for(const VornHero& hero) {
  const std::string key = run_.online_mode ? run_._device_id() : "player-" + std::to_string(hero.player_id);
  auto it = run_.personal_item_factories.find(key);
  if (it == run_.personal_item_factories.end()) {
    const std::uint64_t seed = run_.run_loot_seed ^ string_hash(key) ^ PERSONAL_SEED_MIX;
    it = run_.personal_item_factories.emplace(key, VornItemFactory(static_cast<std::int64_t>(seed))).first;
  }
  return it->second;
}

int RunLoot::live_essence_drops() const {
  SceneTree* tree = run_.tree();
  if (!tree) return 0;
  int live = 0;
  // Nodes queued for deletion can still be in the group until they are really freed, so they are
  // left out of the count.
  for (Node* node : tree->nodes_in_group("essence"))
    if (!node->is_queued_for_deletion()) ++live;
  return live;
}

Vec2 RunLoot::clamp_to_arena(Vec2 p) const {
  // Growing by a negative inset shrinks the arena on all sides, which keeps clamped points away
  // from its edge.
  const Rect2 arena = RunController::ARENA_BOUNDS.grow(-RunController::ARENA_HERO_INSET);
  return {std::clamp(p.x, arena.position.x, arena.position.x + arena.size.x),
          std::clamp(p.y, arena.position.y, arena.position.y + arena.size.y)};
}

bool RunLoot::post_boss_window() const { return run_.game_state == GameState::PostBossLoot; }

// ---------------------------------------------------------------- drops

std::vector<std::string> RunLoot::generate_enemy_loot(int enemy_kind, Vec2 death_position, int essence,
                                                      bool was_elite, const std::string& world_death_id) {
  std::vector<std::string> personal_ids;
  // A NaN or infinite position would spread into every drop's place, so such a death drops nothing
  // and also adds no kill charge.
  if (!death_position.is_finite()) return personal_ids;
  // 1.
  float gold_find = 1.0f;
  // The best gold find among the active heroes serves the whole team. It starts at 1, so a weaker
  // or non-finite multiplier can't lower the shared gold.
  for (VornHero* hero : run_._active_heroes())
    if (std::isfinite(hero->gold_find_multiplier)) gold_find = std::max(gold_find, hero->gold_find_multiplier);
  // 2.
  const std::string family = loot_family(enemy_kind);
  const char* rank = was_elite ? "elite" : "normal";
  const std::int64_t tier = chapter_tier();
  const double progress =
      XpDropPolicy::progress(run_.elapsed, ExpeditionChapters::duration(run_.selected_dungeon));
  const bool world_death = !world_death_id.empty();
  const bool host = run_.online_mode && services_.online && services_.online->world_rules_enabled() &&
                    run_.online_host_device_id == run_.online_local_device_id;
  // 3.
  Record shared = Record::array();
  // A local death always rolls here, but a world death only on the host; if each device rolled it,
  // the shared drops would appear once per device.
  if ((!world_death || host) && run_.item_factory)
    shared = run_.item_factory->roll_shared_drops(family, tier, rank, gold_find, progress, std::max(1, essence));
  // 4. A local death spawns its shared drops; a world death on the host turns
  // them into shared pickup rows (gold without an event id: the service names it).
  int j = 0;
  Record rows = Record::array();
  for (const Record& drop : shared) {
    const std::string kind = string_or(drop, "kind", "");
    Record payload = drop.contains("payload") && drop["payload"].is_object() ? drop["payload"] : Record::object();
    if (kind == "gold") {
      // The row may not carry a locally made id, so any present is removed. A local gold drop gets
      // its id now, which keeps repeated collection attempts under one id.
      if (world_death) payload.erase("event_id");
      else payload["event_id"] = next_gold_event_id();
    }
    const double r = static_cast<double>(scatter_rng_.randf());
    // Drops spiral outwards so they don't pile up: each index adds 2.4 radians and 4 units. Drop 3
    // lands 24 units away at 7.2 radians plus the random offset r.
    const Vec2 at = clamp_to_arena(death_position + unit_at(j * 2.4 + r) * (12.0f + 4.0f * static_cast<float>(j)));
    if (world_death) {
      rows.push_back(Record{{"pickup_id", world_death_id + ":drop:" + std::to_string(j)},
                            {"kind", kind},
                            {"payload", std::move(payload)},
                            {"x", at.x},
                            {"y", at.y}});
    } else {
      spawn_loot_pickup(kind, payload, at);
    }
    ++j;
  }
  // 5. All of a world death's rows in one message, also when there are none.
  if (world_death && host) services_.online->send_world_pickup_spawn(world_death_id, rows);
  // 6.
  for (VornHero* owner : personal_loot_heroes()) {
    Record drops;
    if (world_death) {
      // A fresh factory seeded from run, device and death id makes the roll independent of earlier
      // kills: the same death with the same inputs gives the same items on this device. The local
      // branch instead advances the hero's long-lived factory.
      VornItemFactory death_factory(static_cast<std::int64_t>(
          run_.run_loot_seed ^ string_hash(run_._device_id()) ^ string_hash(world_death_id) ^ PERSONAL_SEED_MIX));
      drops = death_factory.roll_personal_item_drops(family, tier, rank, owner->item_find_multiplier);
    } else {
      drops = personal_item_factory_for(*owner).roll_personal_item_drops(family, tier, rank, owner->item_find_multiplier);
    }
    for (const Record& drop : drops) {
      Record payload = drop.contains("payload") ? drop["payload"] : Record::object();
      // The owner travels in the payload as well as in the spawn call, where it selects the hero
      // the pickup looks for.
      payload["owner_player_id"] = owner->player_id;
      if (world_death) {
        payload["world_death_id"] = world_death_id;
        // Only world deaths collect item ids, so a local death returns an empty list.
        // on_item_added later strikes these ids off the run's pending list.
        if (const Record* item = get_object(payload, "item")) personal_ids.push_back(string_or(*item, "id", ""));
      }
      const double r = static_cast<double>(scatter_rng_.randf());
      spawn_loot_pickup("item", payload, death_position + unit_at(j * 2.4 + r) * (12.0f + 4.0f * static_cast<float>(j)),
                        owner->player_id);
      // The index runs on from the shared drops, so personal items take the next places on the
      // spiral rather than starting again at its centre.
      ++j;
    }
  }
  // 7.
  run_.coop()._add_kill_charge(was_elite);
  return personal_ids;
}

LootPickup* RunLoot::spawn_loot_pickup(const std::string& kind, const Record& payload_in, Vec2 origin,
                                       int owner_player_id) {
  Record payload = payload_in.is_object() ? payload_in : Record::object();
  // 1.
  if (kind == "item" && !payload.contains("pickup_match_id"))
    payload["pickup_match_id"] = run_.checkpoint_driver().match_id;
  // 2.
  if (kind == "xp" && live_essence_drops() >= MAX_ESSENCE_DROPS) return nullptr;
  // 3.
  auto* pickup = run_.emplace_child<LootPickup>();
  // The groups are how other code here finds pickups: "essence" for the crystal cap and the
  // magnet, "magnet_pickup" to keep a second magnet from spawning.
  pickup->add_to_group("loot");
  if (kind == "xp") pickup->add_to_group("essence");
  if (kind == "magnet") pickup->add_to_group("magnet_pickup");
  pickup->owner = &run_;
  pickup->clock = services_.clock;
  // 4.
  RunController* run = &run_;
  // Each provider looks the hero up when it is called, not at spawn time, so the target can change
  // while the pickup lies there. Personal items search by owner id; an item without a positive
  // owner id goes by the nearest active hero.
  LootPickup::TargetProvider provider;
  if (kind == "xp") {
    provider = [run](Vec2 at) { return std::vector<VornHero*>{run->find_nearest_linked_hero(at)}; };
  } else if (kind == "item" && owner_player_id > 0) {
    provider = [run, owner_player_id](Vec2 at) {
      return std::vector<VornHero*>{run->find_personal_loot_hero(at, owner_player_id)};
    };
  } else {
    provider = [run](Vec2 at) { return std::vector<VornHero*>{run->find_nearest_active_hero(at)}; };
  }
  // 5.
  NodeRef<LootPickup> self(pickup);
  // The callback hands this pickup back to on_loot_collected, so a final refusal reaches the very
  // pickup that asked.
  pickup->setup(
      kind, payload, origin,
      [this, self](const std::string& k, const Record& p, VornHero* collector) {
        return on_loot_collected(k, p, collector, self.get());
      },
      std::move(provider));
  return pickup;
}

void RunLoot::maybe_spawn_solo_magnet() {
  // Once a magnet is due, the next time is drawn before the checks below. An appearance blocked by
  // a magnet still lying there, or by having no active hero, is therefore skipped, not postponed.
  if (run_.elapsed < run_.magnet_next_at) return;
  // 1.
  run_.magnet_next_at =
      run_.elapsed - MAGNET_MEAN_SECONDS * std::log(std::max(0.000001, 1.0 - run_.magnet_rng.randd()));
  // 2.
  SceneTree* tree = run_.tree();
  if (tree)
    for (Node* node : tree->nodes_in_group("magnet_pickup"))
      if (!node->is_queued_for_deletion()) return;
  const std::vector<VornHero*> active = run_._active_heroes();
  if (active.empty()) return;
  // 3.
  const VornHero* hero = active[run_.magnet_rng.bounded(static_cast<std::uint32_t>(active.size()))];
  // 4.
  Vec2 point = hero->position;
  // Clamping can pull a point back towards the hero. For a hero against the right edge, angle 0
  // gives a point almost on top of them, so up to eight angles are tried for one at least 130
  // away.
  for (int i = 0; i < MAGNET_TRIES; ++i) {
    const double angle = run_.magnet_rng.randd() * 6.283185307179586;
    point = clamp_to_arena(hero->position + unit_at(angle) * MAGNET_DISTANCE);
    if (point.distance_to(hero->position) >= MAGNET_MIN_DISTANCE) break;
  }
  // 5.
  if (point.distance_to(hero->position) < MAGNET_MIN_DISTANCE) {
    // When all tries fail, the magnet goes 170 units from the hero towards the origin. A hero
    // standing exactly on the origin has no such direction, so the x axis is used instead.
    const Vec2 to_centre = Vec2{} - hero->position;
    const Vec2 dir = to_centre.length() > 0.0f ? to_centre.normalized() : Vec2{1.0f, 0.0f};
    point = hero->position + dir * MAGNET_DISTANCE;
  }
  // 6.
  spawn_loot_pickup("magnet", Record::object(), point);
}

void RunLoot::show_magnet_sweep(const std::vector<Vec2>& points, Vec2 destination) {
  if (points.empty()) return;
  auto* effect = run_.emplace_child<MagnetSweepEffect>();
  effect->setup(points, destination);
}

// ---------------------------------------------------------------- collection

bool RunLoot::on_loot_collected(const std::string& kind, const Record& payload, VornHero* collector,
                                LootPickup* pickup) {
  // 1.
  const bool playing = run_.game_state == GameState::Playing;
  // Loot counts only during play or in the post-boss window; in other states the pickup is refused
  // and nothing changes.
  if (!playing && !post_boss_window()) return false;
  if (kind == "item") {
    const std::string spawned_in = string_or(payload, "pickup_match_id", "");
    // An item spawned under another match id must not enter this run's journal. A payload without
    // the key passes this test.
    if (payload.contains("pickup_match_id") && spawned_in != run_.checkpoint_driver().match_id) return false;
  }
  // 2.
  if (kind == "magnet") {
    std::vector<Vec2> points;
    std::int64_t sum = 0;
    if (SceneTree* tree = run_.tree()) {
      for (Node* node : tree->nodes_in_group("essence")) {
        auto* crystal = dynamic_cast<LootPickup*>(node);
        if (!crystal || crystal->is_queued_for_deletion() || crystal->_collected) continue;
        // Marked before the deferred removal, so a crystal already swept up is passed over if
        // another magnet is handled before it is freed.
        crystal->_collected = true;
        crystal->queue_free();
        sum += std::max<std::int64_t>(0, int_or(crystal->payload, "amount", 0));
        points.push_back(crystal->position);
      }
    }
    // The sweep is only a visual: without a collector it is left out, but the essence below is
    // still credited.
    if (collector && collector->position.is_finite()) show_magnet_sweep(points, collector->position);
    // All crystals arrive as one gain, capped at 100000, which also keeps the cast to int in
    // range.
    if (sum > 0) essence_gain(static_cast<int>(std::min<std::int64_t>(sum, 100000)));
    char text[64];
    std::snprintf(text, sizeof text, "XP MAGNET  •  %d CRYSTALS", static_cast<int>(points.size()));
    run_._show_loot_toast(text, MINT_TOAST);
    return true;
  }
  // 3.
  if (kind == "xp") {
    // A missing amount counts as 1, while a negative one becomes 0; the crystal is consumed either
    // way.
    essence_gain(static_cast<int>(std::clamp<std::int64_t>(int_or(payload, "amount", 1), 0, 100000)));
    return true;
  }
  // 4.
  if (kind == "gold") {
    const std::int64_t amount = std::max<std::int64_t>(1, int_or(payload, "amount", 1));
    std::string event_id = string_or(payload, "event_id", "");
    if (event_id.empty()) event_id = next_gold_event_id();
    // After the boss the journal is bypassed. If the service keeps the receipt, success means the
    // send was accepted and no local counter moves here; otherwise the gold is written to the
    // local profile.
    if (post_boss_window()) {
      if (run_.online_mode && run_._boss_receipt_persisted_by_service())
        return services_.online && services_.online->send_boss_loot_gold(event_id, amount);
      return collect_post_boss_local_gold(event_id, amount);
    }
    return apply_shared_gold(event_id, amount, true, pickup);
  }
  // 5.
  if (kind == "heart") {
    // With nobody to heal, the heart is still consumed.
    if (!collector) return true;
    play_sfx("heal");
    const double percent = number_or(payload, "heal_percent", HEART_HEAL_PERCENT);
    // A share of maximum health: 25 percent of 200 heals 50. A non-finite percentage heals 0, and
    // a negative one is held at 0.
    const double amount = std::max(0.0, static_cast<double>(collector->max_health) * (std::isfinite(percent) ? percent : 0.0) / 100.0);
    collector->heal(static_cast<float>(amount));
    char text[48];
    std::snprintf(text, sizeof text, "HEART  +%d HP", static_cast<int>(std::lround(amount)));
    run_._show_loot_toast(text, PINK_TOAST);
    return true;
  }
  // 6.
  if (kind == "item") return collect_item(payload, collector, pickup);
  // 7.
  return true;
}

// Tells refusals that can never succeed in this run from those worth another attempt. A reason not
// listed counts as temporary, so the pickup keeps offering itself.
bool RunLoot::staging_refusal_is_final() const {
  if (!services_.profile) return false;
  const std::string& why = services_.profile->checkpoint_stage_refusal();
  if (why == "invalid" || why == "conflict" || why == "closed" || why == "full" || why == "owner_changed") return true;
  // No run entry: final once the owner changed (the entry is out of reach for
  // the rest of the run); otherwise the opening is still being retried.
  return why == "no_run" && run_.checkpoint_driver().owner_changed();
}

const char* RunLoot::refusal_toast(const std::string& refusal) {
  if (refusal == "closed") return ITEM_REFUSED_TOAST;
  if (refusal == "full") return JOURNAL_FULL_TOAST;
  if (refusal == "owner_changed" || refusal == "no_run") return OWNER_CHANGED_TOAST;
  // "invalid", "conflict" and any unlisted reason share this general text.
  return LOOT_INVALID_TOAST;
}

void RunLoot::refused_for_good(LootPickup* pickup) {
  // Every refused pickup is stopped, though only the first refusal in a run shows a toast.
  if (pickup) pickup->refuse_for_good();
  if (final_refusal_told_) return;
  final_refusal_told_ = true;
  run_._show_loot_toast(refusal_toast(services_.profile ? services_.profile->checkpoint_stage_refusal() : ""),
                        CORAL_TOAST);
}

bool RunLoot::collect_item(const Record& payload, VornHero* collector, LootPickup* pickup) {
  const Record* item = get_object(payload, "item");
  if (!item || !services_.profile) return false;
  const std::string item_id = string_or(*item, "id", "");
  if (post_boss_window()) {
    // Already owned: consumed without effects.
    if (!services_.profile->find_item(item_id).empty()) return true;
    // The durable save comes first: if it fails, no counter, sound or toast has happened and the
    // item can be offered again.
    if (!services_.profile->add_loot_item_durably(*item)) return false;
    on_item_added(*item, payload, collector, true);
    return true;
  }
  RunCheckpointDriver& journal = run_.checkpoint_driver();
  // The event id comes from the item id, so repeated attempts at the same item name the same
  // journal event.
  const Record event{{"event_id", "item:" + item_id}, {"kind", "item"}, {"item", *item}};
  // A time carried in the payload wins over the current clock, so an item can be staged under the
  // moment it was picked up.
  const double at = number_or(payload, "collected_elapsed", run_.elapsed);
  if (!services_.profile->checkpoint_stage_event(journal.match_id, event, at)) {
    if (staging_refusal_is_final()) refused_for_good(pickup);
    return false;
  }
  // Online, local staging is not enough. Until the event is acknowledged, the stage is queued for
  // sending and false is returned; a later attempt with the same id can then find it acknowledged.
  if (run_.online_mode && !services_.profile->checkpoint_event_acked(journal.match_id, "item:" + item_id)) {
    if (services_.online) services_.online->queue_checkpoint_stage(journal.match_id);
    return false;
  }
  on_item_added(*item, payload, collector, false);
  return true;
}

// Runs only after the item has been stored or staged, because from here on the effects are not
// undone.
void RunLoot::on_item_added(const Record& item, const Record& payload, VornHero* collector, bool post_boss) {
  play_sfx("item");
  if (post_boss) run_.checkpoint_postboss_items.push_back(item);
  ++run_.run_items_collected;
  if (collector) ++collector->items_collected;
  const std::string rarity = string_or(item, "rarity", "common");
  const std::string name = string_or(item, "name", "ITEM");
  const auto& heroes = RunController::HERO_DATA();
  const std::int64_t home = int_or(item, "hero_kind", 0);
  // The range is tested before indexing; an unknown hero kind gives an empty name instead of
  // reading outside the table.
  const std::string hero_name =
      home >= 0 && home < static_cast<std::int64_t>(heroes.size()) ? string_or(heroes[std::size_t(home)], "name", "") : "";
  Color color = CREAM_TOAST;
  for (const auto& row : VornItemFactory::RARITIES)
    if (row.id == rarity) color = Color::hex(row.color, CREAM_TOAST);
  run_._show_loot_toast(upper(rarity) + " " + name + " — FOR " + upper(hero_name), color);
  // A shared-world death waits for its personal items.
  const std::string death_id = string_or(payload, "world_death_id", "");
  if (death_id.empty() || !run_.world_death_pending_items.is_object()) return;
  auto entry = run_.world_death_pending_items.find(death_id);
  if (entry == run_.world_death_pending_items.end() || !entry->is_array()) return;
  const std::string id = string_or(item, "id", "");
  // The pending list is rebuilt without this id. When none remain the whole entry is erased, so a
  // death with items left can be told from a finished one by its key.
  Record left = Record::array();
  for (const Record& pending : *entry)
    if (!(pending.is_string() && pending.get<std::string>() == id)) left.push_back(pending);
  if (left.empty()) {
    run_.world_death_pending_items.erase(death_id);
  } else {
    *entry = std::move(left);
  }
}

bool RunLoot::apply_shared_gold(const std::string& event_id_in, std::int64_t amount_in, bool broadcast,
                                LootPickup* pickup) {
  // 1.
  std::string event_id = trimmed(event_id_in);
  // The cut happens before the duplicate check and the staging, so both see the same shortened id.
  if (event_id.size() > MAX_GOLD_EVENT_ID) event_id.resize(MAX_GOLD_EVENT_ID);
  const std::int64_t tier = chapter_tier();
  // The limit grows with the chapter: in tier 3 an amount of 500 is reduced to 36 × 3 = 108, while
  // zero or less becomes 1.
  const std::int64_t amount = std::clamp<std::int64_t>(amount_in, 1, GOLD_PER_TIER * tier);
  // 2.
  if (event_id.empty()) return false;
  // Gold already applied reports success, so its pickup is used up without a second credit.
  if (run_.applied_gold_events.count(event_id)) return true;
  if (!services_.profile) return false;
  // 3.
  RunCheckpointDriver& journal = run_.checkpoint_driver();
  const Record event{{"event_id", event_id}, {"kind", "gold"}, {"amount", amount}, {"chapter_tier", tier}};
  if (!services_.profile->checkpoint_stage_event(journal.match_id, event, run_.elapsed)) {
    if (staging_refusal_is_final()) refused_for_good(pickup);
    return false;
  }
  // 4.
  if (run_.online_mode && broadcast && !services_.profile->checkpoint_event_acked(journal.match_id, event_id)) {
    // Only gold picked up here waits for the acknowledgement; a partner's notice comes with
    // broadcast off and goes straight on. The id is not yet marked as applied, so a later attempt
    // can complete the credit.
    if (services_.online) services_.online->queue_checkpoint_stage(journal.match_id);
    return false;
  }
  // 5.
  run_.applied_gold_events[event_id] = true;
  play_sfx("gold");
  // The run total rises once, while each hero's own tally receives the full amount; the tallies
  // are not shares to be added up.
  run_.run_gold_collected += amount;
  for (VornHero* hero : run_.heroes)
    if (hero) hero->gold_collected += static_cast<int>(amount);
  // A partner's gold is not announced again, which keeps two devices from echoing one notice back
  // and forth.
  if (run_.online_mode && broadcast && services_.online) services_.online->send_gold_collected(event_id, amount);
  run_._update_hud();
  return true;
}

bool RunLoot::collect_post_boss_local_gold(const std::string& event_id, std::int64_t amount_in) {
  if (run_.applied_gold_events.count(event_id)) return true;
  if (!services_.profile) return false;
  const std::int64_t amount = std::max<std::int64_t>(1, amount_in);
  // Spendable gold and the lifetime total change in one transaction, so they can't drift apart
  // through a save that covers only one. Each stops at WHOLE_LIMIT.
  const bool saved = services_.profile->transact([amount](Record& profile) {
    profile["gold"] = std::min(WHOLE_LIMIT, whole_gold(profile, "gold") + amount);
    profile["gold_earned_total"] = std::min(WHOLE_LIMIT, whole_gold(profile, "gold_earned_total") + amount);
    return true;
  });
  // A failed save leaves the id unmarked and the counters untouched, so the same gold can be tried
  // again.
  if (!saved) return false;
  run_.applied_gold_events[event_id] = true;
  run_.run_gold_collected += amount;
  // Kept apart from the run total, because this gold is already in the profile and never passed
  // through the journal.
  run_.checkpoint_postboss_gold += amount;
  for (VornHero* hero : run_.heroes)
    if (hero) hero->gold_collected += static_cast<int>(amount);
  play_sfx("gold");
  run_._update_hud();
  return true;
}

void RunLoot::on_remote_gold_collected(const std::string& device_id, const std::string& event_id,
                                       std::int64_t amount) {
  if (!run_.online_mode) return;
  const std::string own = run_._device_id();
  // This device counted its own gold when it was collected, so a notice bearing its own id is
  // dropped.
  if (device_id.empty() || device_id == own) return;
  // Only a partner of this match: a device of the current roster.
  if (!run_.online_hero_by_device.count(device_id)) return;
  // The partner's drop could only be what the drop table gives: refused, not clamped.
  if (amount < 1 || amount > GOLD_PER_TIER * chapter_tier()) return;
  const std::string id = trimmed(event_id);
  // Trimming comes before the lookup because applied ids are stored trimmed. An overlong id is
  // refused here, since cutting it could make it match a different event.
  if (id.empty() || id.size() > MAX_GOLD_EVENT_ID || run_.applied_gold_events.count(id)) return;
  // The notice still passes through staging, with no pickup to stop and nothing sent back.
  apply_shared_gold(id, amount, false);
}

}  // namespace vg
