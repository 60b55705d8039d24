/*
 * Registers named commands with the online script driver that play a co-op run. Each handler reads
 * its settings from the command record, acts on the run controller or the input, lets frames pass
 * through the driver's frames_until, writes what it saw into the out record and returns whether
 * the step succeeded. The handlers share no state of their own: everything passes through the run,
 * so coop_wait_run belongs first, since the others look for heroes that exist only once the match
 * is running.
 */
#include "game/coop_script_commands.h"

#include <algorithm>
#include <cmath>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "online/online_script_driver.h"
#include "platform/input/input.h"
#include "run/run_controller.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

// An unusable timeout is replaced, not clamped: with a fallback of 30, a command asking for 700
// waits 30 seconds, not 600, and so does one asking for 0.
double timeout_of(const Record& command, double fallback) {
  const auto value = get_number(command, "timeout_s");
  return value && *value > 0 && *value <= 600 ? *value : fallback;
}

Record point(Vec2 p) { return Record{{"x", p.x}, {"y", p.y}}; }

// Null until the run has an entry for the local device, so callers check the result unless
// co_op_run has just held.
VornHero* own_hero(RunController& run) {
  const auto it = run.online_hero_by_device.find(run.online_local_device_id);
  return it == run.online_hero_by_device.end() ? nullptr : it->second;
}

// Takes the first entry that is not the local device. That names one partner only because a co-op
// run has two entries, which co_op_run checks.
VornHero* partner_hero(RunController& run) {
  for (const auto& [device, hero] : run.online_hero_by_device)
    if (device != run.online_local_device_id) return hero;
  return nullptr;
}

std::string partner_device(RunController& run) {
  for (const auto& [device, hero] : run.online_hero_by_device)
    if (device != run.online_local_device_id) return device;
  return {};
}

// The size alone is not enough: an entry may hold a null hero, or the local id may be missing from
// the map.
bool co_op_run(RunController& run) {
  return run.online_mode && run.online_hero_by_device.size() == 2 && own_hero(run) && partner_hero(run);
}

// A missing hero gives an empty record. Upgrades start as an explicit object, so a hero without
// any still reports an object.
Record hero_record(const VornHero* hero) {
  if (!hero) return Record();
  Record upgrades = Record::object();
  for (const auto& [id, level] : hero->upgrade_levels) upgrades[id] = level;
  return Record{{"position", point(hero->position)},
                {"active", hero->active},
                {"health", hero->health},
                {"upgrades", upgrades},
                {"upgrades_chosen", hero->upgrades_chosen}};
}

}  // namespace

void register_coop_script_commands(RunController& run, Input& input) {
  using D = OnlineScriptDriver;
  // The handlers run after this function has returned and hold these pointers by value, so the run
  // and the input must live as long as the commands can be called.
  RunController* r = &run;
  Input* in = &input;

  // Waits until the match's start has become a co-op run with both heroes.
  // {"sturdy": true} makes the local hero hard to fell by enemies, so that
  // only the script's own "coop_down" fells it; {"autopick": true} takes the
  // first card at every level-up.
  D::register_command("coop_wait_run", [r](D& d, const Record& c, Record& out) {
    // A first run offers the tutorial; the scripted player declines it, as Back does.
    const bool ok = d.frames_until(
        [&] {
          // Checked on each poll, so a tutorial that opens late in the wait is closed too.
          if (r->layer_shows(r->tutorial_layer)) r->screens().close_tutorial(false);
          return r->game_state == GameState::Playing && co_op_run(*r) && !r->layer_shows(r->tutorial_layer);
        },
        timeout_of(c, 30.0));
    // Written before the success check, so a wait that timed out still reports which match and
    // devices it got to.
    out["match_id"] = r->online_match_id;
    out["own_device_id"] = r->online_local_device_id;
    out["partner_device_id"] = partner_device(*r);
    out["host_device_id"] = r->online_host_device_id;
    out["party_special"] = string_or(r->active_party_special, "id", "");
    if (!ok) return false;
    if (bool_or(c, "sturdy", false)) {
      // A successful wait ended with co_op_run true, which includes a local hero, so the pointer
      // is not checked again.
      VornHero* hero = own_hero(*r);
      hero->max_health = hero->health = 100000.0f;
    }
    if (bool_or(c, "autopick", false)) r->autoplay_first_card = true;
    return true;
  });

  // Holds the movement input (x, y) for `seconds`, then lets go.
  D::register_command("coop_walk", [r, in](D& d, const Record& c, Record& out) {
    const double x = std::clamp(get_number(c, "x").value_or(0.0), -1.0, 1.0);
    const double y = std::clamp(get_number(c, "y").value_or(0.0), -1.0, 1.0);
    const double seconds = std::clamp(get_number(c, "seconds").value_or(1.0), 0.0, 30.0);
    const Vec2 from = own_hero(*r) ? own_hero(*r)->position : Vec2{};
    // Each axis is offered twice with opposite signs and only the positive one presses: x = -0.5
    // leaves p1_right alone and presses p1_left at 0.5.
    auto hold = [in](const char* action, double strength) {
      if (strength > 0) in->action_press(action, static_cast<float>(strength));
    };
    hold("p1_right", x);
    hold("p1_left", -x);
    hold("p1_down", y);
    hold("p1_up", -y);
    // The condition never holds, so this is a plain wait in which the game keeps running with the
    // input held; the false result is expected and ignored.
    d.frames_until([] { return false; }, seconds);
    // Releases all four, pressed or not, so no direction stays held into the next command.
    for (const char* action : {"p1_right", "p1_left", "p1_down", "p1_up"}) in->action_release(action);
    in->take_pending();
    out["from"] = point(from);
    // The hero is looked up again because frames have passed since the start. Without one, "from"
    // is the zero vector and "to" an empty record.
    out["to"] = own_hero(*r) ? point(own_hero(*r)->position) : Record();
    return co_op_run(*r);
  });

  // Stands still for `settle_s`, waits until the service has acknowledged
  // the last input sent, and reports both heroes as this device sees them.
  D::register_command("coop_report", [r](D& d, const Record& c, Record& out) {
    const double settle = std::clamp(get_number(c, "settle_s").value_or(0.0), 0.0, 30.0);
    d.frames_until([] { return false; }, settle);
    OnlineClient& online = d.client();
    // The check for a sequence above 0 keeps a client that has sent nothing from passing with 0 ==
    // 0. The sequence is read anew on each poll, so an input sent during the wait must be
    // acknowledged as well.
    const bool acked = d.frames_until(
        [&] { return online.input_sequence() > 0 && online.last_input_acknowledged() == online.input_sequence(); },
        timeout_of(c, 10.0));
    out["acknowledged"] = acked;
    out["input_sequence"] = online.input_sequence();
    out["match_id"] = r->online_match_id;
    out["elapsed"] = r->elapsed;
    out["state"] = std::string(game_state_text(r->game_state));
    out["own"] = hero_record(own_hero(*r));
    out["partner"] = hero_record(partner_hero(*r));
    out["team_level"] = r->team_level;
    out["completed_level_round"] = r->completed_level_round;
    Record rounds = Record::array();
    for (const auto& [key, seen] : r->received_upgrade_rounds)
      if (seen) rounds.push_back(key);
    out["received_upgrade_rounds"] = rounds;
    out["staged_events"] = d.profile().checkpoint_pending_events(r->online_match_id).size();
    out["run_gold"] = r->run_gold_collected;
    // The report is complete even when this fails; the result only tells whether the run still
    // stands and the input was acknowledged.
    return co_op_run(*r) && acked;
  });

  // Essence enough for the next level: this device opens a level-up round.
  D::register_command("coop_level_up", [r](D& d, const Record& c, Record& out) {
    const bool playing = d.frames_until([&] { return r->game_state == GameState::Playing; }, timeout_of(c, 30.0));
    if (!playing) return false;
    const int before = r->team_level;
    // Each pass gives the whole essence still needed, at least 1, and reads level and state again.
    // It stops as soon as the level rises or the round takes the game out of Playing; 100 passes
    // bound it if the level never moves.
    for (int i = 0; i < 100 && r->team_level == before && r->game_state == GameState::Playing; ++i)
      r->_on_essence_collected(std::max(1, r->essence_needed), true);
    out["round"] = r->online_level_round;
    return r->team_level > before;
  });

  // Waits until a level-up round is finished here ("round": at least that one).
  D::register_command("coop_wait_round", [r](D& d, const Record& c, Record& out) {
    // Without a round, the first completed one is enough. A later round also satisfies the wait,
    // so a script that asks late does not hang.
    const int wanted = static_cast<int>(get_int(c, "round", 1, 1000).value_or(1));
    const bool ok = d.frames_until(
        [&] { return r->completed_level_round >= wanted && r->game_state == GameState::Playing; },
        timeout_of(c, 40.0));
    out["completed_level_round"] = r->completed_level_round;
    out["online_level_round"] = r->online_level_round;
    out["state"] = std::string(game_state_text(r->game_state));
    out["offers"] = r->current_upgrade_choices.size();
    out["queue"] = r->upgrade_queue.size();
    out["round_elapsed"] = r->online_level_elapsed;
    out["elapsed"] = r->elapsed;
    Record rounds = Record::array();
    for (const auto& [key, seen] : r->received_upgrade_rounds)
      if (seen) rounds.push_back(key);
    out["received_upgrade_rounds"] = rounds;
    out["own"] = hero_record(own_hero(*r));
    out["partner"] = hero_record(partner_hero(*r));
    return ok;
  });

  // The local hero falls (a blow nothing withstands).
  D::register_command("coop_down", [r](D& d, const Record& c, Record& out) {
    // Taken once and used on every poll, so the hero object must stay alive for the whole wait.
    VornHero* hero = own_hero(*r);
    if (!hero) return false;
    const bool ok = d.frames_until(
        [&] {
          // The blow is repeated on each poll while Playing and held back in other states. Dodge
          // is cleared each time, and 1e12 damage far exceeds even the 100000 health that "sturdy"
          // gives.
          if (!hero->active) return true;
          if (r->game_state == GameState::Playing) {
            hero->dodge_chance = 0.0f;
            hero->take_damage(1.0e12f);
          }
          return !hero->active;
        },
        timeout_of(c, 20.0));
    out["position"] = point(hero->position);
    return ok;
  });

  // Waits, down, until the partner's revive stands the local hero up again.
  D::register_command("coop_wait_revived", [r](D& d, const Record& c, Record& out) {
    VornHero* hero = own_hero(*r);
    if (!hero) return false;
    const bool ok = d.frames_until([&] { return hero->active; }, timeout_of(c, 60.0));
    out["own"] = hero_record(hero);
    return ok;
  });

  // Waits for the partner's hero to fall, stands over it until it is revived.
  D::register_command("coop_rescue", [r](D& d, const Record& c, Record& out) {
    VornHero* hero = own_hero(*r);
    VornHero* fallen = partner_hero(*r);
    if (!hero || !fallen) return false;
    // Without this flag a partner still on its feet would end the wait at the first poll, before
    // any rescue.
    bool seen_down = false;
    const bool ok = d.frames_until(
        [&] {
          if (!fallen->active) {
            seen_down = true;
            // Set again on each poll, so the hero stays 24 units beside the fallen partner even if
            // something moves it. The interpolation reset marks this as a jump, not a glide from
            // the old spot.
            hero->position = fallen->position + Vec2{24.0f, 0.0f};
            hero->reset_physics_interpolation();
          }
          return seen_down && fallen->active;
        },
        timeout_of(c, 60.0));
    out["partner"] = hero_record(fallen);
    return ok;
  });
}

}  // namespace vg
