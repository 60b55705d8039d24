/*
 * Runs the party level from essence gain to chosen card. A gain is added to team_essence; while
 * playing, a paid level switches the state to LevelUp and fills upgrade_queue with the heroes of
 * this device. The hero at the front gets the cards, and a press goes to the controller's
 * _choose_upgrade. An empty queue ends the choosing: offline the frame closes and play resumes,
 * online the waiting display takes over. The run's state lives in the controller, and this class
 * itself keeps just the control that had focus before the frame opened.
 */
#include "run/team_progression.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "abilities/ability_catalog.h"
#include "abilities/level_up_offers.h"
#include "platform/ui/box_container.h"
#include "platform/ui/label.h"
#include "presentation/level_up_frame.h"
#include "run/expedition_chapters.h"
#include "run/run_controller.h"
#include "run/run_director.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

// Changes a to z and nothing else, so the bytes of multi-byte UTF-8 letters in a hero name pass
// through intact.
std::string upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

}  // namespace

bool TeamProgression::has_party_special() const {
  return c_.active_party_special.is_object() && !c_.active_party_special.empty();
}

void TeamProgression::on_essence_collected(int value, bool authoritative_shared) {
  if (value < 0 || value > MAX_ESSENCE_VALUE) return;
  // 1-3. Proximity, the sound, the heroes' best essence bonus.
  double proximity = 1.0;
  // Starting at 1 means a hero's multiplier can raise the gain, while one below 1 does not lower
  // it. An authoritative shared value skips both factors and is scaled by XP_GAIN alone.
  double factor = 1.0;
  if (!authoritative_shared) {
    proximity = c_.party_xp_multiplier();
    for (VornHero* hero : c_._active_heroes()) factor = std::max(factor, static_cast<double>(hero->xp_multiplier));
  }
  if (AudioDirector* audio = c_.services().audio.get()) audio->play_sfx("xp");
  // 4.
  const double gain = static_cast<double>(value) * factor * proximity * RunDirector::XP_GAIN;
  // team_essence is a running sum: a NaN or infinity added once would spoil the later comparisons
  // with essence_needed.
  if (!std::isfinite(gain) || gain < 0.0) return;
  c_.team_essence += gain;
  // 5. After the boss: every level it pays for, silently.
  if (c_.game_state == GameState::PostBossLoot) {
    // The price is renewed inside the loop, so each level is paid at its own rate: 250 essence
    // against prices of 100, then 120, buys two levels and leaves 30 if the third costs more. The
    // level cap keeps the increment from overflowing.
    while (c_.team_essence >= c_.essence_needed && c_.team_level < MAX_TEAM_LEVEL) {
      c_.team_essence -= c_.essence_needed;
      c_.team_level += 1;
      c_.essence_needed = RunDirector::xp_needed(c_.team_level);
    }
    c_._update_hud();
    return;
  }
  // 6. While playing: one level per gain; a surplus waits for the next gain.
  if (c_.game_state == GameState::Playing && c_.team_essence >= c_.essence_needed &&
      c_.team_level < MAX_TEAM_LEVEL) {
    c_.team_essence -= c_.essence_needed;
    c_.team_level += 1;
    c_.essence_needed = RunDirector::xp_needed(c_.team_level);
    c_._update_hud();
    // Called after the level is paid and the price renewed. Online it then sets team_essence to
    // zero, so a surplus carries over offline only.
    begin_level_up(true, 0);
  }
  // 7. Any other state only gathers.
}

void TeamProgression::begin_level_up(bool broadcast_online, int forced_round) {
  // 1.
  if (c_.online_mode && c_.game_state == GameState::LevelUp) return;
  // 2.
  if (AudioDirector* audio = c_.services().audio.get()) audio->play_sfx("level_up");
  c_._disable_touch_movement();
  c_.build_menu_open = false;
  if (c_.build_layer) c_.build_layer->hide();
  if (c_.settings_layer) c_.settings_layer->hide();
  // Must be read before add_cards moves focus to the first card; close_level_frame hands it back.
  if (UiRoot* ui = c_.ui_root()) focus_return_ = ControlRef(ui->focus_owner());
  // 3.
  c_._set_game_state(GameState::LevelUp);
  if (c_.hud_layer) c_.hud_layer->hide();
  if (c_.level_wait_label) c_.level_wait_label->set_text("");
  // 4. An online round.
  if (c_.online_mode) {
    // The highest of the three wins: at team level 4 a forced round 6 gives round 6 and lifts the
    // level to 6, while a forced round 0 keeps 4.
    const int round = std::max({1, forced_round, c_.team_level});
    c_.online_level_round = round;
    c_.team_level = std::max(c_.team_level, round);
    c_.essence_needed = RunDirector::xp_needed(c_.team_level);
    c_.team_essence = 0.0;
    c_.online_level_elapsed = 0.0;
    c_.online_local_upgrade_selected = false;
    if (broadcast_online && c_.services().online) c_.services().online->send_level_up_started(round);
  }
  // 5. Every standing hero this device plays, in the run's order.
  c_.upgrade_queue.clear();
  for (VornHero* hero : c_.heroes) {
    if (!hero || !hero->active) continue;
    if (c_.online_mode && !hero->locally_controlled) continue;
    c_.upgrade_queue.push_back(hero);
  }
  // 6. The state already paused the world.
  if (c_.level_layer) c_.level_layer->show();
  // 7-8.
  if (c_.online_mode) {
    c_._update_online_level_up(0.0);
    if (c_.upgrade_queue.empty()) {
      // With no standing hero of its own this device has nothing to choose, so its selection is
      // marked as made, with an empty id, and no cards are built.
      c_._mark_online_local_upgrade_selected("");
      return;
    }
  }
  show_upgrade_choices();
}

void TeamProgression::clear_cards() {
  if (!c_.choice_box) return;
  for (Control* card : c_.choice_box->child_controls(false)) {
    // queue_free acts at the end of the frame, and new cards may join the box before then, so the
    // old ones are hidden at once.
    card->hide();
    card->queue_free();
  }
}

void TeamProgression::close_level_frame() {
  clear_cards();
  if (c_.level_layer) c_.level_layer->hide();
  if (c_.hud_layer) c_.hud_layer->show();
  if (UiRoot* ui = c_.ui_root()) {
    Control* owner = ui->focus_owner();
    // Takes focus away from anything inside the hidden layer, such as a card waiting to be freed,
    // before the earlier control gets it back.
    if (owner && c_.level_layer && c_.level_layer->is_ancestor_of(owner)) ui->set_focus(nullptr);
    ui->restore_focus(focus_return_);
  }
  focus_return_.reset();
}

// Unlike close_level_frame, this leaves the HUD layer and the current focus alone and just forgets
// the remembered control.
void TeamProgression::reset_for_run() {
  c_.upgrade_queue.clear();
  c_.current_upgrade_choices = Record::array();
  clear_cards();
  if (c_.level_layer) c_.level_layer->hide();
  if (c_.level_title) c_.level_title->set_text("");
  if (c_.level_wait_label) c_.level_wait_label->set_text("");
  focus_return_.reset();
}

void TeamProgression::show_upgrade_choices() {
  // 1.
  clear_cards();
  // 2. Nobody left to choose.
  if (c_.upgrade_queue.empty()) {
    c_.current_upgrade_choices = Record::array();
    if (c_.online_mode) {
      // This branch does not set Playing itself; ending the round is left to the controller's
      // online handling.
      c_._show_online_level_waiting();
      c_._try_finish_online_level_up();
    } else {
      close_level_frame();
      c_._set_game_state(GameState::Playing);
    }
    return;
  }
  // 3.
  VornHero& hero = *c_.upgrade_queue.front();
  const auto& active_ids = AbilityCatalog::ACTIVE_IDS();
  char title[256];
  std::snprintf(title, sizeof title, "%s \u2014 CHOOSE   \u2022   ACTIVE %d/5 (SIGNATURE INCLUDED)   \u2022   PASSIVE %d/5",
                upper(hero.hero_name).c_str(), static_cast<int>(hero.active_inventory(active_ids).size()),
                static_cast<int>(hero.passive_inventory(active_ids).size()));
  if (c_.level_title) c_.level_title->set_text(title);
  // 4-7. Candidates, the draw, the union pity rule and the run bonus fill.
  OfferDraw draw;
  draw.level = c_.team_level;
  draw.elapsed = c_.elapsed;
  draw.duration = RunDirector::duration(c_.selected_dungeon);
  draw.luck = hero.offer_luck;
  draw.hero_bonus = hero.offer_hero_bonus;
  const std::vector<Record> offers =
      LevelUpOffers::build_offers(hero, has_party_special(), hero.union_ready_offer_misses,
                                  hero.union_progress_offer_misses, c_.offer_rng, draw);
  c_.current_upgrade_choices = Record::array();
  for (const Record& offer : offers) c_.current_upgrade_choices.push_back(offer);
  // 8.
  if (offers.empty()) {
    complete_empty_upgrade_choice();
    return;
  }
  // 9.
  add_cards(hero);
}

void TeamProgression::add_cards(VornHero& hero) {
  if (!c_.choice_box) return;
  std::vector<Control*> ring;
  for (const Record& offer : c_.current_upgrade_choices) {
    auto card = LevelUpFrame::make_upgrade_card(offer, &hero, c_.portrait_phone_layout);
    const std::string id = string_or(offer, "id", "");
    RunController* controller = &c_;
    // The handler keeps copies of the controller pointer and the id, because the loop's locals are
    // gone when a press arrives.
    card->pressed.connect_forever([controller, id] { controller->_choose_upgrade(id); });
    // card is moved from here, so the ring keeps the pointer that add_child returns.
    ring.push_back(static_cast<Control*>(c_.choice_box->add_child(std::move(card))));
  }
  UiRoot::link_focus_ring(ring);
  if (!ring.empty()) ring.front()->grab_focus();
}

void TeamProgression::complete_empty_upgrade_choice() {
  c_._show_loot_toast("BUILD FULL \u2014 NO ELIGIBLE UPGRADE", RunController::MUTED);
  // Removing the front hero is what ends the mutual calls with show_upgrade_choices: each round
  // shortens the queue by one until a hero has offers or nobody is left.
  if (!c_.upgrade_queue.empty()) c_.upgrade_queue.erase(c_.upgrade_queue.begin());
  if (c_.online_mode && c_.upgrade_queue.empty()) {
    c_._mark_online_local_upgrade_selected("");
    return;
  }
  show_upgrade_choices();
}

}  // namespace vg
