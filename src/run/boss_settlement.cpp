/*
 * Carries a run from the boss's final blow to its end: the reward is secured while the game is
 * paused, the party gets a timed loot phase, and the collected loot is saved before the run ends.
 * The controller's game state drives this, from BossSettling through PostBossLoot to
 * PostBossSaving, and the retry and exit methods check it first, so buttons, timers and service
 * messages may call them repeatedly. Solo rolls its own reward and stores it in the profile, while
 * online relies on the service. The pending receipt holds a reward still to be secured, the result
 * receipt one that is.
 */
#include "run/boss_settlement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "online/online_client.h"
#include "platform/render/texture.h"
#include "platform/render/canvas.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/vorn_icon_library.h"
#include "run/ability_controller.h"
#include "run/boss_encounter.h"
#include "run/hero_ability_hooks.h"
#include "run/run_checkpoint_driver.h"
#include "run/expedition_chapters.h"
#include "run/run_controller.h"
#include "run/run_director.h"
#include "run/run_end.h"
#include "run/run_loot.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

constexpr int BOSS_XP_BASE = 18;
constexpr float MARKER_TEXT_LIFT = 88.0f;
constexpr float MARKER_ICON_LIFT = 24.0f;
constexpr float MARKER_ICON_SPACING = 52.0f;
constexpr float MARKER_ICON_SIZE = 42.0f;

std::string spaced(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// The "BOSS LOOT SAVED" marker in the world, with the reward's item icons.
class BossRewardMarker final : public Node2D {
 public:
  explicit BossRewardMarker(std::vector<AtlasRegion> icons) : Node2D("BossRewardMarker"), icons_(std::move(icons)) {
    z_index = -80;  // above the ground and the scenery
  }
  void draw(Canvas& canvas) override {
    TextStyle style;
    style.size = 20;
    style.color = RunController::MINT;
    style.outline = 4;
    style.outline_color = RunController::INK;
    canvas.draw_text("BOSS LOOT SAVED", Vec2(0, -MARKER_TEXT_LIFT), style, HAlign::Center);
    // Distance between the first and last icon centre: three icons give 104, so the centres fall
    // at -52, 0 and 52. Without the test for an empty list, size minus one would wrap to a huge
    // unsigned number.
    const float width = MARKER_ICON_SPACING * static_cast<float>(icons_.size() > 0 ? icons_.size() - 1 : 0);
    for (std::size_t i = 0; i < icons_.size(); ++i) {
      const AtlasRegion& region = icons_[i];
      const Vec2 size = region.source.size;
      const float longer = std::max(size.x, size.y);
      if (!(longer > 0.0f)) continue;
      // Scales the longer side to 42 and keeps the proportions: 64 by 32 becomes 42 by 21.
      const Vec2 draw = size * (MARKER_ICON_SIZE / longer);
      const Vec2 centre(-width * 0.5f + MARKER_ICON_SPACING * static_cast<float>(i), -MARKER_ICON_LIFT);
      canvas.draw_region(region, Rect2(centre - draw * 0.5f, draw));
    }
  }
  std::size_t icon_count() const { return icons_.size(); }

 private:
  std::vector<AtlasRegion> icons_;
};

}  // namespace

BossSettlement::BossSettlement(RunController& run, Services& services) : run_(run), services_(services) {}

std::string BossSettlement::current_owner() const {
  return services_.profile ? services_.profile->economy_owner() : std::string();
}

// Rounds up, so 59.2 shows 01:00 and a last fraction of a second still shows 00:01. Negative and
// non-finite input shows 00:00, as does a value checked_int refuses.
std::string BossSettlement::countdown_text(double seconds_left) {
  const auto total = checked_int(std::isfinite(seconds_left) ? std::ceil(std::max(0.0, seconds_left)) : 0.0, 0, 5999)
                         .value_or(0);
  char text[64];
  std::snprintf(text, sizeof text, "SAFE TO EXPLORE  \u2022  %02lld:%02lld", static_cast<long long>(total / 60),
                static_cast<long long>(total % 60));
  return text;
}

// ---------------------------------------------------------------- the solo victory

void BossSettlement::begin_solo_victory(VornEnemy* boss) {
  // Rolls the solo reward once. A receipt that is pending or already settled stops a second call,
  // which would otherwise roll new loot over the first; later attempts to save go through
  // retry_settlement with the same receipt.
  RunController& c = run_;
  // 1.
  if (!c.boss_pending_receipt.empty() || !c.boss_result_receipt.empty()) return;
  // 2.
  enter_settlement("The final blow is confirmed. Securing your boss loot\u2026");
  // enter_settlement leaves the state alone when the run already shows its result, and then no
  // reward may be rolled.
  if (c.game_state != GameState::BossSettling) return;
  // 3.
  const int chapter = ExpeditionChapters::clamp_index(c.selected_dungeon);
  const Record& row = ExpeditionChapters::definition(chapter);
  const std::string family = string_or(row, "source", "beetle");
  // The gold roll is shared, so the best multiplier in the party counts: 0.8 and 1.3 give 1.3.
  // Starting at 1.0 means that low values do not shrink the roll, and non-finite ones are passed
  // over.
  double gold_find = 1.0;
  for (const VornHero* hero : c.heroes)
    if (hero && std::isfinite(hero->gold_find_multiplier)) gold_find = std::max(gold_find, double(hero->gold_find_multiplier));
  // 4.
  std::int64_t gold = 0, xp = 0;
  double heal = 0.0;
  if (c.item_factory) {
    const Record drops = c.item_factory->roll_shared_drops(family, chapter + 1, "boss", gold_find, 1.0,
                                                           boss ? boss->essence : BOSS_XP_BASE);
    for (const Record& drop : drops) {
      const std::string kind = string_or(drop, "kind", "");
      const Record* payload = get_object(drop, "payload");
      const Record& p = payload ? *payload : drop;
      if (kind == "gold") gold = ProfileStore::add_whole(gold, std::max<std::int64_t>(0, int_or(p, "amount", 0)));
      if (kind == "xp") xp = ProfileStore::add_whole(xp, std::max<std::int64_t>(0, int_or(p, "amount", 0)));
      if (kind == "heart") {
        // A heart without heal_percent counts as 25, and several hearts add up: two such give 50.
        const double pct = number_or(p, "heal_percent", 25.0);
        if (std::isfinite(pct) && pct > 0.0) heal += pct;
      }
    }
  }
  // 5.
  Record items = Record::array(), item_ids = Record::array();
  for (VornHero* hero : c.heroes) {
    if (!hero) continue;
    const Record drops = c.run_loot().personal_item_factory_for(*hero).roll_personal_item_drops(
        family, chapter + 1, "boss", hero->item_find_multiplier);
    for (const Record& drop : drops) {
      const Record* payload = get_object(drop, "payload");
      const Record* item = payload ? get_object(*payload, "item") : nullptr;
      // Items without an id are left out of both lists, which keeps items and item_ids matched by
      // position.
      if (!item || string_or(*item, "id", "").empty()) continue;
      items.push_back(*item);
      item_ids.push_back(string_or(*item, "id", ""));
    }
  }
  // 6.
  const std::int64_t now_s = services_.clock ? services_.clock->unix_ms() / 1000 : 0;
  // The value local in persistence is what sends retry_settlement down the profile branch. The id,
  // match and owner are the fields by which on_boss_profile_received looks up a stored receipt.
  c.boss_pending_receipt = Record{{"id", c.boss_solo_run_id},
                                  {"match_id", c.boss_solo_run_id},
                                  {"profile_device_id", c.boss_owner_id},
                                  {"chapter", chapter},
                                  {"persistence", "local"},
                                  {"gold", gold},
                                  {"xp", xp},
                                  {"heart_heal_percent", heal},
                                  {"items", items},
                                  {"item_ids", item_ids},
                                  {"awarded_at", now_s}};
  // The first save attempt is an ordinary retry: if it fails, the receipt stays pending and the
  // panel stays open for another.
  retry_settlement();
}

// ---------------------------------------------------------------- settlement

void BossSettlement::enter_settlement(const std::string& message, bool show_retry) {
  // May be called again during settlement: the transition runs on the first call, and later ones
  // change the message or rebuild the panel. A run already at its result is not pulled back.
  RunController& c = run_;
  // 1.
  if (c.game_state == GameState::Result) return;
  // 2.
  const bool first = c.game_state != GameState::BossSettling;
  if (first) {
    c._set_game_state(GameState::BossSettling);
    c._disable_touch_movement();
    if (c.tree()) c.tree()->set_paused(true);
    c.build_menu_open = false;
    for (UiLayer* layer : {c.level_layer, c.build_layer, c.settings_layer})
      if (layer) layer->hide();
    if (c.hud_layer) c.hud_layer->show();
    // 3.
    if (c.online_mode && services_.online) services_.online->begin_boss_reward_barrier(c.online_match_id);
    if (services_.profile) services_.profile->save();
  }
  // 4.
  if (c.online_mode && !show_retry) {
    // Online, the wait is announced on the boss line alone until a caller asks for the retry
    // panel.
    if (c.result_layer) c.result_layer->hide();
    c.boss_encounter().show_boss_line(spaced(message));
    return;
  }
  // 5.
  if (first || !c.layer_shows(c.result_layer) || !c.boss_settlement_label) {
    // A rebuilt column has no return button, so the flag that stops retry_settlement from adding a
    // second one starts over.
    return_button_shown_ = false;
    UiLayer* layer = c.result_layer;
    if (!layer) return;
    c._clear_result_layer();
    const bool portrait = c.is_portrait_phone_layout();
    layer->add_child(MenuUiKit::_plain_dim(0.88f))->set_name("SettlementBackdrop");
    auto* center = layer->add_named<CenterBox>("SettlementCenter");
    center->set_anchors_preset(AnchorPreset::FullRect);
    auto* panel = center->add_named<PanelBox>("SettlementPanel");
    panel->set_style(MenuUiKit::_panel_style(RunController::PANEL_DARK, RunController::GOLD));
    panel->set_custom_minimum_size(portrait ? Vec2(640, 340) : Vec2(720, 300));
    auto* column = panel->add_named<VBox>("SettlementColumn");
    column->set_separation(14);
    auto* heading = column->add_named<Label>("SettlementHeading", "FINAL BLOW CONFIRMED");
    heading->set_font_size(26);
    heading->set_color(RunController::GOLD);
    heading->set_align(HAlign::Center);
    auto* status = column->add_named<Label>("SettlementStatus", "");
    status->set_font_size(20);
    status->set_autowrap(true);
    status->set_align(HAlign::Center);
    status->set_custom_minimum_size(Vec2(0, 90));
    status->set_h_size_flags(kSizeExpandFill);
    // Kept by the controller so later messages can replace the text without rebuilding the panel;
    // a lost label is one of the reasons to rebuild it.
    c.boss_settlement_label = status;
    auto retry = MenuUiKit::_make_button("RETRY SAVE", true);
    retry->set_name("SettlementRetryButton");
    retry->set_custom_minimum_size(Vec2(280, 60));
    retry->set_h_size_flags(kSizeShrinkCenter);
    // The lambda holds a reference to the controller, which therefore has to outlive the button.
    retry->pressed.connect_forever([&c] { c._retry_boss_settlement(); });
    auto* button = static_cast<Button*>(column->add_child(std::move(retry)));
    layer->show();
    c._focus_primary_control(layer, button);
  }
  show_settlement_message(message);
}

void BossSettlement::show_settlement_message(const std::string& message) {
  if (auto* label = dynamic_cast<Label*>(run_.boss_settlement_label.get())) label->set_text(message);
}

void BossSettlement::retry_settlement() {
  // One attempt to secure the reward, repeatable while the state is BossSettling. Solo saves the
  // receipt in the profile and finishes at once; otherwise the receipt is handed to the service,
  // and on_boss_profile_received finishes once the profile holds it.
  RunController& c = run_;
  if (c.game_state != GameState::BossSettling) return;
  ProfileStore* profile = services_.profile.get();
  // 1.
  if (!c.online_mode) {
    // A reward earned by one owner must not be stored for another. The receipt stays pending, so a
    // retry can still succeed once the earlier owner is back.
    if (current_owner() != c.boss_owner_id) {
      show_settlement_message(OWNER_CHANGED_TEXT);
      auto* status = dynamic_cast<Label*>(c.boss_settlement_label.get());
      if (!return_button_shown_ && status && status->parent()) {
        return_button_shown_ = true;
        auto back = MenuUiKit::_make_button("RETURN TO CAMP");
        back->set_name("SettlementReturnButton");
        back->set_h_size_flags(kSizeShrinkCenter);
        back->pressed.connect_forever([&c] { c.show_menu(); });
        auto* column = dynamic_cast<Control*>(status->parent());
        Node* added = column->add_child(std::move(back));
        // add_child puts the button last; this finds the status text so the button can move right
        // behind it. With heading, status and retry at 0, 1 and 2, it goes from 3 to 2, ahead of
        // the retry button.
        std::size_t at = 0;
        while (at < column->child_count() && column->child(at) != status) ++at;
        column->move_child(added, at + 1);
      }
      return;
    }
    // With the owner confirmed, solo takes over the current generation, while online gives up
    // below if the generation differs from the one noted.
    if (profile) c.boss_owner_generation = profile->economy_identity_generation();
  } else if (profile && profile->economy_identity_generation() != c.boss_owner_generation) {
    // 2.
    return;
  }
  // 3.
  if (c.boss_pending_receipt.empty()) {
    if (c.online_mode && services_.online) services_.online->request_boss_sync();
    return;
  }
  const Record receipt = c.boss_pending_receipt;
  // 4. The solo reward, its checkpoint and the chapter clear: one save.
  if (string_or(receipt, "persistence", "") == "local") {
    if (!profile) return;
    // The loot phase opens on success alone; otherwise the receipt remains pending with the same
    // rolled items.
    if (profile->settle_local_boss_reward(c.checkpoint_driver().match_id, receipt, c.selected_dungeon)) {
      complete_settlement(receipt);
      return;
    }
    // The message names what is waiting: the reward, and the run's staged loot when any.
    const bool staged = !c.checkpoint_driver().match_id.empty() &&
                        !profile->checkpoint_pending_events(c.checkpoint_driver().match_id, 1).empty();
    show_settlement_message(std::string(staged ? CHECKPOINT_FAILED_TEXT : REWARD_FAILED_TEXT) +
                            RunEnd::boss_reward_text(receipt));
    return;
  }
  // 5.
  if (services_.online) services_.online->request_boss_reward_sync(receipt);
}

void BossSettlement::on_boss_profile_received(const Record&) {
  // The record passed in is not read: the profile store is asked whether it now holds the receipt.
  // Depending on the state, that finishes the settlement or, after the loot phase, ends the run.
  RunController& c = run_;
  ProfileStore* profile = services_.profile.get();
  if (!profile) return;
  const bool same_generation = profile->economy_identity_generation() == c.boss_owner_generation;
  if (c.game_state == GameState::PostBossSaving) {
    // The receipt may have been in the profile since settlement, so its presence alone does not
    // end the run; retry_post_boss_exit must have started the final sync first.
    if (c.post_boss_exit_sync_started && same_generation &&
        profile->has_boss_reward_receipt(string_or(c.boss_result_receipt, "id", ""),
                                         string_or(c.boss_result_receipt, "match_id", ""), c.boss_owner_id))
      c._end_run(true);
    return;
  }
  if (c.game_state == GameState::BossSettling && !c.boss_pending_receipt.empty() && same_generation) {
    const std::string id = string_or(c.boss_pending_receipt, "id", "");
    // The stored receipt is passed on instead of the pending one, so the run's effects follow what
    // the profile recorded.
    if (profile->has_boss_reward_receipt(id, string_or(c.boss_pending_receipt, "match_id", ""),
                                         string_or(c.boss_pending_receipt, "profile_device_id", "")))
      complete_settlement(profile->boss_receipt(id));
  }
}

void BossSettlement::complete_settlement(const Record& receipt) {
  // Both the solo save and the online profile update end here. Setting boss_result_receipt makes
  // later calls return at the guard, so the loot phase is not started twice.
  RunController& c = run_;
  // 1.
  if (c.game_state == GameState::Result || !receipt.is_object() || receipt.empty() || !c.boss_result_receipt.empty()) return;
  // 2.
  c.boss_result_receipt = receipt;
  c.boss_defeated = true;
  if (c.online_mode) ++c.total_enemies_defeated;
  // 3. The reward's run effects, once per run.
  if (!c.boss_local_reward_effects) {
    c.boss_local_reward_effects = true;
    const std::int64_t gold = std::clamp<std::int64_t>(int_or(receipt, "gold", 0), 0, ProfileStore::MAX_WHOLE);
    const Record* items = get_array(receipt, "items");
    const std::int64_t item_count = items ? static_cast<std::int64_t>(items->size()) : 0;
    c.run_gold_collected = ProfileStore::add_whole(c.run_gold_collected, gold);
    c.run_items_collected = ProfileStore::add_whole(c.run_items_collected, item_count);
    const std::int64_t xp = std::clamp<std::int64_t>(int_or(receipt, "xp", 0), 0, 1'000'000);
    c.team_essence += static_cast<double>(xp);
    // Silent levels: no offers after the boss.
    for (int guard = 0; c.team_essence >= c.essence_needed && guard < 10000; ++guard) {
      // Essence beyond the threshold carries over: 50 against a need of 40 leaves 10 toward the
      // next level, whose need is then looked up. The guard ends the loop after 10000 levels if
      // the need does not outgrow the essence.
      c.team_essence -= c.essence_needed;
      ++c.team_level;
      c.essence_needed = RunDirector::xp_needed(c.team_level);
    }
    const double pct = number_or(receipt, "heart_heal_percent", 0.0);
    for (VornHero* hero : c.heroes) {
      if (!hero || (c.online_mode && !hero->locally_controlled)) continue;
      // The sum is formed in 64 bits and clamped before the cast, as the hero's counter is written
      // as an int.
      hero->gold_collected = static_cast<int>(std::clamp<std::int64_t>(hero->gold_collected + gold, 0, INT32_MAX));
      hero->items_collected = static_cast<int>(std::clamp<std::int64_t>(hero->items_collected + item_count, 0, INT32_MAX));
      if (hero->active && std::isfinite(pct) && pct > 0.0)
        hero->heal(hero->max_health * static_cast<float>(std::min(pct, 1000.0)) / 100.0f);
    }
  }
  // 4.
  start_post_boss_loot();
}

// ---------------------------------------------------------------- the loot phase

void BossSettlement::start_post_boss_loot() {
  // Turns the paused settlement into a playable loot phase: enemies and effects go, fallen heroes
  // are revived, and then the pause ends. Service reports may have set the remaining time or the
  // finished flag during settlement, so a phase that is already over goes straight to the exit.
  RunController& c = run_;
  // 1.
  c._set_game_state(GameState::PostBossLoot);
  c.build_menu_open = false;
  for (UiLayer* layer : {c.result_layer, c.level_layer, c.settings_layer, c.build_layer})
    if (layer) layer->hide();
  if (c.hud_layer) c.hud_layer->show();
  c.boss_encounter().show_boss_line("");
  if (c.loot_toast_label) c.loot_toast_label->hide();
  // 2. The arena is cleared of enemies; pickups stay.
  for (VornEnemy* enemy : c.enemy_registry.enemies()) {
    if (!enemy) continue;
    // queue_free only queues the removal, so the enemy is marked dead and its tick stopped for the
    // time until then.
    enemy->dead = true;
    enemy->set_tick_enabled(false);
    enemy->queue_free();
  }
  // The loop above may have handled the body already, in which case it is queued and skipped here.
  if (VornEnemy* body = c.boss_encounter().boss(); body && !body->is_queued_for_deletion()) {
    body->dead = true;
    body->queue_free();
  }
  // The registry, the grid and the id map are emptied together, so that none of them still leads
  // to an enemy queued for removal.
  c.enemy_registry.clear();
  c.enemy_grid.clear();
  c.world_enemy_by_id.clear();
  if (SceneTree* tree = c.tree())
    for (const char* group : {"projectiles", "ability_vfx"}) tree->call_group(group, [](Node& n) { n.queue_free(); });
  // 3.
  for (VornHero* hero : c.heroes) {
    if (!hero) continue;
    if (!hero->active) hero->revive(1.0f);
    if (hero->ability_hooks) hero->ability_hooks->clear_effects();
    // No ability fires in the loot phase.
    if (AbilityController* abilities = hero->ability_controller()) abilities->stop_and_hide();
  }
  // 4.
  if (c.tree()) c.tree()->set_paused(false);
  // 5.
  build_post_boss_panel();
  // Uses the boss's position if boss() still returns the body, and the party's centre otherwise.
  show_saved_boss_reward_marker();
  update_post_boss_countdown();
  c._update_hud();
  // 6.
  if (c.post_boss_remaining <= 0.0 || c.post_boss_server_finished) request_post_boss_exit();
}

void BossSettlement::build_post_boss_panel() {
  // Replaces an earlier panel if there is one. The controller keeps the panel and the countdown
  // label, so the tick can refresh the text and the exit can hide the panel.
  RunController& c = run_;
  if (auto* old = c.post_boss_panel.get()) old->queue_free();
  if (!c.hud_layer) return;
  const bool portrait = c.is_portrait_phone_layout();
  auto* panel = c.hud_layer->add_named<PanelBox>("PostBossPanel");
  // Compact, so that it ends above the world's "BOSS LOOT SAVED" over the party.
  panel->set_style(MenuUiKit::_panel_style(RunController::PANEL_DARK.with_alpha(0.92f), RunController::MINT, 18, 2, 14));
  const float width = portrait ? 680.0f : 740.0f;
  const float top = portrait ? 205.0f : 112.0f;
  panel->set_anchors_preset(AnchorPreset::CenterTop);
  panel->set_offsets(-width * 0.5f, top, width * 0.5f, top + 150.0f);
  panel->set_custom_minimum_size(Vec2(width, 0));
  auto* column = panel->add_named<VBox>("PostBossColumn");
  column->set_separation(8);
  auto* countdown = column->add_named<Label>("PostBossCountdown", "");
  countdown->set_font_size(24);
  countdown->set_color(RunController::GOLD);
  countdown->set_align(HAlign::Center);
  c.post_boss_countdown = countdown;
  auto* reward = column->add_named<Label>("PostBossReward", "BOSS LOOT SAVED  \u2022  " + RunEnd::boss_reward_text(c.boss_result_receipt));
  reward->set_font_size(17);
  reward->set_autowrap(true);
  reward->set_align(HAlign::Center);
  reward->set_h_size_flags(kSizeExpandFill);
  auto end = MenuUiKit::_make_button("END EXPEDITION", true);
  end->set_name("EndExpeditionButton");
  end->set_custom_minimum_size(Vec2(280, 52));
  end->set_h_size_flags(kSizeShrinkCenter);
  end->pressed.connect_forever([&c] { c._request_post_boss_exit(); });
  column->add_child(std::move(end));
  c.post_boss_panel = panel;
}

void BossSettlement::show_saved_boss_reward_marker() {
  RunController& c = run_;
  Vec2 at = c._party_center();
  if (VornEnemy* body = c.boss_encounter().boss()) at = body->position;
  std::vector<AtlasRegion> icons;
  if (const Record* items = get_array(c.boss_result_receipt, "items"))
    for (const Record& item : *items) {
      // Items whose icon is unknown or has no valid region are left out; the marker still appears
      // with its text.
      if (!item.is_object()) continue;
      const std::string icon = MenuUiKit::_item_icon_id(item);
      if (!VornIconLibrary::has_icon(icon)) continue;
      if (AtlasRegion region = VornIconLibrary::get_icon(icon); region.valid()) icons.push_back(region);
    }
  auto marker = std::make_unique<BossRewardMarker>(std::move(icons));
  marker->position = at;
  if (auto* old = c.post_boss_feedback.get()) old->queue_free();
  c.post_boss_feedback = c.add_child(std::move(marker));
}

void BossSettlement::update_post_boss_countdown() {
  RunController& c = run_;
  if (auto* label = dynamic_cast<Label*>(c.post_boss_countdown.get())) label->set_text(countdown_text(c.post_boss_remaining));
}

void BossSettlement::tick_post_boss_phase(double delta) {
  // The loot phase counts down to the exit. The saving phase counts down to the next attempt, with
  // the timer reset first so that an unfinished attempt is followed by another a full period
  // later.
  RunController& c = run_;
  if (c.game_state == GameState::PostBossLoot) {
    c.post_boss_remaining = std::max(0.0, c.post_boss_remaining - delta);
    update_post_boss_countdown();
    c._update_hud();
    if (c.post_boss_remaining <= 0.0) request_post_boss_exit();
  } else if (c.game_state == GameState::PostBossSaving) {
    c.post_boss_retry_timer -= delta;
    if (c.post_boss_retry_timer <= RunController::COUNTDOWN_EPSILON) {
      c.post_boss_retry_timer = SAVE_RETRY_PERIOD;
      retry_post_boss_exit();
    }
  }
}

void BossSettlement::update_post_boss_movement(double delta) {
  RunController& c = run_;
  // 1.
  c._update_camera();
  // 2.
  if (c.online_mode && RunController::countdown(input_timer_, delta, ONLINE_INPUT_PERIOD)) c._send_online_input();
  // 3.
  for (VornHero* hero : c.heroes)
    if (hero) hero->position = c.resolve_environment_position(hero->position, 26.0f);
  // 4. The run's 10-second save timer carries on at 3 s.
  c.profile_save_timer = std::min(c.profile_save_timer, LOOT_SAVE_PERIOD);
  // The minimum above shortens a longer remainder but does not extend one: 8 s left becomes 3,
  // while 2 stays 2. The save runs in the background because play goes on meanwhile.
  if (RunController::countdown(c.profile_save_timer, delta, LOOT_SAVE_PERIOD) && services_.profile)
    services_.profile->save_in_background();
  // 5.
  c._update_hud();
}

void BossSettlement::on_post_boss_loot_state(const Record& state) {
  // Merges the service's view of the loot phase. After the first report the time only falls,
  // credited gold only grows, and the finished flag stays once set, so a repeated report adds
  // nothing.
  RunController& c = run_;
  // 1.
  if (!c.online_mode || !state.is_object() || string_or(state, "match_id", "") != c.online_match_id) return;
  if (services_.profile && services_.profile->economy_identity_generation() != c.boss_owner_generation) return;
  // Reports are also taken during settlement, so their time, gold and finished flag are in place
  // when the loot phase opens.
  if (c.game_state != GameState::BossSettling && !c._is_post_boss_phase()) return;
  // 2.
  const auto revision = get_int(state, "revision", 0, std::int64_t{1} << 52);
  if (find_field(state, "revision") && !revision) return;
  const std::int64_t r = revision.value_or(0);
  // With revision 7 stored, a report of 6 is dropped and another 7 is accepted. canonical_ack lets
  // an older one through, but the maximum below keeps 7 stored.
  if (r < c.post_boss_server_revision && !bool_or(state, "canonical_ack", false)) return;
  c.post_boss_server_revision = std::max(c.post_boss_server_revision, r);
  // 3. The loot clock only runs down.
  if (const auto left = get_number(state, "remaining_seconds")) {
    const double reported = std::clamp(*left, 0.0, RunController::POST_BOSS_LOOT_SECONDS);
    // The first report replaces the local clock, even with a higher value. After that the lower
    // one wins: 40 local against 45 reported stays 40, while 35 is taken.
    c.post_boss_remaining = c.post_boss_server_time_known ? std::min(c.post_boss_remaining, reported) : reported;
    c.post_boss_server_time_known = true;
  }
  // 4.
  if (bool_or(state, "own_finished", false)) c.post_boss_server_finished = true;
  // 5.
  if (const Record* totals = get_object(state, "gold_totals")) {
    if (const auto mine = get_int(*totals, c.online_local_device_id, 0, ProfileStore::MAX_WHOLE);
        mine && *mine > c.post_boss_gold_credited) {
      // The service sends a running total, so just its growth is credited: 150 after 120 adds 30,
      // and the same 150 again adds nothing.
      const std::int64_t growth = *mine - c.post_boss_gold_credited;
      c.post_boss_gold_credited = *mine;
      c.run_gold_collected = ProfileStore::add_whole(c.run_gold_collected, growth);
      c.checkpoint_postboss_gold = ProfileStore::add_whole(c.checkpoint_postboss_gold, growth);
      for (VornHero* hero : c.heroes)
        if (hero && hero->locally_controlled) {
          hero->gold_collected = static_cast<int>(std::clamp<std::int64_t>(hero->gold_collected + growth, 0, INT32_MAX));
          break;
        }
      if (services_.audio) services_.audio->play_sfx("gold");
    }
  }
  // Once the shown time is updated, the state decides: an ended loot phase goes to the exit, and a
  // run already saving tries again, since this report may be the confirmation it was waiting for.
  update_post_boss_countdown();
  // 6.
  if (c.game_state == GameState::PostBossLoot && (c.post_boss_remaining <= 0.0 || c.post_boss_server_finished))
    request_post_boss_exit();
  else if (c.game_state == GameState::PostBossSaving)
    retry_post_boss_exit();
}

void BossSettlement::request_post_boss_exit() {
  // The countdown and service reports both lead here; the first call moves the state on and the
  // rest return. The saving panel goes up before the first attempt, since that attempt may replace
  // the message or end the run.
  RunController& c = run_;
  if (c.game_state != GameState::PostBossLoot) return;
  // 1.
  c._set_game_state(GameState::PostBossSaving);
  for (UiLayer* layer : {c.settings_layer, c.build_layer})
    if (layer) layer->hide();
  c.build_menu_open = false;
  c._disable_touch_movement();
  if (c.tree()) c.tree()->set_paused(true);
  if (auto* panel = dynamic_cast<Control*>(c.post_boss_panel.get())) panel->hide();
  // 2.
  show_post_boss_save_status(SAVING_LOOT_TEXT);
  // 3.
  if (c.online_mode && c._boss_receipt_persisted_by_service() && services_.online)
    services_.online->finish_boss_loot(c.online_match_id);
  // 4.
  retry_post_boss_exit();
}

void BossSettlement::show_post_boss_save_status(const std::string& message) {
  RunController& c = run_;
  UiLayer* layer = c.result_layer;
  if (!layer) return;
  c._clear_result_layer();
  // The settlement label lived in the layer just cleared, so its reference is dropped.
  c.boss_settlement_label.reset();
  const bool portrait = c.is_portrait_phone_layout();
  layer->add_child(MenuUiKit::_plain_dim(0.88f))->set_name("SaveBackdrop");
  auto* center = layer->add_named<CenterBox>("SaveCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  auto* panel = center->add_named<PanelBox>("SavePanel");
  panel->set_style(MenuUiKit::_panel_style(RunController::PANEL_DARK, RunController::MINT));
  panel->set_custom_minimum_size(portrait ? Vec2(640, 260) : Vec2(720, 250));
  auto* column = panel->add_named<VBox>("SaveColumn");
  column->set_separation(14);
  auto* status = column->add_named<Label>("SaveStatus", message);
  status->set_font_size(22);
  status->set_autowrap(true);
  status->set_align(HAlign::Center);
  status->set_custom_minimum_size(Vec2(0, 100));
  status->set_h_size_flags(kSizeExpandFill);
  auto retry = MenuUiKit::_make_button("RETRY SAVE", true);
  retry->set_name("SaveRetryButton");
  retry->set_custom_minimum_size(Vec2(280, 58));
  retry->set_h_size_flags(kSizeShrinkCenter);
  retry->pressed.connect_forever([&c] { c._retry_post_boss_exit(); });
  auto* button = static_cast<Button*>(column->add_child(std::move(retry)));
  layer->show();
  c._focus_primary_control(layer, button);
}

// False covers a missing profile store as well as a failed save; in both cases the exit waits.
bool BossSettlement::save_collected_run_loot() { return services_.profile && services_.profile->save(); }

void BossSettlement::retry_post_boss_exit() {
  // One attempt at leaving the run, in a fixed order: owner, local save, then the service. A
  // return before _end_run leaves the state at PostBossSaving, so the tick or a later report tries
  // again from the top.
  RunController& c = run_;
  if (c.game_state != GameState::PostBossSaving) return;
  // 1.
  if (current_owner() != c.boss_owner_id) {
    show_post_boss_save_status(EXIT_OWNER_TEXT);
    return;
  }
  // 2.
  if (!save_collected_run_loot()) {
    show_post_boss_save_status(EXIT_STORAGE_TEXT);
    return;
  }
  // 3.
  if (!c.online_mode || !c._boss_receipt_persisted_by_service()) {
    // With no receipt held by the service, the local save above is all the run needs, and it ends
    // here.
    c._end_run(true);
    return;
  }
  // 4.
  if (services_.profile && services_.profile->economy_identity_generation() != c.boss_owner_generation) return;
  // From here on the run does not end in this method: the service has to confirm first, and
  // on_boss_profile_received then ends it.
  OnlineClient* online = services_.online.get();
  if (!online) return;
  // 5.
  if (!c.post_boss_server_finished || online->boss_loot_save_pending()) {
    // Asked again on each attempt until the service has reported the loot finished and no loot
    // save is pending. The sync below sets its flag from the request's result, so a request that
    // returns false is repeated next time.
    online->finish_boss_loot(c.online_match_id);
    return;
  }
  // 6.
  if (!c.post_boss_exit_sync_started) c.post_boss_exit_sync_started = online->request_boss_reward_sync(c.boss_result_receipt);
}

}  // namespace vg
