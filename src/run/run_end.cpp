/*
 * Ends a run and shows its result. The end step first settles whether the run may end at all, then
 * switches the controller to the result state, records the run in the profile, pauses the tree and
 * builds the screen. The screen is built from the controller's fields, a checkpoint summary and,
 * after an online win, the boss receipt; text helpers turn those records into lines and tolerate
 * missing or malformed fields. The order in the end step matters, since the state change blocks a
 * second pass and the summary is read last.
 */
#include "run/run_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/grid_container.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "presentation/audio_director.h"
#include "presentation/menu_ui_kit.h"
#include "run/expedition_chapters.h"
#include "run/run_controller.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

constexpr Color TITLE_PINK = Color::from_rgba8(0xff, 0x91, 0xa5);

// Changes ASCII letters only. Bytes of multi-byte UTF-8 characters fall outside a to z and pass
// through untouched, so accented letters keep their case.
std::string upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

// The label belongs to the parent; the returned pointer is for further styling, such as the
// title's outline or the tooltips of the reward lines.
Label* add_text(Control& parent, const char* name, const std::string& text, int size, Color color) {
  auto* label = parent.add_named<Label>(name, text);
  label->set_font_size(size);
  label->set_color(color);
  label->set_align(HAlign::Center);
  label->set_autowrap(true);
  label->set_h_size_flags(kSizeExpandFill);
  return label;
}

}  // namespace

RunEnd::RunEnd(RunController& run, Services& services) : run_(run), services_(services) {}

// ---------------------------------------------------------------- texts

std::vector<std::string> RunEnd::item_name_list(const Record& items) {
  // Parallel lists: counts[i] belongs to order[i], and names keep the order of their first
  // appearance. Records named A, B, A give "A ×2" and "B".
  std::vector<std::string> order;
  std::vector<int> counts;
  if (!items.is_array()) return order;
  for (const Record& item : items) {
    // Entries that are not objects are skipped here, yet item_summary still includes them in its
    // total, which is the raw array size.
    if (!item.is_object()) continue;
    std::string name = string_or(item, "name", "");
    if (name.empty()) name = string_or(item, "id", "");
    if (name.empty()) name = "Item";
    // The search compares bare names, which is why the count suffix is added only after the whole
    // list has been read.
    const auto at = std::find(order.begin(), order.end(), name);
    if (at == order.end()) {
      order.push_back(name);
      counts.push_back(1);
    } else {
      ++counts[static_cast<std::size_t>(at - order.begin())];
    }
  }
  for (std::size_t i = 0; i < order.size(); ++i)
    if (counts[i] > 1) order[i] += " \u00d7" + std::to_string(counts[i]);
  return order;
}

std::string RunEnd::item_names(const Record& items) {
  const auto names = item_name_list(items);
  if (names.empty()) return "No items";
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

std::string RunEnd::item_summary(const Record& items) {
  // The total counts every entry while the preview counts distinct names. Items A, B, A, C, D give
  // "5 ITEMS: A ×2, B +2 MORE": five entries, four names, two of them shown.
  const std::size_t count = items.is_array() ? items.size() : 0;
  const auto names = item_name_list(items);
  // The second test covers an array that has entries but no usable object, and it protects the
  // access to names[0] below.
  if (count == 0 || names.empty()) return "NO ITEMS";
  // The preview comes from the list itself: a name holding ", " stays one name.
  std::string preview = names[0];
  if (names.size() > 1) preview += ", " + names[1];
  if (names.size() > 2) preview += " +" + std::to_string(names.size() - 2) + " MORE";
  return std::to_string(count) + (count == 1 ? " ITEM: " : " ITEMS: ") + preview;
}

std::string RunEnd::time_chip_text(double elapsed_seconds) {
  // Negative and non-finite times become 0 before the conversion, and fractions are dropped. Hours
  // are not split off, so 3725 seconds read as 62:05.
  const auto total = checked_int(std::isfinite(elapsed_seconds) ? std::floor(std::max(0.0, elapsed_seconds)) : 0.0, 0,
                                 99 * 3600 + 59 * 60 + 59)
                         .value_or(0);
  char text[48];
  std::snprintf(text, sizeof text, "TIME  %02lld:%02lld", static_cast<long long>(total / 60),
                static_cast<long long>(total % 60));
  return text;
}

std::string RunEnd::chapter_line(const Record& chapter, bool victory, bool sandbox, bool last_chapter) {
  // The sandbox text replaces the whole line, so a debug win does not announce an unlocked
  // chapter.
  if (sandbox) return "DEBUG SANDBOX  \u2022  NO REWARDS SAVED";
  std::string label;
  // The chapter field may be a string or an integer from 0 to 9999; anything else leaves the label
  // empty.
  if (const Record* value = find_field(chapter, "chapter")) {
    if (value->is_string())
      label = value->get<std::string>();
    else if (const auto n = get_int(chapter, "chapter", 0, 9999))
      label = std::to_string(*n);
  }
  std::string line = "CHAPTER " + label + "  \u2022  " + upper(string_or(chapter, "name", ""));
  // The last chapter has no successor to announce, so a win there ends the line at the chapter's
  // name.
  if (victory && !last_chapter) line += "  \u2022  NEXT CHAPTER UNLOCKED";
  return line;
}

// ---------------------------------------------------------------- the end

void RunEnd::end_run(bool victory) {
  RunController& c = run_;
  // 1.
  if (auto* panel = dynamic_cast<Control*>(c.post_boss_panel.get())) panel->hide();
  // 2.
  if (c.game_state == GameState::Result) return;
  // 3. Online, a victory waits for the service's receipt.
  if (victory && c.online_mode && (!c.boss_result_receipt.is_object() || c.boss_result_receipt.empty())) {
    // Nothing has been recorded, played or paused yet and the result state is not set, so a later
    // call with a receipt present can still run the whole ending.
    c._enter_boss_settlement("Waiting for the shared boss result and saved rewards\u2026");
    return;
  }
  // 4. A solo loss loses what was staged since the last checkpoint.
  if (!victory && !c.online_mode && !c.debug_mode) c.checkpoint_finalize_loss(Record::object(), "defeat");
  // 5.
  if (services_.audio) services_.audio->play_sfx(victory ? "victory" : "defeat");
  // 6.
  c.build_menu_open = false;
  if (c.build_layer) c.build_layer->hide();
  if (c.settings_layer) c.settings_layer->hide();
  c._disable_touch_movement();
  // From here on the check at the top turns further calls away, which keeps the recording below
  // from running twice for one run.
  c._set_game_state(GameState::Result);
  c._replay_pending_version_status();
  // 7.
  const bool server_receipt = c.online_mode && victory && c._boss_receipt_persisted_by_service();
  // A debug run writes nothing to the profile. An online win whose receipt the service has already
  // persisted is left out too, while an online loss is still recorded here.
  if (!c.debug_mode && !server_receipt && services_.profile) {
    // The chapter is cleared by the won run, never earlier (a run left in the loot phase is no clear).
    if (victory) services_.profile->complete_dungeon(c.selected_dungeon);
    // One entry per hero that exists; empty hero slots are skipped and so shift the entries after
    // them.
    std::vector<ProfileStore::HeroRunTotals> totals;
    for (const VornHero* hero : c.heroes)
      if (hero) totals.push_back({hero->kills, hero->damage_done});
    services_.profile->record_run(totals, c.elapsed, c.team_level, victory);
  }
  // The service receipt this run awaited is no longer awaited.
  if (services_.profile) services_.profile->_clear_boss_receipt_guard();
  // 8.
  if (!c.debug_mode && services_.online && services_.online->has_online_identity())
    services_.online->queue_profile_sync();
  // 9.
  if (c.tree()) c.tree()->set_paused(true);
  // 10.
  if (c.hud_layer) c.hud_layer->hide();
  // The summary is fetched after a solo loss has been finalized above, so the screen can show what
  // that step settled. A debug run passes an empty object, and the screen then uses its own
  // sandbox text.
  build_result_screen(victory, c.debug_mode ? Record::object() : c.checkpoint_result_summary());
}

// ---------------------------------------------------------------- the screen

void RunEnd::build_result_screen(bool victory, const Record& summary) {
  RunController& c = run_;
  UiLayer* layer = c.result_layer;
  // Without a layer there is nothing to build on. The run has ended all the same, because state
  // and profile were handled before this call.
  if (!layer) return;
  const bool portrait = c.is_portrait_phone_layout();
  // Empties the layer first, so a rebuilt screen does not stack on top of the previous one.
  c._clear_result_layer();
  auto* backdrop = layer->add_named<ColorRect>("ResultBackdrop", Color::from_rgba8(0x07, 0x1a, 0x22).with_alpha(0.9f));
  backdrop->set_anchors_preset(AnchorPreset::FullRect);
  auto* center = layer->add_named<CenterBox>("ResultCenter");
  center->set_anchors_preset(AnchorPreset::FullRect);
  auto* panel = center->add_named<PanelBox>(portrait ? "PortraitResultPanel" : "ResultPanel");
  panel->set_style(MenuUiKit::_panel_style(RunController::PANEL_DARK, victory ? RunController::GOLD : RunController::CORAL));
  const std::size_t hero_count = c.heroes.size();
  // Portrait stacks the player cards, so two or more heroes need the taller 1120 panel; landscape
  // puts them side by side and keeps one size.
  panel->set_custom_minimum_size(portrait ? Vec2(680, hero_count >= 2 ? 1120 : 820) : Vec2(1000, 620));
  auto* column = panel->add_named<VBox>("ResultColumn");
  column->set_separation(10);
  column->set_h_size_flags(kSizeExpandFill);

  // 1. Outcome ribbon.
  auto* ribbon = column->add_named<PanelBox>("ResultRibbon");
  ribbon->set_style(MenuUiKit::_ribbon_style(victory ? RunController::GOLD : RunController::CORAL,
                                             victory ? RunController::GOLD : RunController::CORAL));
  ribbon->set_custom_minimum_size(Vec2(0, portrait ? 48 : 42));
  add_text(*ribbon, "ResultRibbonLabel", victory ? "CHAPTER CLEARED" : "EXPEDITION ENDED", 17,
           victory ? RunController::INK : RunController::CREAM);
  // 2. Title.
  add_text(*column, "ResultTitle", victory ? "THE BLOOM ENDURES" : "THE VORN PREVAILS", portrait ? 35 : 39,
           victory ? RunController::GOLD : TITLE_PINK)
      ->set_outline(6, RunController::INK);
  // 3. Chapter line.
  const int chapter = ExpeditionChapters::clamp_index(c.selected_dungeon);
  // The clamped index is used for both the definition and the last-chapter test, so an
  // out-of-range selection cannot make the two disagree.
  add_text(*column, "ResultChapterLine",
           chapter_line(ExpeditionChapters::definition(chapter), victory, c.debug_mode,
                        chapter >= ExpeditionChapters::COUNT - 1),
           16, RunController::MUTED);
  // 4. Stat chips.
  Control* chips = nullptr;
  if (portrait) {
    auto* grid = column->add_named<GridContainer>("ResultStats");
    // Three columns hold the three chips below in one row.
    grid->set_columns(3);
    grid->set_separation(10, 10);
    chips = grid;
  } else {
    auto* row = column->add_named<HBox>("ResultStats");
    row->set_separation(12);
    chips = row;
  }
  chips->set_h_size_flags(kSizeShrinkCenter);
  chips->add_child(MenuUiKit::_make_stat_chip(time_chip_text(c.elapsed), RunController::CREAM))->set_name("TimeChip");
  chips->add_child(MenuUiKit::_make_stat_chip("LEVEL  " + std::to_string(c.team_level), RunController::MINT))
      ->set_name("LevelChip");
  chips->add_child(
           MenuUiKit::_make_stat_chip("KILLS  " + std::to_string(c.total_enemies_defeated), RunController::CORAL))
      ->set_name("KillsChip");
  // 5. Saved line.
  auto* saved = add_text(*column, "ResultSavedCheckpointRewards", "", 17, RunController::MINT);
  if (c.debug_mode) {
    saved->set_text("DEBUG RUN \u2022 PROGRESSION AND REWARDS DISABLED");
    saved->set_tooltip_text("The sandbox never writes run rewards or chapter progression.");
  } else {
    const Record* items = get_array(summary, "secured_items");
    // A missing list becomes an empty array, which the text helpers show as "NO ITEMS" and, in the
    // tooltip, "No items".
    const Record secured_items = items ? *items : Record::array();
    saved->set_text("SAVED AT CHECKPOINTS / BOSS  \u2022  " + std::to_string(int_or(summary, "secured_gold", 0)) +
                    " GOLD  \u2022  " + item_summary(secured_items));
    saved->set_tooltip_text("Rewards already saved to your account. " + item_names(secured_items));
  }
  // 6. Lost line.
  if (!victory) {
    auto* lost = add_text(*column, "ResultLostCheckpointRewards", "", 17, RunController::CORAL);
    // Lost amounts are shown only when the summary says it is terminal. An absent flag reads as
    // false, so unsettled figures are not presented as final.
    const bool terminal = !c.debug_mode && bool_or(summary, "terminal", false);
    if (terminal) {
      const Record* items = get_array(summary, "lost_items");
      const Record lost_items = items ? *items : Record::array();
      lost->set_text("LOST SINCE LAST CHECKPOINT  \u2022  " + std::to_string(int_or(summary, "lost_gold", 0)) +
                     " GOLD  \u2022  " + item_summary(lost_items));
      lost->set_tooltip_text("Unbanked rewards lost when the expedition ended. " + item_names(lost_items));
    } else {
      lost->set_text("CHECKPOINT REWARDS STILL VERIFYING");
      lost->set_tooltip_text("Reward status is not yet confirmed. Reconnect to verify saved and lost loot.");
    }
  }
  // 7. Boss line.
  if (victory && c.boss_result_receipt.is_object() && !c.boss_result_receipt.empty())
    add_text(*column, "BossRewardReceiptSummary",
             "BOSS REWARDS SAVED  \u2022  " + boss_reward_text(c.boss_result_receipt), 18, RunController::MINT);
  // 8. Player cards.
  BoxContainer* cards = nullptr;
  if (portrait)
    cards = column->add_named<VBox>("ResultCards");
  else
    cards = column->add_named<HBox>("ResultCards");
  cards->set_separation(14);
  cards->set_h_size_flags(kSizeShrinkCenter);
  // Null hero slots get no card; each card is created detached and handed over to the container.
  for (const VornHero* hero : c.heroes)
    if (hero) cards->add_child(make_result_card(*hero));
  // 9. The way back.
  const bool party = c.party_match_active || c.abandoned_party_result;
  auto button = MenuUiKit::_make_button(party ? "RETURN TO PARTY" : "RETURN TO CAMP", true);
  button->set_name("ReturnButton");
  button->set_custom_minimum_size(portrait ? Vec2(610, 70) : Vec2(520, 62));
  button->set_h_size_flags(kSizeShrinkCenter);
  button->set_focus_mode(FocusMode::All);
  // The handler captures the controller itself, not a local of this function, so it stays valid
  // after the return as long as the controller outlives the button.
  button->pressed.connect_forever([&c] { c.show_menu(); });
  // The column takes ownership and the controller keeps only a plain pointer, which is good just
  // as long as the button stays in the layer.
  c.result_return_button = static_cast<Button*>(column->add_child(std::move(button)));
  layer->show();
}

// Returns a card without a parent; the caller owns it until it is added to the screen. Layout
// follows the same portrait test as the screen around it.
std::unique_ptr<Control> RunEnd::make_result_card(const VornHero& hero) const {
  const bool portrait = run_.is_portrait_phone_layout();
  // The accent marks the player throughout the card: its edge, the portrait's border, the ribbon
  // tint and the name.
  const Color accent = hero.player_id == 1 ? RunController::MINT : RunController::GOLD;
  auto card = std::make_unique<PanelBox>();
  card->set_name("ResultCard_" + std::to_string(hero.player_id));
  // A thin accent edge and an inner margin of 14; the content sits in the card's middle.
  StyleBox style = MenuUiKit::_panel_style(RunController::PANEL_MID, accent, 16, 2, 14);
  card->set_style(style);
  card->set_custom_minimum_size(portrait ? Vec2(610, 220) : Vec2(435, 235));
  auto* column = card->add_named<VBox>("ResultCardColumn");
  column->set_separation(10);
  column->set_alignment(BoxAlign::Center);
  auto* header = column->add_named<HBox>("ResultCardHeader");
  header->set_separation(12);
  auto portrait_frame = MenuUiKit::_make_hero_portrait(hero.hero_kind, Vec2(76, 76));
  // The portrait comes back as a general control, so the border is applied only if it really is a
  // panel.
  if (auto* frame = dynamic_cast<PanelBox*>(portrait_frame.get())) {
    StyleBox bordered;
    bordered.set_border(2, accent).set_corner_radius_all(10).set_content_margin_all(5);
    frame->set_style(bordered);
  }
  header->add_child(std::move(portrait_frame));
  auto* ribbon = header->add_named<PanelBox>("ResultCardRibbon");
  ribbon->set_style(MenuUiKit::_open_surface_style(accent.with_alpha(0.14f), Color(0, 0, 0, 0), 12, 10));
  ribbon->set_h_size_flags(kSizeExpandFill);
  auto* name = ribbon->add_named<Label>("ResultCardName",
                                        "PLAYER " + std::to_string(hero.player_id) + "\n" + upper(hero.hero_name));
  name->set_font_size(25);
  name->set_color(accent);
  // llround has no usable result for NaN or infinity, so those print as 0, as do negative totals.
  auto round = [](float v) { return std::isfinite(v) ? static_cast<long long>(std::llround(std::max(0.0f, v))) : 0LL; };
  char stats[256];
  std::snprintf(stats, sizeof stats, "DAMAGE  %lld     \u2022     KILLS  %d\nDAMAGE TAKEN  %lld     \u2022     UPGRADES  %d",
                round(hero.damage_done), hero.kills, round(hero.damage_taken), hero.upgrades_chosen);
  std::string text = stats;
  // The extra line appears only on the card of a hero controlled elsewhere, and only once an
  // online receipt with content is present.
  if (run_.online_mode && !hero.locally_controlled && run_.boss_result_receipt.is_object() &&
      !run_.boss_result_receipt.empty())
    text += "\nPARTNER REWARDS SAVED";
  add_text(*column, "ResultCardStats", text, 16, RunController::CREAM);
  return card;
}

// ---------------------------------------------------------------- reward line

std::string RunEnd::boss_reward_text(const Record& receipt) {
  // Negative amounts are shown as 0. Gold 120, XP 45 and one item without rarity or name give
  // "+120 gold  •  +45 XP  •  Common Gear".
  std::string text = "+" + std::to_string(std::max<std::int64_t>(0, int_or(receipt, "gold", 0))) + " gold  \u2022  +" +
                     std::to_string(std::max<std::int64_t>(0, int_or(receipt, "xp", 0))) + " XP";
  const Record* items = get_array(receipt, "items");
  if (!items || items->empty()) return text;
  std::string list;
  for (const Record& item : *items) {
    if (!item.is_object()) continue;
    std::string rarity = string_or(item, "rarity", "");
    if (rarity.empty()) rarity = "common";
    // Indexing the first character is valid because an empty rarity was replaced just above. Only
    // a lowercase ASCII letter is changed.
    rarity[0] = static_cast<char>(rarity[0] >= 'a' && rarity[0] <= 'z' ? rarity[0] - 'a' + 'A' : rarity[0]);
    std::string name = string_or(item, "name", "");
    if (name.empty()) name = "Gear";
    // Equal items are listed one by one here, unlike in item_name_list, since each carries its own
    // rarity.
    list += (list.empty() ? "" : ", ") + rarity + " " + name;
  }
  // A list made up only of non-objects leaves this empty, and the separator is then left out as
  // well.
  if (!list.empty()) text += "  \u2022  " + list;
  return text;
}

}  // namespace vg
