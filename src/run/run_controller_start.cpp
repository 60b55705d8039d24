// The heroes of a run start: offline (camp or sandbox) and from an online
// roster, their registration and the handler of a hero's fall.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/scene_tree.h"
#include "presentation/audio_director.h"
#include "run/ability_controller.h"
#include "run/arena_environment.h"
#include "run/expedition_chapters.h"
#include "run/coop_session.h"
#include "run/run_checkpoint_driver.h"
#include "run/run_controller.h"
#include "run/debug_companion.h"
#include "run/spore_bloom_effects.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

// Start of a lone hero, and the centre around which a party is lined up.
constexpr Vec2 SOLO_SPAWN{0.0f, 180.0f};
constexpr float PARTY_SPAWN_SPACING = 110.0f;

// A whole number inside [lo, hi] from a record field; nothing otherwise.
std::optional<std::int64_t> whole_in(const Record& row, const char* key, std::int64_t lo, std::int64_t hi) {
  // A missing key and a value of another type both give nothing, so the caller chooses between a
  // default and a refusal.
  const auto it = row.find(key);
  if (it == row.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  // 3.0 passes and 3.5 does not. The range test comes before the cast, because converting a double
  // outside the integer's range is undefined.
  if (!std::isfinite(v) || v != std::floor(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi))
    return std::nullopt;
  return static_cast<std::int64_t>(v);
}

}  // namespace

// Where the hero of a seat starts: the party stands side by side, 110 apart,
// centred on the solo spawn ((-55, 180) and (55, 180) for two).
static Vec2 party_spawn_position(int seat, int roster_size) {
  // Seats count from 0. A roster of one gets offset 0, and three seats get -110, 0 and 110.
  const float offset = (static_cast<float>(seat) - static_cast<float>(roster_size - 1) / 2.0f) * PARTY_SPAWN_SPACING;
  return SOLO_SPAWN + Vec2{offset, 0.0f};
}

namespace {
// One player of a match's roster, read once from the start message.
struct RosterPlayer {
  std::string device_id;
  std::int64_t seat = 0;
  std::int64_t hero = 0;  // the hero kind, before it is clamped to the hero rows
  // Empty when the row has no usable chapter; the start then keeps the current selection.
  std::optional<std::int64_t> dungeon;  // the chapter the first seat chose
  std::vector<std::string> equipped_visuals;
};
}  // namespace

// The roster ordered by seat, or empty when it does not make exactly one
// match of `capacity` players: each row an object with a non-empty device id
// and a seat in 0..capacity-1, no id or seat twice, this device and the host
// among them.
static std::vector<RosterPlayer> validated_roster(const Record& players, int capacity, const std::string& own_device,
                                                  const std::string& host_device) {
  // The row count must match the capacity exactly. Together with the seat checks below this means
  // each seat from 0 to capacity - 1 is taken once.
  if (!players.is_array() || capacity <= 0 || static_cast<int>(players.size()) != capacity) return {};
  std::vector<RosterPlayer> rows;
  std::set<std::string> devices;
  std::set<std::int64_t> seats;
  for (const Record& row : players) {
    if (!row.is_object()) return {};
    const std::string device = string_or(row, "device_id", "");
    const auto seat = whole_in(row, "seat", 0, capacity - 1);
    // The order matters: seat is tested before it is dereferenced, and insert reports false in
    // second for an id or seat already seen. One bad row rejects the whole roster.
    if (device.empty() || !seat || !devices.insert(device).second || !seats.insert(*seat).second) return {};
    RosterPlayer player;
    player.device_id = device;
    player.seat = *seat;
    // Unlike the id and the seat, a missing or unreadable hero does not reject the roster but
    // becomes 0. The 32-bit bounds here and for the chapter let the start narrow the chapter to
    // int without loss.
    player.hero = whole_in(row, "hero", -(1LL << 31), (1LL << 31) - 1).value_or(0);
    player.dungeon = whole_in(row, "dungeon", -(1LL << 31), (1LL << 31) - 1);
    const auto visuals = row.find("equipped_visuals");
    if (visuals != row.end() && visuals->is_array()) {
      for (const Record& v : *visuals)
        if (v.is_string()) player.equipped_visuals.push_back(v.get<std::string>());
    }
    rows.push_back(std::move(player));
  }
  if (!devices.count(own_device) || !devices.count(host_device)) return {};
  // Seats are unique here, so the order is fully determined, whatever order the rows arrived in,
  // and the front row is seat 0.
  std::sort(rows.begin(), rows.end(), [](const RosterPlayer& a, const RosterPlayer& b) { return a.seat < b.seat; });
  return rows;
}

// Builds a hero and connects it to input, sound and physics, but does not make it part of the run.
// The callers then apply gear, set the final position, reset interpolation and call
// _register_hero.
VornHero* RunController::_create_hero(int player_id, int kind, Vec2 at) {
  auto* hero = emplace_child<VornHero>();
  const auto& rows = HERO_DATA();
  const std::string name =
      kind >= 0 && kind < static_cast<int>(rows.size()) ? string_or(rows[std::size_t(kind)], "name", "") : "";
  // A kind outside the hero rows, or a row without a name, finds no name here, and the hero keeps
  // the one it already has.
  hero->setup(player_id, name.empty() ? hero->hero_name : name, kind);
  hero->owner = this;
  hero->combat_rng = &combat_rng;
  hero->set_physics_space(&physics_space);
  // Input and audio are optional, and a hook is set only when its service exists. The lambdas hold
  // plain pointers, so those services must outlive the heroes.
  if (Input* input = services_.input) {
    hero->movement_reader = [input](const std::string& l, const std::string& r, const std::string& u,
                                    const std::string& d) { return input->get_vector(l, r, u, d); };
  }
  if (services_.audio) {
    AudioDirector* audio = services_.audio.get();
    hero->sfx_player = [audio](std::string_view key) { audio->play_sfx(key); };
    hero->world_sound_player = [audio](std::string_view key, Vec2 p) { audio->play_world(key, {p.x, p.y}); };
  }
  if (AbilityController* abilities = hero->ability_controller(); abilities && services_.audio) {
    AudioDirector* audio = services_.audio.get();
    abilities->ability_sound = [audio](std::string_view id, Vec2 p) { audio->play_ability(id, {p.x, p.y}); };
  }
  SporeBloomEffects::attach(*hero);
  hero->position = at;
  return hero;
}

// Adds the hero to both lists, the controller's and the grid's, and connects its fall and shot
// signals. Call it once per hero: a second call would list it twice.
void RunController::_register_hero(VornHero* hero) {
  if (!hero) return;
  heroes.push_back(hero);
  enemy_grid.heroes.emplace_back(hero);
  hero->defeated.connect_forever([this](VornHero* h) { _on_hero_defeated(h); });
  hero->projectile_requested.connect_forever(
      [this](VornHero* h, Vec2 origin, Vec2 direction, float damage, int count, int kind) {
        _on_projectile_requested(h, origin, direction, damage, count, kind);
      });
}

// Creates the heroes of an offline start. A player_count of 2 gives a pair, and other values give
// a single hero; sandbox matters only for the pair.
void RunController::_spawn_run_heroes(int player_count, int first_hero_kind, bool sandbox,
                                      const std::string& /*starter_ability_id*/) {
  if (arena_environment) arena_environment->set_chapter(ExpeditionChapters::clamp_index(selected_dungeon));
  // Seeded from the device's clock, so combat draws differ from run to run. Without a clock the
  // generator carries on from its present state.
  if (services_.clock) combat_rng.seed(static_cast<std::uint64_t>(services_.clock->monotonic_us()) ^ 0x434f4d42ULL);
  const int rows = std::max(1, static_cast<int>(HERO_DATA().size()));
  const bool duo = player_count == 2;
  auto equipped = [this](int kind) {
    return services_.profile ? services_.profile->equipped_items_for_hero(kind) : Record::array();
  };

  VornHero* one = _create_hero(1, first_hero_kind, SOLO_SPAWN);
  // The kind is read back from the hero after setup, so the gear is looked up for the kind the
  // hero really holds.
  one->apply_gear(equipped(one->hero_kind));
  one->position = duo ? SOLO_SPAWN + Vec2{-55, 0} : SOLO_SPAWN;
  // Called after the final position is set; otherwise the first frames could blend from the place
  // where the hero was created.
  one->reset_physics_interpolation();
  _register_hero(one);

  if (!duo) return;
  // The partner takes the other of the first two kinds: 0 gives 1 and 1 gives 0. A first kind of 2
  // would give -1, which the clamp raises to 0.
  const int second_kind = std::clamp(1 - first_hero_kind, 0, rows - 1);
  VornHero* two = _create_hero(2, second_kind, SOLO_SPAWN);
  two->apply_gear(equipped(two->hero_kind));
  two->position = SOLO_SPAWN + Vec2{55, 0};
  two->reset_physics_interpolation();
  _register_hero(two);
  if (!sandbox) return;
  // In the sandbox the second hero is driven by the companion node created below, which is given
  // both heroes and this controller.
  two->configure_debug_ai(true);
  auto* companion = emplace_child<VornDebugCompanionAI>();
  companion->add_to_group("debug_runtime");
  companion->configure(two, one, this);
}

// Starts a party run from the match's start message. All refusals come before _clear_run, so a
// start that is turned down leaves the present state as it was.
void RunController::_on_online_match_started(const Record& players, std::int64_t seed_value,
                                             const std::string& host_device_id) {
  if (game_state != GameState::Menu && game_state != GameState::Result) {
    _on_online_status_changed("Expedition start received while the current run is still active.", true);
    return;
  }
  // The check above lets Result through, so a start that arrives while a result is showing ends
  // here without a message; only Menu goes on.
  if (game_state == GameState::Result) return;
  // Without sound tables this device would make items nothing can check: a
  // party's start is refused as the camp's Play is, with the camp's words.
  if (const std::string refused = _runs_refused_reason(); !refused.empty()) {
    _on_online_status_changed("The expedition cannot start on this device. " + refused, true);
    return;
  }

  const std::string own_device = services_.profile ? services_.profile->device_id() : online_local_device_id;
  // Two players are assumed when there is no lobby or it names no capacity. A capacity that is
  // present but unreadable becomes -1, which leaves the roster empty and refuses the start.
  std::int64_t capacity = 2;
  if (services_.online) {
    const Record& lobby = services_.online->current_lobby();
    if (lobby.is_object() && lobby.contains("capacity")) capacity = whole_in(lobby, "capacity", 0, 1 << 20).value_or(-1);
  }
  std::vector<RosterPlayer> roster;
  if (capacity > 0 && capacity <= OnlineClient::ENABLED_PARTY_CAPACITY)
    roster = validated_roster(players, static_cast<int>(capacity), own_device, host_device_id);
  if (roster.empty()) {
    _on_online_status_changed("The expedition roster is incomplete or unsupported.", true);
    return;
  }

  // The seed comes with the start message and is used again for the run's loot below, so these
  // draws do not depend on this device's clock.
  services_.random.seed(static_cast<std::uint64_t>(seed_value));
  _clear_run();
  debug_mode = false;
  online_mode = true;
  online_match_id = services_.online ? services_.online->current_match_id() : "";
  checkpoint_driver_->begin_run(online_match_id);
  online_host_device_id = host_device_id;
  if (services_.profile) {
    boss_owner_generation = services_.profile->economy_identity_generation();
    boss_owner_id = services_.profile->economy_owner();
  }
  // The same id the roster was checked against, so the comparison in the hero loop is sure to find
  // this device's row.
  online_local_device_id = own_device;
  _set_game_state(GameState::Playing);
  if (version_gate_layer) version_gate_layer->hide();

  elapsed = 0.0;
  // Stays negative unless the match data below supplies a time.
  online_authoritative_elapsed = -1.0;
  if (services_.online) {
    // A resumed match under the service's clock starts where the service is.
    const Record& meta = services_.online->current_match_metadata();
    const std::int64_t rules = int_or(meta, "match_rules", 0);
    const double active = number_or(meta, "active_elapsed", 0.0);
    // With match rules 10 and an active time of 95.5 the run starts at 95.5 seconds; with rules 9
    // it starts at 0. Negative, non-finite and over-large times are ignored as well.
    if (rules >= 10 && std::isfinite(active) && active > 0.0 && active <= 1e7) {
      elapsed = active;
      online_authoritative_elapsed = active;
    }
  }
  _reset_run_counters(false);
  _reset_run_loot(static_cast<std::uint64_t>(seed_value));
  _reset_online_level_state();

  const auto dungeon = roster.front().dungeon;
  // The first seat's chapter decides for the whole party. Without one the current selection stays,
  // and either is clamped to the existing chapters.
  selected_dungeon = std::clamp(static_cast<int>(dungeon.value_or(selected_dungeon)), 0, ExpeditionChapters::COUNT - 1);
  _apply_dungeon_visual();
  if (arena_environment) arena_environment->set_chapter(selected_dungeon);

  for (UiLayer* layer : {menu_layer, hero_select_layer, online_layer, result_layer, social_layer})
    if (layer) layer->hide();
  if (hud_layer) hud_layer->show();

  // Unlike services_.random this generator is seeded from the local clock, so two devices in one
  // match do not share their combat draws.
  if (services_.clock) combat_rng.seed(static_cast<std::uint64_t>(services_.clock->monotonic_us()) ^ 0x434f4d42ULL);
  const int rows = std::max(1, static_cast<int>(HERO_DATA().size()));
  const int size = static_cast<int>(roster.size());
  for (int i = 0; i < size; ++i) {
    const RosterPlayer& player = roster[std::size_t(i)];
    const std::string& device = player.device_id;
    // The roster's hero number is clamped, not refused: with three hero rows a 7 becomes 2 and a
    // -1 becomes 0.
    const int kind = static_cast<int>(std::clamp<std::int64_t>(player.hero, 0, rows - 1));
    const bool local = device == online_local_device_id;
    // The rows are sorted and the seats have no gaps, so the player id is the seat plus one on
    // each device.
    VornHero* hero = _create_hero(i + 1, kind, SOLO_SPAWN);
    // This device's hero gets its gear from the local profile; for the others only the visuals
    // listed in the roster are applied.
    if (local) {
      hero->apply_gear(services_.profile ? services_.profile->equipped_items_for_hero(kind) : Record::array());
    } else {
      hero->apply_visual_gear(player.equipped_visuals);
    }
    hero->position = party_spawn_position(static_cast<int>(player.seat), size);
    hero->configure_online_control(local);
    hero->reset_physics_interpolation();
    _register_hero(hero);
    online_hero_by_device[device] = hero;
  }
  // Both calls wait until the loop is done, when heroes and online_hero_by_device hold the full
  // party.
  coop_->_place_local_hero_from_match_states();
  coop_->_configure_party_special();
  online_input_timer = 0.0;
  _update_hud();
}

void RunController::_send_online_input() {
  const auto it = online_hero_by_device.find(online_local_device_id);
  VornHero* hero = it == online_hero_by_device.end() ? nullptr : it->second;
  // Nothing is sent before this device has a hero or when there is no online client.
  if (!hero || !services_.online) return;
  const Vec2 movement =
      services_.input ? services_.input->get_vector("p1_left", "p1_right", "p1_up", "p1_down") : Vec2{};
  // The view goes out along with movement, position and health, in the centre and half-size form
  // that _local_world_view computes.
  const ViewRecord view = _local_world_view();
  services_.online->send_input(movement, hero->position, hero->health, view.center, view.half);
}

// Handles a hero's fall: it starts the revive bookkeeping, tells the partner and ends the run when
// nobody is left. The state checks come first, so a fall that no longer matters changes none of
// this.
void RunController::_on_hero_defeated(VornHero* hero) {
  if (!hero) return;
  if (game_state == GameState::PostBossLoot || game_state == GameState::PostBossSaving) {
    // In the post-boss phases a fall is undone at once, with no sound, timer or defeat check.
    hero->revive(1.0f);
    return;
  }
  // Between runs a leftover hero's fall ends nothing.
  if (game_state == GameState::BossSettling || game_state == GameState::Result || game_state == GameState::Menu) return;
  if (online_mode && (boss_server_status == BossStatus::Settling || boss_server_status == BossStatus::Victory)) return;
  if (services_.audio) services_.audio->play_sfx("downed");
  const std::string player = std::to_string(hero->player_id);
  // An entry that already exists is kept, so a repeated notice for the same player does not set
  // the elapsed time back to zero.
  if (!defeated_elapsed_by_player.count(player)) {
    defeated_elapsed_by_player[player] = 0.0;
    revive_request_cooldown_by_player[player] = 0.0;
  }
  hero->set_revive_indicator("REVIVE IN 30");
  if (online_mode && hero->locally_controlled) {
    // The partner's device learns of the fall at once, not at the next input tick.
    if (services_.online) services_.online->send_input(Vec2{}, hero->position, 0.0);
    // Shown only while another hero still stands, since otherwise there is nobody to watch.
    if (!_active_heroes().empty()) toast_requested.emit("YOU FELL — SPECTATING YOUR PARTNER", SKY);
  }
  // Run at once because the set of active heroes has changed, and the camera may now have to
  // follow someone else.
  _update_camera();
  _update_hud();
  // A lone hero's fall ends the run, while the first fall in a pair does not. Online, once the
  // boss has spawned, the loss is not declared here even if everyone is down.
  if (_active_heroes().empty() && !(online_mode && boss_spawned)) _end_run(false);
}

}  // namespace vg
