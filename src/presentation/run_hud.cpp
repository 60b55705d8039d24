/*
 * Shows a run's state as the in-play interface: clock, level line, essence and burst bars, health,
 * ability dock and toast. build creates one of two layouts, and both fill the same member
 * pointers, so the later methods need not know which one is in use. update passes the state
 * through texts, which decides the wording, and writes the result to the widgets. The dock has its
 * own path: rebuild_dock replaces the badges, while refresh_cooldowns only moves their sweeps.
 * Until build has run those pointers are unset, and the updating methods skip what is not there.
 */
#include "presentation/run_hud.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "abilities/ability_catalog.h"
#include "platform/render/canvas.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/progress_bar.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/run_palette.h"
#include "presentation/sprite_textures.h"
#include "presentation/vorn_icon_library.h"

namespace vg {
namespace {

constexpr const char* DOT = "  \u2022  ";
constexpr Color FUSION_FILL = Color::from_rgba8(0x25, 0x37, 0x59, 0xed);
constexpr Color BADGE_FILL = Color::from_rgba8(0x10, 0x2f, 0x39, 0xed);
constexpr Color CHIP_INK = Color::from_rgba8(0x10, 0x2e, 0x38);

// A whole number from a real that may be anything: NaN and infinities give `fallback`.
long long whole(double value, long long low, long long high, long long fallback = 0) {
  // NaN has to be caught first because the clamp would let it through. The clamp then works on
  // doubles, as casting a real outside the integer's range is undefined.
  if (!std::isfinite(value)) return fallback;
  return static_cast<long long>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

// The pattern must hold exactly one %lld, matching the long long argument. Results longer than 95
// characters are cut.
std::string format(const char* pattern, long long a) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, a);
  return text;
}

// The toast line: full opacity, held, then faded out. It keeps running while
// the world is paused, like the rest of the interface.
class HudToastLabel final : public Label {
 public:
  // A new message replaces the current one instead of queuing behind it. Opacity goes back to full
  // because the previous toast may have been halfway through its fade. A sticky message stays
  // until clear or the next toast.
  void show_toast(const std::string& message, Color color, bool sticky) {
    set_text(message);
    set_color(color);
    set_modulate(Color(1, 1, 1, 1));
    age_ = 0.0;  // the newest toast holds for its full time
    sticky_ = sticky;
    show();
  }
  void clear() {
    set_text("");
    sticky_ = false;
    hide();
  }
  void process(double delta) override {
    // A hidden or sticky toast does not age, and below a negative or non-finite delta counts as no
    // time at all.
    if (!visible() || sticky_) return;
    age_ += std::isfinite(delta) ? std::max(0.0, delta) : 0.0;
    if (age_ >= RunHud::TOAST_HOLD_SECONDS + RunHud::TOAST_FADE_SECONDS) {
      hide();
      return;
    }
    // The fade is linear: a quarter of the fade time past the hold gives an opacity of 0.75.
    const double fade = age_ <= RunHud::TOAST_HOLD_SECONDS
                            ? 1.0
                            : 1.0 - (age_ - RunHud::TOAST_HOLD_SECONDS) / RunHud::TOAST_FADE_SECONDS;
    set_modulate(Color(1, 1, 1, static_cast<float>(std::clamp(fade, 0.0, 1.0))));
  }

 private:
  double age_ = 0.0;
  bool sticky_ = false;
};

// The dark wedge over a badge: the share of its cooldown still to run,
// swept clockwise from twelve o'clock.
class CooldownSweep final : public Control {
 public:
  // 1 covers the whole badge and 0 draws nothing. refresh_cooldowns writes it; this control keeps
  // no time of its own.
  double fraction = 0.0;
  CooldownSweep() { set_pointer_filter(PointerFilter::Ignore); }
  void draw_control(Canvas& canvas) override {
    // Written as a negated comparison so that NaN also ends here.
    if (!(fraction > 0.001)) return;
    const Rect2 r = global_rect();
    const Vec2 c = r.position + r.size * 0.5f;
    // On a square badge the corners lie about 0.71 of a side from the centre, so 0.75 reaches past
    // them even along the flat edges of the fan. The clip cuts off what sticks out.
    const float radius = std::max(r.size.x, r.size.y) * 0.75f;
    const double share = std::min(1.0, fraction);
    // A full turn takes 48 triangles of 7.5 degrees each, and a share of 0.25 takes 12. At least
    // two are drawn however thin the wedge.
    const int steps = std::max(2, static_cast<int>(std::ceil(share * 48)));
    const Color shade(0.01f, 0.05f, 0.07f, 0.62f);
    canvas.push_clip(r);
    constexpr double kTurn = 6.283185307179586;
    for (int i = 0; i < steps; ++i) {
      // Angle 0 points right and y grows downwards, so minus a quarter turn is twelve o'clock and
      // growing angles run clockwise. A share of 0.25 covers twelve to three o'clock, and its far
      // edge moves back towards twelve as the cooldown runs out.
      const double a0 = -kTurn / 4 + kTurn * share * i / steps;
      const double a1 = -kTurn / 4 + kTurn * share * (i + 1) / steps;
      const Vec2 tri[3] = {c, c + Vec2(float(std::cos(a0)), float(std::sin(a0))) * radius,
                           c + Vec2(float(std::cos(a1)), float(std::sin(a1))) * radius};
      canvas.fill_polygon(tri, shade);
    }
    canvas.pop_clip();
  }
};

// One ability of the dock: bordered by its kind, the icon filling it, a
// cooldown sweep over the icon and the rank chip in the corner.
class AbilityBadge final : public PanelBox {
 public:
  // The key that refresh_cooldowns hands to cooldown_of for this badge.
  std::string ability_id;
  CooldownSweep* sweep = nullptr;
};

// Passive leaves the switch and takes the gold at the end, as would a value outside the
// enumeration.
Color kind_color(RunHudBadge::Kind kind) {
  switch (kind) {
    case RunHudBadge::Kind::Fusion:
      return RunPalette::VIOLET;
    case RunHudBadge::Kind::Active:
      return RunPalette::MINT;
    case RunHudBadge::Kind::Passive:
      break;
  }
  return RunPalette::GOLD;
}

std::unique_ptr<AbilityBadge> make_badge(const RunHudBadge& badge) {
  const Color edge = kind_color(badge.kind);
  auto out = std::make_unique<AbilityBadge>();
  out->set_name("Badge_" + badge.id);
  out->ability_id = badge.id;
  StyleBox style(badge.kind == RunHudBadge::Kind::Fusion ? FUSION_FILL : BADGE_FILL);
  style.set_border(2, edge).set_corner_radius_all(10).set_content_margin_all(3);
  out->set_style(style);
  out->set_custom_minimum_size(Vec2(RunHud::BADGE_SIZE, RunHud::BADGE_SIZE));
  out->set_tooltip_text(badge.tooltip);
  // The icon, sweep and chip all ignore the pointer, which leaves it to the badge, the control
  // that carries the tooltip.
  out->set_pointer_filter(PointerFilter::Pass);
  auto* icon = out->add_named<ImageRect>("Icon");
  icon->set_image(VornIconLibrary::get_icon(badge.icon_id));
  icon->set_stretch(ImageStretch::Fit);
  icon->set_pointer_filter(PointerFilter::Ignore);
  out->sweep = out->add_named<CooldownSweep>("CooldownSweep");
  // The chip sits in the corner, outside the box's fitting.
  auto* chip_holder = out->add_named<Control>("ChipHolder");
  chip_holder->set_pointer_filter(PointerFilter::Ignore);
  auto* chip = chip_holder->add_named<PanelBox>("LevelChip");
  StyleBox chip_style(edge);
  chip_style.set_border(1, RunPalette::CREAM).set_corner_radius_all(5);
  chip->set_style(chip_style);
  chip->set_anchors_preset(AnchorPreset::BottomRight);
  // The chip is LEVEL_CHIP_SIZE on each side and hangs 3 units past the holder's corner, the same
  // amount as the badge's content margin. Change the two together.
  chip->set_offsets(-RunHud::LEVEL_CHIP_SIZE + 3, -RunHud::LEVEL_CHIP_SIZE + 3, 3, 3);
  chip->set_pointer_filter(PointerFilter::Ignore);
  // The clamp keeps the rank to two digits, which is what the small chip has room for.
  auto* level = chip->add_named<Label>("Level", std::to_string(std::clamp(badge.level, 0, 99)));
  level->set_font_size(11);
  level->set_color(CHIP_INK);
  level->set_align(HAlign::Center, VAlign::Center);
  level->set_mark(MenuUiKit::PHONE_TEXT_SCALED);
  level->set_pointer_filter(PointerFilter::Ignore);
  return out;
}

Label* add_label(Control& parent, const char* name, const std::string& text, int size, Color color) {
  auto* label = parent.add_named<Label>(name, text);
  label->set_font_size(size);
  label->set_color(color);
  label->set_pointer_filter(PointerFilter::Ignore);
  return label;
}

ProgressBar* add_bar(Control& parent, const char* name, Color fill, double max) {
  auto* bar = parent.add_named<ProgressBar>(name);
  bar->set_range(0, max);
  bar->set_fill_color(fill);
  bar->set_custom_minimum_size(Vec2(0, 14));
  bar->set_pointer_filter(PointerFilter::Ignore);
  return bar;
}

// A centred line with an ink outline, transparent to the pointer.
Label* add_line(Control& parent, const char* name, int size, Color color) {
  auto* line = add_label(parent, name, "", size, color);
  line->set_align(HAlign::Center);
  line->set_outline(7, RunPalette::INK);
  line->set_autowrap(true);
  return line;
}

}  // namespace

// ---------------------------------------------------------------- words

Record RunHud::ability_definition(const std::string& id) {
  // An id the catalog does not know, or whose row is empty, still gets a usable record with the
  // same keys. Its name is built from the id: "ember_ring" becomes "Ember Ring", with each
  // underscore turned into a space and the letter after it raised.
  if (AbilityCatalog::is_fusion(id) || AbilityCatalog::has_definition(id)) {
    const Record& row = AbilityCatalog::definition(id);
    if (row.is_object() && !row.empty()) return row;
  }
  std::string name;
  bool word_start = true;
  for (char ch : id) {
    if (ch == '_') {
      name += ' ';
      word_start = true;
      continue;
    }
    // toupper is undefined for negative values, and a plain char can be negative, hence the cast
    // to unsigned char.
    name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
    word_start = false;
  }
  return Record{{"id", id}, {"name", name}, {"description", ""}, {"icon", "\u2022"}, {"max", 1}};
}

// Picks one of three countdowns, and the order of the tests matters: the time after the boss wins
// over everything, then the remaining boss time of an online run, then the chapter deadline. As an
// online boss is handled before the deadline, the finale grace only ever extends an offline run.
// With a duration of 600, a grace of 60 and 620 elapsed after the boss appeared, 40 seconds are
// left.
int RunHud::seconds_left(const RunHudState& s) {
  double left;
  if (s.post_boss) {
    left = s.post_boss_remaining;
  } else if (s.online && s.boss_spawned) {
    left = s.boss_remaining;
  } else {
    const double deadline = s.chapter_duration + (s.boss_spawned ? s.finale_grace : 0.0);
    // A negative match clock means there is no shared time to use, so an online run falls back to
    // its local elapsed time.
    const double shown = s.online && s.match_clock >= 0.0 ? s.match_clock : s.elapsed;
    left = deadline - shown;
  }
  // Ceil first, so 59.2 s reads 01:00; the clock never reads past 99:59:59.
  return static_cast<int>(whole(std::ceil(left), 0, 359999));
}

// Derives all the wording from the state alone and touches no widget, so it can be called without
// a built interface.
RunHudTexts RunHud::texts(const RunHudState& s) {
  RunHudTexts t;
  const int left = seconds_left(s);
  char clock[16];
  // Minutes are not carried into hours: 3600 seconds reads 60:00. The upper limit in seconds_left
  // keeps the text within these 16 bytes.
  std::snprintf(clock, sizeof clock, "%02d:%02d", left / 60, left % 60);
  t.clock = clock;

  char line[128];
  std::snprintf(line, sizeof line, "LEVEL %d%sTHREAT %d%sGOLD %lld", s.team_level, DOT, s.threat, DOT,
                static_cast<long long>(std::max<std::int64_t>(0, s.gold)));
  t.level_line = line;

  int active = 0;
  for (const RunHudHero& hero : s.heroes) active += hero.active ? 1 : 0;
  const double multiplier = std::isfinite(s.xp_multiplier) ? s.xp_multiplier : 1.0;
  // Rounded to the nearest percent, so 0.654 reads 65%. A multiplier that is not finite has
  // already become 1 and reads 100%.
  const long long percent = whole(std::round(multiplier * 100.0), 0, 1000);
  // Tested before the multiplier, so a single hero still standing reads as solo whatever link
  // value the state carries.
  if (active <= 1) {
    t.essence_caption = std::string("ESSENCE") + DOT + "SOLO 100%";
  } else if (multiplier <= DISTANT_LINK_LIMIT) {
    t.essence_caption = std::string("SHARED ESSENCE") + DOT + format("DISTANT LINK %lld%%", percent);
  } else {
    t.essence_caption = std::string("SHARED ESSENCE") + DOT + format("LINK %lld%%", percent);
  }

  // The burst needs the party flag and exactly two active heroes; when one falls, the caption and
  // the greyed bar change back at once. The charge threshold of 100 equals the fixed maximum of
  // the focus bar, so a full bar and the ready wording appear together.
  const bool pair = s.party_special && active == 2;
  const bool charged = s.focus >= 100.0;
  t.focus_greyed = !pair;
  if (!pair) {
    t.focus_caption = std::string("BLOOM BURST") + DOT + "CO-OP PAIR ONLY";
  } else if (charged) {
    t.focus_caption = std::string("BLOOM BURST") + DOT + (s.heroes_touching ? "SEPARATE + TOUCH" : "TOUCH TO CAST");
  } else {
    t.focus_caption = std::string("BLOOM BURST") + DOT + "CHARGING";
  }

  for (const RunHudHero& hero : s.heroes) {
    // The separator goes in front of each hero but the first, giving for example "P1  87/120  •
    // P2  DEFEATED".
    if (!t.health_line.empty()) t.health_line += DOT;
    std::string state = "DEFEATED";
    if (hero.active) {
      char hp[48];
      // Rounding up keeps an active hero with 0.4 health at 1 instead of showing 0.
      std::snprintf(hp, sizeof hp, "%lld/%lld", whole(std::ceil(hero.health), 0, 999999999),
                    whole(std::ceil(hero.max_health), 0, 999999999));
      state = hp;
    }
    t.health_line += format("P%lld  ", hero.player_id) + state;
  }

  // A ready burst takes precedence over the distance warning, as there is one line for both. When
  // neither applies the hint stays empty, and update hides the line.
  if (pair && charged) {
    t.focus_hint = s.heroes_touching ? "BLOOM BURST READY \u2014 SEPARATE, THEN TOUCH"
                                     : "BLOOM BURST READY \u2014 TOUCH TO UNLEASH";
  } else if (active == 2 && multiplier <= DISTANT_LINK_LIMIT) {
    t.focus_hint = "ZOVADURIV DISTANT \u2014 ESSENCE YIELD REDUCED";
  }
  return t;
}

// ---------------------------------------------------------------- building

void RunHud::build(Control& layer, bool portrait) {
  // Call this before the other methods are expected to show anything. Both builders name the
  // shared widgets alike, such as "TimeLabel" and "EssenceBar", and set the same members.
  portrait_ = portrait;
  if (portrait) build_portrait(layer);
  else build_landscape(layer);
  // The handler keeps a pointer to this object, so the object has to live as long as the button
  // can be pressed. It only passes the press on as a signal and opens nothing itself.
  if (settings_button) settings_button->pressed.connect_forever([this] { settings_requested.emit(); });
  if (loot_toast) loot_toast->hide();
}

namespace {

struct TopPieces {
  Label* clock = nullptr;
  Label* level = nullptr;
  Label* health = nullptr;
};

// The panel starts at 10 and ends at 10 plus the height. The controls placed below it count on
// that: a height of 78 ends at 88 and landscape continues at 98, while 132 ends at 142 and the
// portrait dock starts at 152.
PanelBox* top_panel_box(Control& layer, const char* name, float height) {
  auto* panel = layer.add_named<PanelBox>(name);
  panel->set_style(MenuUiKit::_panel_style(RunPalette::PANEL_DARK, Color(1, 1, 1, 0.14f), 18, 2, 12));
  panel->set_anchors_preset(AnchorPreset::TopWide);
  panel->set_offsets(12, 10, -12, 10 + height);
  panel->set_pointer_filter(PointerFilter::Stop);
  return panel;
}

Label* clock_badge(Control& row, int size) {
  auto* badge = row.add_named<PanelBox>("ClockBadge");
  badge->set_style(MenuUiKit::_badge_style(Color::from_rgba8(0x2a, 0x24, 0x10, 0xe0), RunPalette::GOLD));
  badge->set_v_size_flags(kSizeShrinkCenter);
  badge->set_pointer_filter(PointerFilter::Ignore);
  auto* clock = add_label(*badge, "TimeLabel", "10:00", size, RunPalette::GOLD);
  clock->set_align(HAlign::Center, VAlign::Center);
  // The minimum width follows the font size, 92.4 units at size 28, so the badge does not shrink
  // below that when the digits are narrow.
  clock->set_custom_minimum_size(Vec2(size * 3.3f, 0));
  return clock;
}

std::unique_ptr<Button> options_button(bool portrait) {
  auto button = MenuUiKit::_make_button(portrait ? "" : "OPTIONS");
  button->set_name("IngameSettingsButton");
  button->set_tooltip_text(portrait ? "Settings, account and performance" : "Settings and account");
  auto texture = SpriteTextures::get(MenuUiKit::SETTINGS_PICTURE);
  if (texture && texture->valid()) button->set_icon(texture.get());
  button->set_icon_max_width(portrait ? 30 : 26);
  button->set_content_align(HAlign::Center);
  button->set_focus_mode(FocusMode::All);
  // The landscape size is repeated in the offsets that build_landscape gives this button, so both
  // places must change together.
  button->set_custom_minimum_size(portrait ? Vec2(60, 60) : Vec2(176, 48));
  button->set_font_size(portrait ? 20 : 18);
  return button;
}

}  // namespace

void RunHud::build_landscape(Control& layer) {
  auto* panel = top_panel_box(layer, "HudTopPanel", 78);
  top_panel = panel;
  auto* row = panel->add_named<HBox>("HudTopRow");
  row->set_separation(20);
  time_label = clock_badge(*row, 28);
  level_label = add_label(*row, "LevelLabel", "LEVEL 1  \u2022  THREAT 1  \u2022  GOLD 0", 18, RunPalette::GOLD);
  level_label->set_align(HAlign::Left, VAlign::Center);
  level_label->set_custom_minimum_size(Vec2(300, 0));

  // The one expanding column of this row: it takes the width that the clock, level, burst and
  // health pieces leave over.
  auto* essence = row->add_named<VBox>("EssenceColumn");
  essence->set_h_size_flags(kSizeExpandFill);
  essence->set_v_size_flags(kSizeShrinkCenter);
  essence->set_separation(5);
  essence_caption = add_label(*essence, "EssenceCaption", std::string("SHARED ESSENCE") + DOT + "NEXT GROWTH", 14,
                              RunPalette::MINT);
  essence_caption->set_ellipsis(true);
  // The 10 is only a starting maximum; update sets the range from the essence needed.
  essence_bar = add_bar(*essence, "EssenceBar", RunPalette::MINT, 10);

  auto* focus = row->add_named<VBox>("FocusColumn");
  focus->set_custom_minimum_size(Vec2(250, 0));
  focus->set_v_size_flags(kSizeShrinkCenter);
  focus->set_separation(5);
  focus_caption = add_label(*focus, "FocusCaption", std::string("BLOOM BURST") + DOT + "CO-OP PAIR ONLY", 14,
                            RunPalette::GOLD);
  focus_caption->set_ellipsis(true);
  // update never changes this range, so focus has to be given on a scale of 0 to 100.
  focus_bar = add_bar(*focus, "FocusBar", RunPalette::GOLD, 100);
  focus_bar->set_modulate(GREYED_BAR);

  health_label = add_label(*row, "HealthLabel", "", 18, RunPalette::CREAM);
  health_label->set_align(HAlign::Right, VAlign::Center);
  health_label->set_custom_minimum_size(Vec2(150, 0));

  auto button = options_button(false);
  button->set_anchors_preset(AnchorPreset::TopRight);
  button->set_offsets(-12 - 176, 98, -12, 98 + 48);
  settings_button = static_cast<Button*>(layer.add_child(std::move(button)));

  auto* dock = layer.add_named<PanelBox>("CompactAbilityDock");
  dock->set_style(dock_style());
  dock->set_anchors_preset(AnchorPreset::TopLeft);
  dock->set_position(Vec2(12, 98));
  dock->set_pointer_filter(PointerFilter::Stop);
  ability_dock = dock;
  ability_rows = dock->add_named<VBox>("AbilityHud");
  ability_rows->set_separation(5);
  dock->hide();  // shown once it has a row

  // The three lines under the dock, at fixed places.
  struct LineSpot {
    const char* name;
    float top;
    int size;
    Color color;
    Label** field;
  };
  const LineSpot spots[] = {{"BossLabel", 164, 24, BOSS_COLOR, &boss_label},
                            {"FocusHint", 200, 20, RunPalette::GOLD, &focus_hint},
                            {"LootToast", 232, 21, RunPalette::GOLD, &loot_toast}};
  for (const LineSpot& spot : spots) {
    Label* line = nullptr;
    // Comparing through string_view compares the characters, not the pointers. The toast has to be
    // a HudToastLabel because show_toast and clear_toast look for that type and do nothing with a
    // plain Label.
    if (std::string_view(spot.name) == "LootToast") {
      line = static_cast<Label*>(layer.add_child(std::make_unique<HudToastLabel>()));
      line->set_name(spot.name);
      line->set_font_size(spot.size);
      line->set_color(spot.color);
      line->set_align(HAlign::Center);
      line->set_outline(8, RunPalette::INK);
      line->set_autowrap(true);
      line->set_pointer_filter(PointerFilter::Ignore);
    } else {
      line = add_line(layer, spot.name, spot.size, spot.color);
    }
    line->set_anchors_preset(AnchorPreset::TopWide);
    line->set_offsets(200, spot.top, -200, spot.top + 34);
    *spot.field = line;
  }
  focus_hint->hide();
}

void RunHud::build_portrait(Control& layer) {
  auto* panel = top_panel_box(layer, "PortraitGameplayTopPanel", 132);
  top_panel = panel;
  auto* column = panel->add_named<VBox>("HudTopColumn");
  column->set_separation(10);
  auto* first = column->add_named<HBox>("HudTopRow");
  first->set_separation(12);
  time_label = clock_badge(*first, 26);
  level_label = add_label(*first, "LevelLabel", "LEVEL 1  \u2022  THREAT 1  \u2022  GOLD 0", 18, RunPalette::GOLD);
  level_label->set_align(HAlign::Left, VAlign::Center);
  level_label->set_autowrap(true);
  level_label->set_h_size_flags(kSizeExpandFill);
  health_label = add_label(*first, "HealthLabel", "", 18, RunPalette::CREAM);
  health_label->set_align(HAlign::Right, VAlign::Center);
  health_label->set_autowrap(true);
  health_label->set_custom_minimum_size(Vec2(150, 0));
  auto button = options_button(true);
  button->set_v_size_flags(kSizeShrinkCenter);
  settings_button = static_cast<Button*>(first->add_child(std::move(button)));

  auto* second = column->add_named<HBox>("HudBarsRow");
  second->set_separation(16);
  // Both columns get the same expanding flag, so the two bars share the width of the row.
  auto column_of = [&](const char* name) {
    auto* box = second->add_named<VBox>(name);
    box->set_h_size_flags(kSizeExpandFill);
    box->set_separation(5);
    return box;
  };
  auto* essence = column_of("EssenceColumn");
  essence_caption = add_label(*essence, "EssenceCaption", "ESSENCE", 14, RunPalette::MINT);
  essence_caption->set_ellipsis(true);
  essence_bar = add_bar(*essence, "EssenceBar", RunPalette::MINT, 10);
  auto* focus = column_of("FocusColumn");
  focus_caption = add_label(*focus, "FocusCaption", "BLOOM BURST", 14, RunPalette::GOLD);
  focus_caption->set_ellipsis(true);
  focus_bar = add_bar(*focus, "FocusBar", RunPalette::GOLD, 100);
  focus_bar->set_modulate(GREYED_BAR);

  auto* dock = layer.add_named<PanelBox>("PortraitAbilityDock");
  dock->set_style(dock_style());
  dock->set_anchors_preset(AnchorPreset::TopWide);
  // The top is the panel's end at 142 plus a gap of 10; a taller top panel needs this dock and the
  // lines at 222 moved down as well.
  dock->set_offsets(12, 152, -12, 152 + 60);
  dock->set_pointer_filter(PointerFilter::Ignore);
  ability_dock = dock;
  ability_rows = dock->add_named<VBox>("AbilityHud");
  ability_rows->set_separation(6);
  dock->hide();

  // Boss line, burst hint and toast stacked across the width under the dock.
  auto* lines = layer.add_named<VBox>("PortraitHudLines");
  // In place of the fixed tops used in landscape, a box stacks these lines, so text that wraps
  // pushes the lines below it down instead of running over them.
  lines->set_anchors_preset(AnchorPreset::TopWide);
  lines->set_offsets(16, 222, -16, 222 + 150);
  lines->set_separation(6);
  lines->set_pointer_filter(PointerFilter::Ignore);
  boss_label = add_line(*lines, "BossLabel", 22, BOSS_COLOR);
  focus_hint = add_line(*lines, "FocusHint", 22, RunPalette::GOLD);
  // No colour is set here, because show_toast sets one with each message.
  auto* toast = static_cast<Label*>(lines->add_child(std::make_unique<HudToastLabel>()));
  toast->set_name("LootToast");
  toast->set_font_size(22);
  toast->set_align(HAlign::Center);
  toast->set_outline(8, RunPalette::INK);
  toast->set_autowrap(true);
  toast->set_pointer_filter(PointerFilter::Ignore);
  loot_toast = toast;
  focus_hint->hide();
}

// ---------------------------------------------------------------- updates

void RunHud::update(const RunHudState& state) {
  // The wording is worked out once and then spread over the widgets. The boss line and the toast
  // are not written here.
  const RunHudTexts t = texts(state);
  if (time_label) time_label->set_text(t.clock);
  if (level_label) level_label->set_text(t.level_line);
  if (essence_bar) {
    // A missing, zero or negative requirement becomes 1 so that the bar keeps a range to fill. The
    // range is set before the value: when the requirement grows from 10 to 25, an essence of 12 is
    // measured against 25.
    const double needed = std::isfinite(state.essence_needed) && state.essence_needed > 0 ? state.essence_needed : 1.0;
    essence_bar->set_range(0, needed);
    essence_bar->set_value(std::isfinite(state.essence) ? state.essence : 0.0);
  }
  if (focus_bar) {
    focus_bar->set_value(std::isfinite(state.focus) ? state.focus : 0.0);
    // The tint stays on the bar until replaced, so white has to be written back when the pair is
    // complete again.
    focus_bar->set_modulate(t.focus_greyed ? GREYED_BAR : Color(1, 1, 1, 1));
  }
  if (essence_caption) essence_caption->set_text(t.essence_caption);
  if (focus_caption) focus_caption->set_text(t.focus_caption);
  if (health_label) health_label->set_text(t.health_line);
  if (focus_hint) {
    focus_hint->set_text(t.focus_hint);
    focus_hint->set_visible(!t.focus_hint.empty());
  }
  // Cooldowns move on without any change to the dock's rows, so they are read again on each
  // update.
  refresh_cooldowns();
}

StyleBox RunHud::dock_style() {
  // Room at the sides, so that "YOU" never sits on the dock's edge.
  StyleBox box = MenuUiKit::_panel_style(Color::from_rgba8(0x0b, 0x29, 0x34, 0xc8), Color(1, 1, 1, 0.12f), 14, 1, 7);
  box.set_content_margin(kSideLeft, 10).set_content_margin(kSideRight, 10);
  return box;
}

// Drops all rows and builds new ones on every call. The signature is only stored, not compared, so
// a caller that wants to avoid needless rebuilding has to compare it first.
void RunHud::rebuild_dock(const std::string& signature, const std::vector<RunHudDockRow>& rows) {
  if (!ability_rows) return;
  // Stored only once a dock exists: a call made before build returns above and leaves the old
  // signature in place.
  dock_signature_ = signature;
  for (Control* row : ability_rows->child_controls(false)) ability_rows->remove_child(row);
  for (const RunHudDockRow& spec : rows) {
    auto* row = ability_rows->add_named<HBox>("AbilityRow");
    row->set_separation(4);
    auto* you = add_label(*row, "YouLabel", "YOU", 15, RunPalette::MINT);
    you->set_align(HAlign::Left, VAlign::Center);
    for (const RunHudBadge& badge : spec.actives) row->add_child(make_badge(badge));
    // The divider separates two groups, so a row with only actives or only passives goes without
    // it.
    if (!spec.actives.empty() && !spec.passives.empty()) {
      auto* divider = row->add_named<ColorRect>("Divider", Color(1, 1, 1, 0.28f));
      divider->set_custom_minimum_size(Vec2(2, BADGE_SIZE - 8));
      divider->set_v_size_flags(kSizeShrinkCenter);
      divider->set_pointer_filter(PointerFilter::Ignore);
    }
    for (const RunHudBadge& badge : spec.passives) row->add_child(make_badge(badge));
  }
  if (ability_dock) ability_dock->set_visible(!rows.empty());
  // New sweeps start at 0, so without this an ability still cooling down would look ready until
  // the next update.
  refresh_cooldowns();
}

// Walks the rows and picks out the badges by type, which passes over the "YOU" label and the
// divider. Badges nested deeper than a row's direct children would not be found.
void RunHud::refresh_cooldowns() {
  if (!ability_rows) return;
  for (Control* row : ability_rows->child_controls(false)) {
    for (Control* child : row->child_controls(false)) {
      auto* badge = dynamic_cast<AbilityBadge*>(child);
      if (!badge || !badge->sweep) continue;
      // cooldown_of gives the share still to run, not seconds: 3 seconds left of 12 is 0.25, a
      // quarter wedge. With no function set, or a result that is not finite, the badge shows as
      // ready.
      double share = cooldown_of ? cooldown_of(badge->ability_id) : 0.0;
      badge->sweep->fraction = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    }
  }
}

void RunHud::show_toast(const std::string& message, Color color, bool sticky) {
  // Casting a null pointer gives null, so a message sent before build is dropped, not kept for
  // later.
  if (auto* toast = dynamic_cast<HudToastLabel*>(loot_toast)) toast->show_toast(message, color, sticky);
}

bool RunHud::toast_visible() const { return loot_toast && loot_toast->visible(); }

void RunHud::clear_toast() {
  if (auto* toast = dynamic_cast<HudToastLabel*>(loot_toast)) toast->clear();
}

// Gives the areas where a touch belongs to the interface and not to the world. They are read from
// the current layout, so ask again after the dock has changed.
std::vector<Rect2> RunHud::touch_blocked_rects() const {
  std::vector<Rect2> rects;
  // A hidden dock adds nothing, which leaves its place free for touches. In portrait the settings
  // button lies inside the top panel, so its rectangle overlaps the panel's; the list is not a set
  // of separate areas.
  for (const Control* c : {static_cast<const Control*>(top_panel), static_cast<const Control*>(ability_dock), static_cast<const Control*>(settings_button)})
    if (c && c->is_visible_in_tree()) rects.push_back(c->global_rect());
  return rects;
}

}  // namespace vg
