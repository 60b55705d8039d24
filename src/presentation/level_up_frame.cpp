/*
 * Turns one upgrade offer into the words and widgets of a card, and builds the overlay those cards
 * are placed in. `card_text` derives the strings, icon id and accent from the offer and the hero;
 * `make_upgrade_card` calls it and lays the result out inside a styled button. `build` leaves the
 * title, the wait line and the choice box empty and hands back raw pointers for the caller to fill
 * them through. The widget tree under `layer` owns what those pointers refer to, so they last only
 * as long as it does.
 */
#include "presentation/level_up_frame.h"

#include <algorithm>
#include <cstdio>

#include "abilities/ability_catalog.h"
#include "abilities/ability_hero.h"
#include "abilities/upgrade_rarity.h"
#include "platform/ui/box_container.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/run_palette.h"
#include "presentation/vorn_icon_library.h"

namespace vg {

namespace {

using P = RunPalette;

// Only the bytes 'a' to 'z' change, so multi-byte UTF-8 characters in a tier name pass through
// whole.
std::string upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

// The fusion flag is tested before the id, so a combined offer reads UNION whatever its id is. An
// id no test recognises ends up as PASSIVE.
std::string category_of(const std::string& id, bool fusion) {
  if (fusion) return "UNION";
  if (AbilityCatalog::is_run_bonus(id)) return "RUN BONUS";
  if (AbilityCatalog::is_consumable(id)) return "CONSUMABLE";
  if (AbilityCatalog::is_active(id)) return "ACTIVE";
  return "PASSIVE";
}

// Text sizes of band, name, status line and sentence.
struct CardSizes {
  int band, name, status, sentence;
};
constexpr CardSizes PORTRAIT_SIZES{25, 28, 21, 24};
constexpr CardSizes LANDSCAPE_SIZES{22, 26, 18, 21};

}  // namespace

// ---------------------------------------------------------------- card

Vec2 UpgradeOfferCard::content_minimum_size() const {
  // The children share one area instead of being stacked, so the largest width and the largest
  // height count, not the sums: children of 100 x 40 and 60 x 80 need 100 x 80. The margins of the
  // "normal" box come on top.
  Vec2 m;
  for (Control* c : child_controls()) {
    const Vec2 cm = c->minimum_size();
    m = Vec2(std::max(m.x, cm.x), std::max(m.y, cm.y));
  }
  const StyleBox* box = get_style("normal");
  return box ? m + box->minimum_size() : m;
}

void UpgradeOfferCard::layout_children() {
  // Uses the "normal" box in every button state, the same one the minimum size was measured with,
  // so the content stays put when the card is hovered or pressed.
  const StyleBox* box = get_style("normal");
  const Rect2 area = box ? box->content_rect(local_rect()) : local_rect();
  for (Control* c : child_controls()) fit_child(c, area);
}

UpgradeCardText LevelUpFrame::card_text(const Record& offer, const AbilityHero* hero) {
  UpgradeCardText t;
  t.id = string_or(offer, "id", "");
  t.fusion = bool_or(offer, "fusion", false);
  const Record& tier = UpgradeRarity::tier(string_or(offer, "rarity", "common"));
  t.band = upper(string_or(tier, "name", "Common"));
  t.accent = Color::hex(string_or(tier, "color", "c5d6cf"), P::CREAM);

  // These run bonuses borrow the picture of another icon id. Every other id goes through the kit,
  // which may swap it for the hero's own attack picture.
  if (t.id == "run_mend" || t.id == "run_guard") {
    t.icon_id = "health";
  } else if (t.id == "run_reach") {
    t.icon_id = "magnet";
  } else {
    t.icon_id = MenuUiKit::_ability_icon_id(t.id, hero);
  }
  // The signature's name depends on the hero, so the offer's own name is ignored for it. Other
  // offers fall back to their id when they carry no name.
  t.name = t.id == AbilityCatalog::SIGNATURE_ID ? AbilityCatalog::signature_name_for(hero) : string_or(offer, "name", t.id);

  const bool run_bonus = AbilityCatalog::is_run_bonus(t.id);
  // Without a hero the rank counts as 0, so an ordinary offer reads NEW and RANK 1.
  const int rank = hero ? hero->get_upgrade_level(t.id) : 0;
  std::string state;
  if (t.fusion) {
    state = "COMBINES 2";
  } else if (run_bonus) {
    state = "INSTANT \u00b7 NO SLOT";
  } else {
    state = rank == 0 ? "NEW" : "UPGRADE";
  }
  t.status = category_of(t.id, t.fusion) + " \u2022 " + AbilityCatalog::scope_label(t.id) + " \u2022 " + state;
  if (!t.fusion && !run_bonus) {
    // 48 bytes hold the longest result: 10 for the fixed text (the bullet takes 3), 11 for the
    // int, 1 for the slash, 20 for the long long and 1 for the terminator make 43.
    char ranks[48];
    // Shows the rank the hero would reach by taking the card: at rank 2 with a maximum of 5 it
    // prints RANK 3/5.
    std::snprintf(ranks, sizeof ranks, " \u2022 RANK %d/%lld", rank + 1, static_cast<long long>(int_or(offer, "max", 0)));
    t.status += ranks;
  }
  t.sentence = UpgradeRarity::describe(offer, hero);
  return t;
}

std::unique_ptr<UpgradeOfferCard> LevelUpFrame::make_upgrade_card(const Record& offer, const AbilityHero* hero,
                                                                  bool portrait) {
  const UpgradeCardText t = card_text(offer, hero);
  const CardSizes sizes = portrait ? PORTRAIT_SIZES : LANDSCAPE_SIZES;

  auto card = std::make_unique<UpgradeOfferCard>();
  card->set_name("Offer_" + t.id);
  card->offer = offer;
  card->set_focus_mode(FocusMode::All);
  card->set_custom_minimum_size(portrait ? Vec2(620, 242) : Vec2(348, 372));
  card->set_h_size_flags(kSizeExpandFill);
  // Portrait cards are stacked in a column and keep their own height; landscape cards stand in a
  // row and stretch to its full height.
  card->set_v_size_flags(portrait ? kSizeFill : kSizeExpandFill);
  card->set_tooltip_text(t.name);

  // The accent first takes the panel's alpha, so the 7 % tint shifts the colour without changing
  // how opaque the card is.
  const Color fill = P::PANEL_MID.lerp(t.accent.with_alpha(P::PANEL_MID.a), 0.07f);
  // The left side is left out on purpose of the edge calls: it keeps the wide accent bar from
  // `_ribbon_style` in every state, while the other three sides take the state's edge. The shadow
  // must be set afterwards because `_ribbon_style` clears it.
  auto state_box = [&](Color edge, float glow) {
    StyleBox box = MenuUiKit::_ribbon_style(fill, t.accent, 18, 16);
    box.set_border_width(kSideTop, 2).set_border_width(kSideRight, 2).set_border_width(kSideBottom, 2);
    box.set_border_color(kSideTop, edge).set_border_color(kSideRight, edge).set_border_color(kSideBottom, edge);
    box.set_shadow(t.accent.with_alpha(glow), 10);
    return box;
  };
  card->set_style_override("normal", state_box(t.accent, 0.2f));
  card->set_style_override("hover", state_box(P::CREAM, 0.32f));
  card->set_style_override("pressed", state_box(P::CREAM, 0.12f));
  // The focus ring is painted over the card's content: a cream edge only, no
  // fill or shadow that would veil the icon and the words.
  StyleBox focus = MenuUiKit::_panel_style(Color(0, 0, 0, 0), P::CREAM, 18, 3, 0);
  // `_panel_style` gives every box a shadow, so it has to be cleared after the call.
  focus.set_shadow(Color(0, 0, 0, 0), 0);
  card->set_style_override("focus", focus);

  auto* column = card->add_named<VBox>("OfferContent");
  column->set_separation(10);
  // Everything inside the card ignores the pointer, so hovering and pressing anywhere on it
  // reaches the button itself. A new child needs the same setting.
  column->set_pointer_filter(PointerFilter::Ignore);

  // 1. The band: the tier on a plate of its colour.
  auto* band = column->add_named<PanelBox>("OfferBand");
  band->set_style(MenuUiKit::_open_surface_style(t.accent, Color(0, 0, 0, 0), 9, 5));
  band->set_pointer_filter(PointerFilter::Ignore);
  // `add_child` takes ownership and returns the node just added; the cast holds because
  // `_offer_label` makes a Label.
  auto* band_label = static_cast<Label*>(band->add_child(MenuUiKit::_offer_label(t.band, sizes.band, P::INK)));
  band_label->set_name("OfferRarity");
  band_label->set_align(HAlign::Center);

  // 2-5. Icon, name, status line and sentence; side by side in portrait.
  Control* words_parent = column;
  auto icon = std::make_unique<ImageRect>();
  icon->set_name("OfferIcon");
  icon->set_image(VornIconLibrary::get_icon(t.icon_id));
  icon->set_stretch(ImageStretch::Fit);
  // 112 x 112 whatever the picture's own size.
  icon->set_expand(true);
  icon->set_custom_minimum_size(Vec2(112, 112));
  icon->set_pointer_filter(PointerFilter::Ignore);
  if (portrait) {
    auto* row = column->add_named<HBox>("OfferBody");
    row->set_separation(18);
    row->set_pointer_filter(PointerFilter::Ignore);
    row->set_v_size_flags(kSizeExpandFill);
    icon->set_h_size_flags(kSizeShrinkCenter);
    icon->set_v_size_flags(kSizeShrinkCenter);
    row->add_child(std::move(icon));
    auto* words = row->add_named<VBox>("OfferWords");
    words->set_separation(8);
    words->set_pointer_filter(PointerFilter::Ignore);
    // The words take all the width the icon leaves, which is what their wrapped lines are broken
    // to.
    words->set_h_size_flags(kSizeExpandFill);
    words->set_v_size_flags(kSizeShrinkCenter);
    words_parent = words;
  } else {
    icon->set_h_size_flags(kSizeShrinkCenter);
    column->add_child(std::move(icon));
  }
  const HAlign align = portrait ? HAlign::Left : HAlign::Center;
  // Reads `words_parent` by reference, so it may be called only after the branch above has chosen
  // the parent: the words box in portrait, the card's column otherwise.
  auto add_line = [&](const char* name, const std::string& text, int size, Color color) {
    auto* label = static_cast<Label*>(words_parent->add_child(MenuUiKit::_offer_label(text, size, color)));
    label->set_name(name);
    label->set_align(align);
    return label;
  };
  add_line("OfferName", t.name, sizes.name, P::CREAM);
  add_line("OfferStatus", t.status, sizes.status, t.accent);
  add_line("OfferSentence", t.sentence, sizes.sentence, P::CREAM);
  return card;
}

// ---------------------------------------------------------------- frame

LevelUpFrame LevelUpFrame::build(Control& layer, bool portrait) {
  LevelUpFrame f;
  // Added before the panel, so the dim lies behind it.
  layer.add_child(MenuUiKit::_plain_dim(BACKDROP_OPACITY));

  auto* panel = layer.add_named<PanelBox>(portrait ? "PortraitLevelUpPanel" : "LevelUpPanel");
  panel->set_style(MenuUiKit::_panel_style(P::PANEL_DARK, P::MINT.with_alpha(0.34f), 28, 2, 20));
  if (portrait) {
    panel->set_anchors_preset(AnchorPreset::FullRect);
    panel->set_offsets(20, 105, -20, -105);
  } else {
    panel->set_anchors_preset(AnchorPreset::Center);
    // 1164 x 580 around the centre. Less the 20 px margins, 1124 px remain, enough for three cards
    // of 348 px and two 18 px gaps (1080 px).
    panel->set_offsets(-582, -290, 582, 290);
  }
  f.panel = panel;

  auto* column = panel->add_named<VBox>("LevelColumn");
  column->set_separation(10);

  auto* ribbon = column->add_named<PanelBox>("LevelRibbon");
  StyleBox strip(P::GOLD);
  strip.set_corner_radius_all(12).set_content_margin(kSideLeft, 36).set_content_margin(kSideRight, 36);
  ribbon->set_style(strip);
  ribbon->set_custom_minimum_size(Vec2(0, portrait ? 48.0f : 42.0f));
  ribbon->set_h_size_flags(kSizeShrinkCenter);
  auto* ribbon_label = ribbon->add_named<Label>("LevelRibbonLabel", "LEVEL UP");
  ribbon_label->set_font_size(portrait ? 28 : 26);
  ribbon_label->set_color(P::INK);
  ribbon_label->set_align(HAlign::Center, VAlign::Center);

  f.title = column->add_named<Label>("LevelTitle", "");
  f.title->set_font_size(portrait ? 26 : 28);
  f.title->set_color(P::GOLD);
  f.title->set_autowrap(true);
  f.title->set_align(HAlign::Center);

  auto* invitation = column->add_named<Label>("LevelInvitation", INVITATION);
  invitation->set_font_size(portrait ? 20 : 19);
  invitation->set_color(P::MUTED);
  invitation->set_autowrap(true);
  invitation->set_align(HAlign::Center);

  f.wait_label = column->add_named<Label>("LevelWaitLabel", "");
  f.wait_label->set_font_size(portrait ? 23 : 20);
  f.wait_label->set_color(P::SKY);
  f.wait_label->set_autowrap(true);
  f.wait_label->set_align(HAlign::Center);
  // The minimum height keeps room for this line while its text is empty.
  f.wait_label->set_custom_minimum_size(Vec2(0, 28));

  // Held as the common base so that `choice_box` has one type for both layouts and callers can add
  // cards without knowing the direction.
  std::unique_ptr<BoxContainer> box;
  if (portrait) {
    box = std::make_unique<VBox>();
  } else {
    box = std::make_unique<HBox>();
  }
  box->set_name("ChoiceBox");
  box->set_separation(CARD_GAP);
  box->set_v_size_flags(kSizeExpandFill);
  f.choice_box = static_cast<BoxContainer*>(column->add_child(std::move(box)));
  return f;
}

}  // namespace vg
