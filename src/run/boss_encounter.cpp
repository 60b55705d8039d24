/*
 * Runs the boss fight from spawn to settlement, offline on its own and online under the service's
 * word. Online, the host device animates the boss and sends its motion, while the other device
 * shows the snapshots it receives; health, status and pauses come from the service on both.
 * tick_network() repeats the requests on timers, and the on_ methods take the replies. Nearly all
 * state lives in the run controller, and messages are checked against the match and the account
 * before they may change it.
 */
#include "run/boss_encounter.h"

#include <algorithm>
#include <cmath>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/label.h"
#include "presentation/audio_director.h"
#include "run/expedition_chapters.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

constexpr Color AWAKENED_TOAST = Color::from_rgba8(0xff, 0x91, 0xd0);
// Upper bound for the health values accepted from the service.
constexpr double HEALTH_LIMIT = 1e9;

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through whole.
std::string upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

// A number of a service record that is finite and inside the limit, else nothing.
std::optional<double> bounded_number(const Record& record, const char* key, double lo, double hi) {
  const auto v = get_number(record, key);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return v;
}

}  // namespace

BossEncounter::BossEncounter(RunController& run, Services& services) : run_(run), services_(services) {}

// Null when there is no boss body or it is not a VornEnemy, so callers test the result each time.
VornEnemy* BossEncounter::boss() const { return dynamic_cast<VornEnemy*>(run_.active_boss.get()); }

// An empty host id makes nobody the host; otherwise two ids that are both still empty would match.
bool BossEncounter::is_host() const {
  return run_.online_mode && !run_.online_host_device_id.empty() &&
         run_.online_host_device_id == run_.online_local_device_id;
}

std::string BossEncounter::profile_owner() const {
  return services_.profile ? services_.profile->economy_owner() : std::string();
}

// Compares the profile's present identity generation with the one noted in the run. Once they
// differ, boss messages are dropped and tick_network() holds the match paused.
bool BossEncounter::identity_changed() const {
  return services_.profile && services_.profile->economy_identity_generation() != run_.boss_owner_generation;
}

// ---------------------------------------------------------------- spawn

bool BossEncounter::spawn_boss() {
  // True means the boss exists, also when an earlier call made it; false means nothing was changed
  // and a later call may try again.
  RunController& c = run_;
  // 1.
  if (c.boss_spawned) return true;
  // 2. Online, the other device waits for the service's word.
  if (c.online_mode && c.boss_server_status == BossStatus::Pending && !is_host()) return false;
  // 3.
  const Vec2 at = c._find_hidden_spawn_position(SPAWN_RADIUS);
  // Leaves before boss_spawned is set, so a failed search for a place does not use up the one
  // spawn.
  if (!at.is_finite()) return false;
  // 4.
  c.boss_spawned = true;
  if (services_.audio) services_.audio->play_sfx("boss_warning");
  // 5.
  const int chapter = ExpeditionChapters::clamp_index(c.selected_dungeon);
  const Record& row = ExpeditionChapters::definition(chapter);
  VornEnemy* body = c._add_enemy(at);
  const int kind = static_cast<int>(std::clamp<std::int64_t>(int_or(row, "boss_kind", 1), 0, 2));
  // The kind falls back to 1 when the chapter's row has none, and the clamp keeps it within 0 to
  // 2.
  body->setup_boss(kind, c.elapsed, chapter, string_or(row, "boss", "Guardian"));
  // 6.
  if (c.online_mode && !is_host()) body->hide();
  // 7.
  c.active_boss = body;
  // 8.
  if (c.online_mode && c.boss_server_status == BossStatus::Pending && services_.online) services_.online->send_boss_begin(c.elapsed);
  // 9.
  body->reset_motion_interpolation();
  c._register_spawned_enemy(*body, false);
  // 10.
  show_boss_line("BOSS \u2014 " + upper(body->boss_name));
  c._show_loot_toast("A VORN BOSS HAS AWAKENED", AWAKENED_TOAST);
  return true;
}

// ---------------------------------------------------------------- owner hooks

bool BossEncounter::is_replica() const {
  if (!run_.online_mode) return false;
  // Even the host's own boss counts as a replica until the service reports it alive, and again
  // during a pause. That also stops tick_network() from sending its motion.
  return !is_host() || run_.boss_server_status != BossStatus::Alive || run_.boss_server_paused;
}

// Online, a running game is not enough: the service must also report the boss alive and the match
// not paused.
bool BossEncounter::attacks_allowed() const {
  if (run_.game_state != GameState::Playing || run_.tree_paused()) return false;
  return !run_.online_mode || (run_.boss_server_status == BossStatus::Alive && !run_.boss_server_paused);
}

// The result tells whether the hit was taken over here. Online that is true even when nothing is
// sent, for instance for another enemy or during a pause; the boss's health then changes through
// on_boss_state().
bool BossEncounter::submit_damage(VornEnemy& enemy, float amount, VornHero* source) {
  if (!run_.online_mode) return false;
  // Only heroes controlled on this device report their hits, so a hit by the partner's hero is not
  // sent from here as well.
  const bool own_hero = source && source->locally_controlled &&
                        std::find(run_.heroes.begin(), run_.heroes.end(), source) != run_.heroes.end();
  if (&enemy == boss() && attacks_allowed() && own_hero && services_.online)
    services_.online->send_boss_hit(static_cast<double>(amount));
  return true;
}

// ---------------------------------------------------------------- boss line

void BossEncounter::show_boss_line(const std::string& text) {
  RunController& c = run_;
  auto* label = dynamic_cast<Label*>(c.boss_label.get());
  // The label is made at the first use and kept in the run for later calls. Without a HUD layer
  // there is nothing to hang it on, and the text is dropped.
  if (!label && c.hud_layer) {
    label = c.hud_layer->add_named<Label>("BossLine", "");
    label->set_anchors_preset(AnchorPreset::TopWide);
    label->set_offsets(0, 122, 0, 152);
    label->set_align(HAlign::Center);
    label->set_font_size(22);
    label->set_color(RunController::GOLD);
    label->set_outline(6, RunController::INK);
    label->set_pointer_filter(PointerFilter::Ignore);
    c.boss_label = label;
  }
  if (!label) return;
  label->set_text(text);
  // An empty text hides the line, and boss_line_text() reads a hidden line as empty.
  label->set_visible(!text.empty());
}

std::string BossEncounter::boss_line_text() const {
  auto* label = dynamic_cast<Label*>(run_.boss_label.get());
  return label && label->visible() ? label->text() : std::string();
}

// ---------------------------------------------------------------- network tick

void BossEncounter::tick_network(double delta) {
  RunController& c = run_;
  // Written as a negated comparison so that NaN is turned away along with negative steps; it would
  // otherwise stick in the timers.
  if (!(delta >= 0.0) || !std::isfinite(delta)) return;
  // 1.
  if (c._is_post_boss_phase()) {
    c._tick_post_boss_phase(delta);
    return;
  }
  // 2.
  if (c.game_state == GameState::BossSettling) {
    // This settling step stands above the online check, so retries run offline too; only the
    // remaining time depends on a known server time.
    if (c.online_mode && c.post_boss_server_time_known)
      c.post_boss_remaining = std::max(0.0, c.post_boss_remaining - delta);
    c.boss_settlement_retry -= delta;
    if (c.boss_settlement_retry <= RunController::COUNTDOWN_EPSILON) {
      c.boss_settlement_retry = SETTLEMENT_RETRY_PERIOD;
      c._retry_boss_settlement();
    }
  }
  // 3.
  if (!c.online_mode || c.online_match_id.empty() || c.game_state == GameState::Result) return;
  OnlineClient* online = services_.online.get();
  // 4.
  if (identity_changed()) {
    // Repeated on each tick while the identity differs. The return also keeps begin, sync and
    // motion messages of this match from going out under the changed account.
    c.boss_server_paused = true;
    if (c.tree()) c.tree()->set_paused(true);
    show_boss_line("ACCOUNT CHANGED \u2014 RETURN TO CAMP TO START A NEW MATCH");
    return;
  }
  // 5.
  if (RunController::countdown(c.boss_network_timer, delta, NETWORK_PERIOD) && online) {
    // The host repeats its begin message until the status leaves Pending, so a lost one does not
    // stall the fight. In the other cases a sync request fetches the current state.
    if (c.boss_spawned && c.boss_server_status == BossStatus::Pending && is_host())
      online->send_boss_begin(c.elapsed);
    else if (c.boss_spawned || c.boss_server_paused || c.game_state == GameState::BossSettling)
      online->request_boss_sync();
  }
  // 6. While the conditions fail the timer keeps running down.
  c.boss_motion_timer -= delta;
  VornEnemy* body = boss();
  if (c.boss_motion_timer <= RunController::COUNTDOWN_EPSILON && body && !is_replica() && c.game_state == GameState::Playing &&
      !c.tree_paused() && online) {
    // Set to a full period, not added to, so a long wait is followed by one message and not by a
    // burst.
    c.boss_motion_timer = MOTION_PERIOD;
    online->send_boss_motion(body->boss_snapshot());
  }
}

// ---------------------------------------------------------------- service messages

void BossEncounter::apply_online_clock(const Record& raw) {
  RunController& c = run_;
  if (!c.online_mode || !services_.online) return;
  if (int_or(services_.online->current_match_metadata(), "match_rules", 0) < 10) return;
  const auto sample = as_number(raw);
  // Samples that are not finite, negative or beyond 1e7 are ignored and leave both clocks alone.
  if (!sample || !std::isfinite(*sample) || *sample < 0.0 || *sample > 1e7) return;
  // Both clocks only move forward. With elapsed at 120, a sample of 118 leaves it there, while 125
  // raises both to 125.
  c.online_authoritative_elapsed = std::max(c.online_authoritative_elapsed, *sample);
  c.elapsed = std::max(c.elapsed, c.online_authoritative_elapsed);
}

void BossEncounter::on_boss_state(const Record& state) {
  // Applies one report of the service. The order matters: stale reports are dropped first, then
  // the status is stored, then the body is created and updated, and only then is the game settled,
  // paused or resumed.
  RunController& c = run_;
  // 1.
  if (c._is_post_boss_phase() || !c.online_mode || c.game_state == GameState::Result || !state.is_object()) return;
  if (string_or(state, "match_id", "") != c.online_match_id || identity_changed()) return;
  // 2. A revision that is present but not a whole number is no newer than anything.
  std::int64_t revision = 0;
  // A report without a revision counts as 0. The upper limit of 2^52 lies in the range where a
  // double still holds whole numbers exactly.
  if (find_field(state, "revision")) {
    const auto r = get_int(state, "revision", 0, std::int64_t{1} << 52);
    if (!r) return;
    revision = *r;
  }
  // An equal revision is applied again: at 7, a report with 6 is dropped, while 7 and 8 go
  // through.
  if (revision < c.boss_server_revision) return;
  c.boss_server_revision = revision;
  // 3.
  if (const Record* e = find_field(state, "active_elapsed")) apply_online_clock(*e);
  // 4. Damage credit: only growth of this device's total counts.
  if (const Record* totals = get_object(state, "damage_totals")) {
    if (const auto total = bounded_number(*totals, c.online_local_device_id.c_str(), 0.0, 1e12)) {
      if (*total > c.boss_damage_credited) {
        // The totals are cumulative. With 500 credited, a total of 650 records 150 once; the same
        // report again records nothing. The credit goes to the first hero controlled on this
        // device.
        const double growth = *total - c.boss_damage_credited;
        c.boss_damage_credited = *total;
        for (VornHero* hero : c.heroes)
          if (hero && hero->locally_controlled) {
            hero->record_damage(static_cast<float>(growth));
            break;
          }
      }
    }
  }
  // 5.
  if (const auto status = boss_status_from_text(string_or(state, "status", "pending"))) c.boss_server_status = *status;
  // A missing flag means not paused, so the next accepted report also lifts a pause that
  // on_connection_changed() set locally.
  if (const auto paused = get_bool(state, "paused")) c.boss_server_paused = *paused; else c.boss_server_paused = false;
  if (const Record* left = find_field(state, "remaining_seconds")) {
    if (const auto v = as_number(*left); v && std::isfinite(*v) && *v < 1e7) c.boss_server_remaining = std::max(0.0, *v);
  } else {
    // Without the field the grace time applies; a field with an unusable value keeps the earlier
    // time instead.
    c.boss_server_remaining = RunController::FINALE_GRACE;
  }
  const BossStatus s = c.boss_server_status;
  // The spawn below relies on the status already being stored, because spawn_boss() turns a guest
  // away while it is Pending.
  const bool over = s == BossStatus::Settling || s == BossStatus::Victory;
  // 6.
  if ((s == BossStatus::Alive || over) && !c.boss_spawned) spawn_boss();
  // 7. A health that is not a finite number keeps the previous value.
  if (VornEnemy* body = boss()) {
    // Negative health is accepted within the limit and stored as 0, and values beyond the limit
    // leave the old ones.
    if (const auto max_hp = bounded_number(state, "max_hp", 0.0, HEALTH_LIMIT)) body->max_health = static_cast<float>(*max_hp);
    if (const auto hp = bounded_number(state, "hp", -HEALTH_LIMIT, HEALTH_LIMIT))
      body->health = static_cast<float>(std::max(0.0, *hp));
    body->queue_redraw();
    if (over) {
      // Later reports of the finished fight find the body dead already, so it is unregistered here
      // only once.
      if (!body->dead) {
        body->dead = true;
        c.enemy_registry.unregister_enemy(body->object_id());
      }
    } else if (!is_host()) {
      // The guest's body, hidden at its spawn, appears with the first pattern that has content.
      // The host skips this, as its own boss is the source of the motion.
      if (const Record* pattern = get_object(state, "pattern"); pattern && !pattern->empty()) {
        body->apply_boss_snapshot(*pattern);
        body->show();
      }
    }
  }
  // 8.
  if (over) {
    c._enter_boss_settlement("The final blow is confirmed. Saving both players\u2019 boss rewards\u2026");
  } else if (c.boss_server_paused) {
    if (c.tree()) c.tree()->set_paused(true);
    show_boss_line("BOSS PAUSED \u2014 WAITING FOR YOUR PARTNER");
  } else if (c.game_state == GameState::Playing) {
    // Recomputed from the game's state rather than simply cleared, so the tree stays paused if
    // that state calls for it.
    if (c.tree()) c.tree()->set_paused(c._state_pauses_tree());
    if (VornEnemy* body = boss(); body && c.boss_spawned) show_boss_line("BOSS \u2014 " + upper(body->boss_name));
  }
  // 9.
  c._update_hud();
}

void BossEncounter::on_defeat(const Record& result) {
  // Ends the run as lost, unless a settlement, a victory or a result is already in place; a late
  // defeat message cannot undo those.
  RunController& c = run_;
  // 1.
  if (!c.online_mode || !result.is_object() || string_or(result, "match_id", "") != c.online_match_id ||
      identity_changed())
    return;
  // 2. A victory under way wins.
  if (c.boss_server_status == BossStatus::Settling || c.boss_server_status == BossStatus::Victory || c.game_state == GameState::BossSettling ||
      c.game_state == GameState::Result)
    return;
  // 3.
  if (const auto r = get_int(result, "revision", 0, std::int64_t{1} << 52))
    c.boss_server_revision = std::max(c.boss_server_revision, *r);
  // 4.
  Record summary = Record::object();
  if (const Record* s = get_object(result, "checkpoint_summary")) summary = *s;
  // When the message carries no summary, the client's latest checkpoint stands in, provided it
  // belongs to this match. If that is empty too, the run ends without finalizing one.
  if (summary.empty()) summary = latest_server_checkpoint_summary(c.online_match_id);
  if (!summary.empty()) c.checkpoint_finalize_loss(summary, "defeat");
  // 5.
  c._end_run(false);
}

void BossEncounter::on_victory(const Record& result) {
  // Accepts a victory only with a receipt that names this match and this profile and has an id;
  // otherwise nothing changes.
  RunController& c = run_;
  // 1.
  if (c._is_post_boss_phase() || !c.online_mode || c.game_state == GameState::Result || !result.is_object()) return;
  if (string_or(result, "match_id", "") != c.online_match_id || identity_changed()) return;
  // 2. Only this player's receipt for this match.
  const Record* receipt = get_object(result, "receipt");
  if (!receipt) return;
  std::string owner = string_or(*receipt, "profile_device_id", "");
  // Only the receipt's side is lowered before the comparison. The unsigned char matters, since
  // tolower is undefined for negative values.
  std::transform(owner.begin(), owner.end(), owner.begin(), [](unsigned char ch) { return std::tolower(ch); });
  if (string_or(*receipt, "match_id", "") != c.online_match_id || owner != profile_owner() ||
      string_or(*receipt, "id", "").empty())
    return;
  // 3.
  c.boss_server_status = BossStatus::Victory;
  // With the status already at Victory, a defeat message that arrives from here on is ignored by
  // on_defeat().
  c.boss_pending_receipt = *receipt;
  // 4.
  c._enter_boss_settlement("BOSS DEFEATED \u2014 SECURING REWARDS\u2026");
  // The state is tested again after this call, because the retry may already have moved the run
  // out of settling.
  c._retry_boss_settlement();
  // 5. The service has stored the reward already.
  if (c.game_state == GameState::BossSettling && string_or(*receipt, "persistence", "") == "server")
    c._complete_boss_settlement(*receipt);
}

void BossEncounter::on_match_resumed(const Record& metadata) {
  RunController& c = run_;
  if (!c.online_mode || !metadata.is_object() || string_or(metadata, "match_id", "") != c.online_match_id) return;
  // The host may differ after a resume, which changes what is_host() and is_replica() answer. An
  // empty id keeps the known host.
  if (const auto host = get_string(metadata, "host_device_id"); host && !host->empty()) c.online_host_device_id = *host;
  if (const Record* e = find_field(metadata, "active_elapsed")) apply_online_clock(*e);
  if (services_.online) services_.online->request_boss_sync();
}

void BossEncounter::on_connection_changed(bool connected) {
  RunController& c = run_;
  if (c._is_post_boss_phase() || !c.online_mode || c.game_state == GameState::Result) return;
  if (!connected) {
    // Setting the flag as well as pausing the tree makes attacks_allowed() false and is_replica()
    // true until the service reports again.
    c.boss_server_paused = true;
    if (c.tree()) c.tree()->set_paused(true);
    show_boss_line("CONNECTION LOST \u2014 RECONNECTING TO THIS MATCH\u2026");
    return;
  }
  // Reconnecting does not resume play by itself; it asks for the state, and on_boss_state() lifts
  // the pause.
  if (!c.online_match_id.empty() && services_.online) services_.online->request_boss_sync();
}

Record BossEncounter::latest_server_checkpoint_summary(const std::string& match_id) const {
  const OnlineClient* online = services_.online.get();
  // A checkpoint of another match is not used; the caller gets an empty object instead.
  if (!online || match_id.empty() || online->latest_checkpoint_match_id != match_id) return Record::object();
  return online->latest_checkpoint_summary.is_object() ? online->latest_checkpoint_summary : Record::object();
}

}  // namespace vg
