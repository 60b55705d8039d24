/*
 * Shows one hero's starting stats, signature attack, run abilities and co-op special in a modal
 * sheet. hero_snapshot() works out the numbers on a temporary hero and returns them as a plain
 * record; show_hero() turns such a record into labels, so the two halves share nothing but the
 * record's field names. The constructor builds the fixed frame once and leaves it hidden, and each
 * show_hero() call replaces only what lies inside the scroll area. The control that opened the
 * sheet is remembered, so that close_details() can give the focus back to it.
 */
#include "shell/hero_details.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "abilities/ability_catalog.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "presentation/menu_theme.h"
#include "presentation/run_palette.h"
#include "run/vorn_class_registry.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

constexpr std::string_view KEEP_TEXT_SIZE = "phone_text_scaled";
// Written into each snapshot as "windup" and also used as the fallback for a snapshot without that
// field; the sheet prints it as "0.60 s".
constexpr double ATTACK_ANIMATION_DURATION = 0.6;

// This text and the next are fixed prose, not derived from ability data, so a change to the
// attack's casts or ranks needs a matching edit here. The snapshot's "spore_bloom" flag chooses
// between them.
const char* const SPORE_PATTERN =
    "Three-cast cycle: an infecting spore, a second spore that puffs on an infected target, then a seed capsule "
    "that opens a 3-second ground cloud. Ranks 3 and 5 add spores to the first two casts; rank 5 strengthens the "
    "cloud.";
const char* const BOW_PATTERN =
    "Every fourth attack alternates a three-arrow spread volley and three rapid arrows. Rank 3 and 5 each add one "
    "arrow to both patterns.";

std::string capitalised(std::string text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative char
  // values. Only the first byte changes: "rare" becomes "Rare".
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// Puts a and b in place of the first two "%s" marks, in order. A pattern with fewer marks simply
// leaves the surplus argument out.
std::string format(const char* pattern, const std::string& a, const std::string& b) {
  std::string out = pattern;
  const auto first = out.find("%s");
  if (first != std::string::npos) out.replace(first, 2, a);
  // The second search starts behind the inserted text, so a "%s" inside a would not be taken for
  // the second mark.
  const auto second = out.find("%s", first == std::string::npos ? 0 : first + a.size());
  if (second != std::string::npos) out.replace(second, 2, b);
  return out;
}

}  // namespace

// This one table drives both the snapshot and the sheet. The field is the key for stat_value() and
// becomes part of the row's control name, the row order is the display order, and the unit also
// steers _value(). A new stat needs a field name that the hero's stat_value() knows.
const std::vector<HeroDetails::StatRow>& HeroDetails::STATS() {
  static const std::vector<StatRow> rows = {
      {"max_health", "Health", ""},
      {"damage", "Shot damage", ""},
      {"attack_cooldown", "Shot cooldown", "s"},
      {"attack_range", "Target range", ""},
      {"speed", "Movement", ""},
      {"projectile_count", "Projectiles", ""},
      {"armor", "Armor", ""},
      {"regeneration", "Health regeneration", "/s"},
      {"crit_chance", "Critical chance", "%"},
      {"crit_multiplier", "Critical damage", "x"},
      {"pickup_radius", "Pickup radius", ""},
      {"dodge_chance", "Dodge chance", "%"},
      {"lifesteal", "Lifesteal", "%"},
      {"projectile_pierce", "Pierce", ""},
      {"projectile_speed_multiplier", "Projectile speed", "x"},
      {"area_multiplier", "Ability area", "x"},
      {"duration_multiplier", "Ability duration", "x"},
      {"cooldown_multiplier", "Ability cooldown", "x"},
      {"thorns_damage", "Thorns", ""},
      {"execute_threshold", "Execute threshold", "%"},
      {"echo_chance", "Echo chance", "%"},
      {"slow_strength", "Slow strength", "%"},
      {"focus_gain_multiplier", "Special charge", "x"},
      {"damage_reduction", "Damage reduction", "%"},
      {"xp_multiplier", "Experience gain", "x"},
      {"close_damage_bonus", "Close-range damage", "%"},
      {"gold_find_multiplier", "Gold find", "x"},
      {"item_find_multiplier", "Item find", "x"},
      {"offer_luck", "Upgrade luck", "%"},
      {"offer_hero_bonus", "Hero rarity bonus", "%"},
  };
  return rows;
}

// Percent stats are stored as fractions, so 0.125 with "%" becomes 12.5, prints as "12.50", loses
// its last zero and comes out as "12.5 %". A whole number such as 100 prints as "100.00" and loses
// both zeros and then the dot, while the zeros in front of the dot stay.
std::string HeroDetails::_value(double value, std::string_view unit) {
  if (unit == "%") value *= 100.0;
  // Checked after the scaling, so a product that overflows to infinity is shown as 0 too.
  if (!std::isfinite(value)) value = 0.0;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  for (int i = 0; i < 2 && !out.empty() && out.back() == '0'; ++i) out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  // A tiny negative value such as -0.001 prints as "-0.00" and is trimmed to "-0", which would
  // look odd on the sheet.
  if (out == "-0") out = "0";
  if (!unit.empty()) out += " " + std::string(unit);
  return out;
}

// Reads every stat twice from the same temporary hero, before and after apply_gear(). That order
// must stay, because afterwards the bare values can no longer be read from this hero. The result
// is plain data without a pointer to the hero, which is destroyed on return.
Record HeroDetails::hero_snapshot(int hero_kind, const Record& hero_row, const Record& equipped_items) {
  // A hero outside any world, set up as player 1: the starting values of a run.
  auto hero = std::make_unique<VornHero>();
  hero->setup(1, string_or(hero_row, "name", "Hero"), hero_kind);
  Record stats = Record::array();
  for (const StatRow& row : STATS()) {
    stats.push_back(Record{{"id", std::string(row.field)},
                           {"label", std::string(row.label)},
                           {"unit", std::string(row.unit)},
                           {"base", hero->stat_value(row.field)}});
  }
  // Anything but an array counts as no gear, so items.size() below is a true count of items and
  // not of some object's fields.
  const Record items = equipped_items.is_array() ? equipped_items : Record::array();
  hero->apply_gear(items);
  // Index i matches on both sides because the loop above pushed exactly one entry per STATS() row,
  // in the same order. Skipping a row there would shift every later value.
  for (std::size_t i = 0; i < STATS().size(); ++i) stats[i]["equipped"] = hero->stat_value(STATS()[i].field);

  const std::string class_id = VornClassRegistry::class_id_for_hero(hero_kind);
  Record hero_class = VornClassRegistry::class_definition(class_id);
  // A class without a definition, or with an incomplete one, still gets an id, a name and a
  // description, so the role line and the class text have something to read.
  if (!hero_class.is_object()) hero_class = Record::object();
  if (!hero_class.contains("id")) hero_class["id"] = class_id;
  if (!hero_class.contains("name")) hero_class["name"] = VornClassRegistry::class_label(class_id);
  if (!hero_class.contains("description")) hero_class["description"] = "";

  Record previews = Record::object();
  // Runs after apply_gear(), so the descriptions are worked out for the geared hero, as the
  // sheet's intro text says. The signature is labelled as a rank upgrade because the hero already
  // starts with it, while the other abilities are described from rank 1.
  for (const Record& ability : AbilityCatalog::active_for_class(class_id)) {
    const std::string id = string_or(ability, "id", "");
    const std::string text = AbilityCatalog::describe(ability, hero.get());
    previews[id] = (id == AbilityCatalog::SIGNATURE_ID ? "Rank upgrade: " : "Rank 1: ") + text;
  }

  Record snapshot = Record::object();
  snapshot["kind"] = hero_kind;
  snapshot["name"] = string_or(hero_row, "name", hero->hero_name);
  snapshot["role"] = string_or(hero_class, "name", "") + " \u00b7 " + string_or(hero_row, "subclass", "");
  snapshot["hero_class"] = hero_class;
  snapshot["stats"] = stats;
  snapshot["equipment_count"] = static_cast<std::int64_t>(items.size());
  snapshot["signature_rank"] = hero->get_upgrade_level(AbilityCatalog::SIGNATURE_ID);
  snapshot["signature_name"] = AbilityCatalog::signature_name_for(hero.get());
  snapshot["spore_bloom"] = hero->is_rivuvovu_signature();
  snapshot["windup"] = ATTACK_ANIMATION_DURATION;
  snapshot["ability_previews"] = previews;
  return snapshot;
}

HeroDetails::HeroDetails() {
  set_name("HeroDetails");
  set_pause_mode(PauseMode::Always);

  // Fills the sheet behind the panel, so that a press beside the panel closes it. It takes no
  // focus, which leaves keyboard and controller users with the Close button.
  dismiss_button = add_named<Button>("DismissHeroDetails");
  dismiss_button->set_anchors_preset(AnchorPreset::FullRect);
  dismiss_button->set_focus_mode(FocusMode::None);
  const StyleBox veil(Color::from_rgba8(0x10, 0x2a, 0x4b, 0xd0));
  // All three states share one style, so the dimmed background does not flicker when the pointer
  // moves over it or presses it.
  for (const char* state : {"normal", "hover", "pressed"}) dismiss_button->set_style_override(state, veil);
  connections_ += dismiss_button->pressed.connect([this] { close_details(); });

  panel = add_named<PanelBox>("HeroDetailsPanel");
  panel->set_style(MenuTheme::surface(MenuTheme::BLUE, MenuTheme::AQUA, 24));
  auto* column = panel->add_named<VBox>("HeroDetailsColumn");
  column->set_separation(14);

  auto* head = column->add_named<HBox>("HeroDetailsHead");
  head->set_separation(16);
  portrait = head->add_named<ImageRect>("HeroDetailsPortrait");
  portrait->set_custom_minimum_size(Vec2(96, 96));
  portrait->set_stretch(ImageStretch::Fit);
  portrait->set_expand(true);
  portrait->set_pointer_filter(PointerFilter::Ignore);
  auto* names = head->add_named<VBox>("HeroDetailsNames");
  names->set_h_size_flags(kSizeExpandFill);
  names->set_v_size_flags(kSizeShrinkCenter);
  names->set_separation(4);
  title = add_text(names, "HeroDetailsName", "", 34, MenuTheme::GOLD, false);
  role = add_text(names, "HeroDetailsRole", "", 19, RunPalette::MINT, false);
  close_button = head->add_named<Button>("CloseHeroDetails", "Close");
  close_button->set_custom_minimum_size(Vec2(140, 56));
  close_button->set_font_size(22);
  close_button->set_v_size_flags(kSizeShrinkCenter);
  close_button->set_focus_mode(FocusMode::All);
  close_button->set_mark(KEEP_TEXT_SIZE);
  MenuTheme::button(*close_button, true);
  connections_ += close_button->pressed.connect([this] { close_details(); });

  scroll = column->add_named<ScrollArea>("HeroDetailsScroll");
  scroll->set_v_size_flags(kSizeExpandFill);
  // The content holds only labels and boxes, with no button to step to. The scroll area therefore
  // takes the focus itself, so that keys can scroll the text.
  scroll->set_focus_mode(FocusMode::All);
  scroll->set_key_scrolling(64, 0.8f);
  content = scroll->add_named<VBox>("HeroDetailsContent");
  content->set_separation(10);
  hide();
}

Label* HeroDetails::add_text(Control* parent, const std::string& name, const std::string& text, int size, Color color,
                             bool wrap) {
  auto* label = parent->add_named<Label>(name, text);
  label->set_font_size(size);
  label->set_color(color);
  label->set_autowrap(wrap);
  label->set_mark(KEEP_TEXT_SIZE);
  return label;
}

void HeroDetails::add_heading(const std::string& text) {
  auto* spacer = content->add<Control>();
  spacer->set_custom_minimum_size(Vec2(0, 6));
  add_text(content, "Heading", text, 24, MenuTheme::GOLD);
}

// Can be called while the sheet is open: texts, rows and source are all replaced. Snapshot fields
// are read with defaults, so a missing one gives a fallback text or a zero instead of a failure.
void HeroDetails::show_hero(const Record& snapshot, AtlasRegion picture, const std::vector<Record>& abilities,
                            const Record& special, Control* source) {
  snapshot_ = snapshot;
  source_ = ControlRef(source);
  portrait->set_image(picture);
  title->set_text(string_or(snapshot, "name", ""));
  role->set_text(string_or(snapshot, "role", ""));

  // The old content goes at once, so only this hero's entries can be found.
  for (Control* child : content->child_controls(false)) content->remove_child(child);

  const Record* class_field = get_object(snapshot, "hero_class");
  const Record hero_class = class_field ? *class_field : Record::object();
  const std::string class_name = string_or(hero_class, "name", "");
  add_heading(class_name + " gear");
  add_text(content, "ClassText",
           string_or(hero_class, "description", "") +
               "\nHeroes of the same class can wear the same compatible gear. Each hero keeps their own loadout.",
           18, MenuTheme::CREAM);

  add_heading("Expedition starting stats");
  const std::int64_t count = int_or(snapshot, "equipment_count", 0);
  // Without gear both values of a stat are the same, so each row shows a single number instead of
  // an arrow between two equal ones.
  const bool geared = count > 0;
  std::string intro = geared ? "Base \u2192 with your " + std::to_string(count) + " equipped items." : "No gear equipped.";
  intro += " Run upgrades are not included.";
  add_text(content, "StatsIntro", intro, 17, RunPalette::MUTED);
  const Record* stats_field = get_array(snapshot, "stats");
  const Record stats = stats_field ? *stats_field : Record::array();
  for (const Record& stat : stats) {
    const std::string field = string_or(stat, "id", "");
    const std::string unit = string_or(stat, "unit", "");
    const double base = number_or(stat, "base", 0.0);
    // A stat without an "equipped" value falls back to its base and so counts as unchanged.
    const double equipped = number_or(stat, "equipped", base);
    auto* row = content->add_named<HBox>("StatRow_" + field);
    row->set_separation(12);
    auto* label = add_text(row, "StatLabel_" + field, string_or(stat, "label", field), 18, MenuTheme::CREAM, false);
    label->set_h_size_flags(kSizeExpandFill);
    const std::string text = geared ? _value(base, unit) + " \u2192 " + _value(equipped, unit) : _value(base, unit);
    // The tolerance keeps rounding noise from being painted as a gear bonus: 20 to 23 turns gold,
    // while 20 to 20.00005 stays cream.
    const bool changed = std::fabs(equipped - base) > 1e-4;
    auto* value = add_text(row, "Stat_" + field, text, 18, changed ? MenuTheme::GOLD : MenuTheme::CREAM, false);
    value->set_align(HAlign::Right);
    if (changed) value->set_mark("changed");
  }

  add_heading("Starting ability");
  char windup[32];
  std::snprintf(windup, sizeof windup, "%.2f", number_or(snapshot, "windup", ATTACK_ANIMATION_DURATION));
  const std::string signature = string_or(snapshot, "signature_name", "Signature Shot");
  const bool spore = bool_or(snapshot, "spore_bloom", false);
  add_text(content, "SignatureText",
           signature + " \u00b7 rank " + std::to_string(int_or(snapshot, "signature_rank", 1)) +
               "\nAutomatically aims at the nearest valid enemy. " + (spore ? SPORE_PATTERN : BOW_PATTERN) +
               " Attack animation: " + windup + " s.",
           18, MenuTheme::CREAM);

  add_heading("Abilities available during a run");
  add_text(content, "AbilitiesIntro",
           "Previews use your equipped gear. Rarity stays the same as an ability gains ranks.", 17, RunPalette::MUTED);
  const Record* previews_field = get_object(snapshot, "ability_previews");
  const Record previews = previews_field ? *previews_field : Record::object();
  for (const Record& ability : abilities) {
    const std::string id = string_or(ability, "id", "");
    // The signature goes by the hero's own name for it, the same one used under "Starting
    // ability", and not by the catalogue's name.
    const std::string name = id == AbilityCatalog::SIGNATURE_ID ? signature : string_or(ability, "name", id);
    const std::string rarity = capitalised(string_or(ability, "rarity", "common"));
    // An ability without an entry in the snapshot's previews shows its general description
    // instead.
    const std::string preview = string_or(previews, id, string_or(ability, "description", ""));
    add_text(content, "HeroAbility_" + id,
             name + " \u00b7 " + rarity + " \u00b7 " + AbilityCatalog::scope_label(id) + " \u00b7 " +
                 std::to_string(int_or(ability, "max", 1)) + " ranks\n" + preview,
             17, MenuTheme::CREAM);
  }

  // An empty record leaves the whole co-op section out. With a base of 28, 1.8 per team level and
  // a radius of 340, the text reads "Damage: 28 + 1.8 per team level", followed by "radius 340".
  if (special.is_object() && !special.empty()) {
    add_heading("Co-op \u00b7 " + string_or(special, "name", "Bloom Burst"));
    add_text(content, "CoopText",
             format("Pair Revorad with Rivuvovu. Touch your partner at full charge to trigger the special.\nDamage: %s "
                    "+ %s per team level",
                    _value(number_or(special, "damage_base", 0), ""),
                    _value(number_or(special, "damage_per_team_level", 0), "")) +
                 " \u00b7 radius " + _value(number_or(special, "damage_radius", 0), "") + ".",
             18, MenuTheme::CREAM);
  }

  show();
  if (UiRoot* ui = ui_root()) layout_for(ui->viewport_size());
  // The scroll area is kept between heroes, so without this the next hero would open at the place
  // where the last one was left.
  scroll->set_scroll(0);
  MenuTheme::trap_focus(this);
  close_button->grab_focus();
}

void HeroDetails::close_details() {
  // Screen changes call this whether or not the sheet is open. Without the early return, such a
  // call would pull the focus back to an old source.
  if (!visible()) return;
  hide();
  if (UiRoot* ui = ui_root()) {
    // The focus is read before restore_focus() has a chance to move it. If the source cannot take
    // the focus back, the focus is cleared only when it was inside the sheet; focus held elsewhere
    // is left alone.
    Control* focused = ui->focus_owner();
    const bool inside = focused && (focused == this || is_ancestor_of(focused));
    if (!ui->restore_focus(source_) && inside) ui->set_focus(nullptr);
  }
}

// A 1280 by 720 screen gives a panel of 840 by 650, as both caps apply. A 720 by 1280 screen gives
// 680 by 1200, where the width is limited by the margin of 20 on each side. A square screen counts
// as landscape.
void HeroDetails::layout_for(Vec2 viewport) {
  const float w = std::min(840.0f, viewport.x - 40.0f);
  const float h = std::min(viewport.y - 48.0f, viewport.y > viewport.x ? 1200.0f : 650.0f);
  // All four anchors sit at the centre, so the offsets are half the size to either side and the
  // panel stays centred.
  panel->set_anchors(0.5f, 0.5f, 0.5f, 0.5f);
  panel->set_offsets(-w / 2, -h / 2, w / 2, h / 2);
}

void HeroDetails::layout_children() {
  // The offsets must be set before the base class places the children. Doing it in each layout
  // pass lets the panel follow a change of screen size.
  if (UiRoot* ui = ui_root()) layout_for(ui->viewport_size());
  UiLayer::layout_children();
}

}  // namespace vg
