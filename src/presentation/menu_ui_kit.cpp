/*
 * Builds the boxes, buttons, chips, backdrops, header and navigation bar that the run panels and
 * menu screens are put together from. Functions returning a `unique_ptr` leave it to the caller to
 * place the widget, while those taking a layer or button add to it and return at most a raw
 * pointer owned by the tree. Callbacks are copied out of the `MenuContext` into the press
 * handlers, so the context need not outlive the screen. The header's gold and gear labels join
 * groups, through which `_refresh_status_bars` later rewrites them without rebuilding the bar.
 */
#include "presentation/menu_ui_kit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "abilities/ability_hero.h"
#include "loot/profile_store.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "presentation/asset_manifest.h"
#include "presentation/hero_animation_sprite.h"
#include "presentation/sprite_textures.h"
#include "presentation/vorn_icon_library.h"

namespace vg {

// ---- in-run panel pieces ----

StyleBox MenuUiKit::_panel_style(Color fill, Color edge, float radius, float border_width, float margin) {
  StyleBox box(fill);
  box.set_border(border_width, edge).set_corner_radius_all(radius).set_content_margin_all(margin);
  // Every panel box gets this faint shadow; a caller that wants none has to clear it on the
  // result.
  box.set_shadow(Color(0.0f, 0.04f, 0.06f, 0.18f), 1, Vec2(0, 1));
  return box;
}

// The ring is painted 2 px outside the control, and its corner radius grows by the same 2 px so
// that both curves stay parallel: a button radius of 15 gives a ring radius of 17.
StyleBox MenuUiKit::_focus_ring_style(Color edge, float radius) {
  StyleBox box(Color(1.0f, 1.0f, 1.0f, 0.12f));
  box.set_border(3, edge).set_corner_radius_all(radius + 2);
  box.expand_margin = 2;
  box.set_shadow(Color(0, 0, 0, 0), 0);
  return box;
}

StyleBox MenuUiKit::_open_surface_style(Color fill, Color accent, float radius, float margin) {
  StyleBox box(fill);
  box.set_corner_radius_all(radius).set_content_margin_all(margin);
  // A fully transparent accent means no left bar, which is how the chips and the offer band ask
  // for a plain plate. Otherwise the bar's opacity is capped: an alpha of 1 becomes 0.92, while
  // 0.5 stays 0.5.
  if (accent.a > 0.0f) {
    box.set_border_width(kSideLeft, 5);
    box.set_border_color(kSideLeft, accent.with_alpha(std::min(0.92f, accent.a)));
  }
  box.set_shadow(Color(0.0f, 0.03f, 0.05f, 0.24f), 2, Vec2(0, 2));
  return box;
}

StyleBox MenuUiKit::_ribbon_style(Color fill, Color accent, float radius, float margin) {
  StyleBox box = _open_surface_style(fill, accent, radius, margin);
  // The wider bar is set only for a visible accent, as in `_open_surface_style`; without the test
  // an accentless ribbon would gain a left border that was never given a colour.
  if (accent.a > 0.0f) box.set_border_width(kSideLeft, 6);
  box.set_shadow(Color(0, 0, 0, 0), 0);
  return box;
}

StyleBox MenuUiKit::_clear_style(float margin) {
  StyleBox box(Color(0, 0, 0, 0));
  box.set_content_margin_all(margin);
  return box;
}

StyleBox MenuUiKit::_badge_style(Color fill, Color edge) {
  StyleBox box(fill);
  box.set_border(1, edge).set_corner_radius_all(8);
  box.set_content_margin(kSideLeft, 5).set_content_margin(kSideRight, 5);
  box.set_content_margin(kSideTop, 3).set_content_margin(kSideBottom, 3);
  return box;
}

// The state boxes all use a content margin of 11, so the caption does not move between them.
std::unique_ptr<Button> MenuUiKit::_make_button(const std::string& caption, bool accent) {
  using P = RunPalette;
  auto button = std::make_unique<Button>(caption);
  button->set_custom_minimum_size(Vec2(250, 58));
  button->set_font_size(23);
  button->set_focus_mode(FocusMode::All);
  if (accent) {
    button->set_style_override("normal", _panel_style(P::GOLD, Color::hex("fff0ad"), 15, 2, 11));
    button->set_style_override("hover", _panel_style(Color::hex("ffe08a"), P::CREAM, 13, 2, 11));
    button->set_style_override("pressed", _panel_style(Color::hex("eeb84e"), P::GOLD, 13, 2, 11));
  } else {
    button->set_style_override("normal",
                               _panel_style(Color::hex("163b43").with_alpha(0.91f),
                                            Color::hex("68b69d").with_alpha(0.8f), 15, 1, 11));
    button->set_style_override("hover", _panel_style(Color::hex("2d6563"), P::CREAM, 13, 2, 11));
    button->set_style_override("pressed", _panel_style(Color::hex("173d45"), P::GOLD, 13, 2, 11));
  }
  button->set_style_override("focus", _focus_ring_style(accent ? P::CREAM : P::GOLD));
  const Color text = accent ? P::INK : P::CREAM;
  // The text colour is set for each of these states by name, since an override of one does not
  // cover the others.
  for (const char* item : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
    button->set_color_override(item, text);
  return button;
}

std::unique_ptr<ColorRect> MenuUiKit::_plain_dim(float opacity) {
  // The opacity is clamped, so 1.5 gives a fully opaque dim and a negative value an invisible one.
  auto dim = std::make_unique<ColorRect>(DIM_COLOR.with_alpha(std::clamp(opacity, 0.0f, 1.0f)));
  dim->set_name("ScreenBackdrop");
  dim->set_anchors_preset(AnchorPreset::FullRect);
  // The dim is only paint: it does not catch the pointer, so it cannot be relied on to block
  // controls beneath it.
  dim->set_pointer_filter(PointerFilter::Ignore);
  return dim;
}

std::unique_ptr<Label> MenuUiKit::_offer_label(const std::string& text, int font_size, Color color) {
  auto label = std::make_unique<Label>(text);
  // Wrapping lets long offer sentences grow downward instead of widening the card.
  label->set_autowrap(true);
  label->set_font_size(font_size);
  label->set_color(color);
  label->set_pointer_filter(PointerFilter::Ignore);
  label->set_mark(PHONE_TEXT_SCALED);
  return label;
}

std::unique_ptr<PanelBox> MenuUiKit::_make_stat_chip(const std::string& text, Color color) {
  auto chip = std::make_unique<PanelBox>();
  chip->set_name("StatChip");
  // The text colour at 17 % opacity also serves as the plate, so one argument sets the whole chip.
  // The transparent accent leaves out the left bar.
  chip->set_style(_open_surface_style(color.with_alpha(0.17f), Color(0, 0, 0, 0), 12, 10));
  chip->set_pointer_filter(PointerFilter::Ignore);
  auto* label = chip->add_named<Label>("StatChipLabel", text);
  label->set_font_size(16);
  label->set_color(color);
  return chip;
}

// Only the basic shot depends on the hero; any other id, or a null hero, gets the ability id back
// unchanged.
std::string MenuUiKit::_ability_icon_id(const std::string& ability_id, const AbilityHero* hero) {
  if (ability_id == "basic_shot" && hero && hero->has_rivuvovu_signature()) return "rivuvovu_attack";
  return ability_id;
}

// ---- menu pieces ----

namespace {

// The bag's size, read in place: a copy of a large inventory costs a frame.
std::size_t inventory_size(const ProfileStore* profile) {
  // A missing profile or a missing inventory array counts as an empty bag.
  const Record* inventory = profile ? get_array(profile->data(), "inventory") : nullptr;
  return inventory ? inventory->size() : 0;
}

// Marked controls keep their text size when the portrait layout enlarges text.
constexpr std::string_view KEEP_TEXT_SIZE = "phone_text_scaled";
constexpr Color HEADER_EDGE = Color::from_rgba8(0x52, 0x89, 0xac);
constexpr Color BACKDROP_VEIL = Color::from_rgba8(0x17, 0x43, 0x65, 0xe8);  // 174365 at 91 %
// The alpha here is a placeholder, replaced by the caller's opacity in `_screen_backdrop`.
constexpr Color PLAIN_DIM{0.015f, 0.07f, 0.095f, 1.0f};

// A borderless tinted card with a soft shadow (icon tiles and chips).
StyleBox tinted_surface(Color tint, float alpha, float radius, float margin) {
  StyleBox box(tint.with_alpha(alpha));
  box.set_corner_radius_all(radius).set_content_margin_all(margin);
  box.set_shadow(Color(0, 0.03f, 0.05f, 0.24f), 2, Vec2(0, 2));
  return box;
}

std::string upper(std::string text) {
  // The cast to unsigned char is needed because `toupper` is undefined for negative values, which
  // bytes above 127 become where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Returns null for a picture that is missing or not valid. The pointer owns nothing: the local
// handle is gone on return, so the texture lives only as long as `SpriteTextures` holds on to it.
const Texture* picture(std::string_view path) {
  auto texture = SpriteTextures::get(path);
  return texture && texture->valid() ? texture.get() : nullptr;
}

std::unique_ptr<Label> chip_label(const std::string& text, Color color) {
  auto label = std::make_unique<Label>(text);
  label->set_font_size(16);
  label->set_color(color);
  label->set_align(HAlign::Center, VAlign::Center);
  // The chips sit in a header of fixed height, so their text keeps its size in portrait.
  label->set_mark(KEEP_TEXT_SIZE);
  return label;
}

}  // namespace

// The order of the list is the order of the buttons in the bar. A key is both compared with the
// active section and handed to `open_section`, so a changed key must also change wherever those
// values come from.
const std::vector<MenuUiKit::NavEntry>& MenuUiKit::NAV_ENTRIES() {
  static const std::vector<NavEntry> entries = {
      {"camp", "Camp", "bloom_burst", "Your adventure starts here"},
      {"heroes", "Heroes", "revorad_attack", "Choose a hero and chapter"},
      {"armory", "Armory", "sunstring_bow", "Equip and compare your gear"},
      {"online", "Co-op", "focus", "Create or join a party"},
      {"social", "Friends", "friends", "Friends, gifts and trades"},
  };
  return entries;
}

// Menu screens are recognised by node name alone. A layer renamed or added without an entry here
// gets the plain dim from `_screen_backdrop` instead of the picture.
bool MenuUiKit::is_menu_screen_layer(const Control& layer) {
  const std::string& n = layer.name();
  return n == "MenuLayer" || n == "HeroSelectLayer" || n == "OnlineLayer" || n == "ArmoryLayer" || n == "SocialLayer";
}

std::unique_ptr<Button> MenuUiKit::_make_menu_button(const std::string& caption, bool primary) {
  auto button = std::make_unique<Button>(caption);
  button->set_custom_minimum_size(Vec2(160, 56));
  button->set_font_size(22);
  button->set_focus_mode(FocusMode::All);
  MenuTheme::button(*button, primary);
  return button;
}

std::unique_ptr<Button> MenuUiKit::_make_help_button(const MenuContext& context, const std::string& title,
                                                     const std::string& body, const std::string& caption) {
  auto button = _make_menu_button(caption);
  // The caption decides the size: a lone question mark gets a square button, words a wide one.
  const bool small = caption == "?";
  button->set_custom_minimum_size(small ? Vec2(52, 52) : Vec2(140, 52));
  button->set_font_size(19);
  button->set_tooltip_text(body);
  button->set_h_size_flags(kSizeShrinkCenter);
  button->set_v_size_flags(kSizeShrinkCenter);
  // The handler belongs to this very button, so the raw pointer stays valid for as long as the
  // handler can be called.
  Button* self = button.get();
  auto show = context.show_help;
  button->pressed.connect_forever([show, title, body, self] {
    // With no help callback in the context the press does nothing.
    if (show) show(title, body, self);
  });
  return button;
}

void MenuUiKit::_style_choice_button(Button& button, bool selected, Color tint) {
  // A selected choice takes the gold primary look, and `tint` then colours only the pressed edge,
  // because the primary's normal edge is fixed.
  MenuTheme::button(button, selected, tint);
  button.set_icon_separation(18);
}

AtlasRegion MenuUiKit::_hero_portrait_texture(int hero_kind) {
  const auto& sheets = AssetManifest::HERO_SHEETS;
  // An index outside the list is clamped to the first or last hero, so a bad value still shows a
  // portrait.
  const std::string_view path = sheets[static_cast<std::size_t>(std::clamp(hero_kind, 0, int(sheets.size()) - 1))];
  const Texture* sheet = picture(path);
  if (!sheet) return {};
  const Vec2 size = sheet->size();
  // Cuts out the top left cell of the 6 x 2 sheet, the first walking frame: a sheet of 1200 x 400
  // gives a 200 x 200 region.
  return AtlasRegion{sheet, Rect2(0, 0, size.x / 6.0f, size.y / 2.0f)};
}

std::unique_ptr<Control> MenuUiKit::_make_hero_portrait(int hero_kind, Vec2 size) {
  auto frame = std::make_unique<PanelBox>();
  frame->set_name("HeroPortraitFrame");
  StyleBox clear;
  clear.set_content_margin_all(5);
  frame->set_style(clear);
  frame->set_custom_minimum_size(size);
  frame->set_h_size_flags(kSizeShrinkCenter);
  frame->set_v_size_flags(kSizeShrinkCenter);
  frame->set_pointer_filter(PointerFilter::Ignore);
  auto* image = frame->add_named<ImageRect>("HeroPortrait");
  image->set_image(_hero_portrait_texture(hero_kind));
  image->set_stretch(ImageStretch::Fit);
  // Expanding lets the picture shrink below its own size, so the frame keeps the size asked for.
  image->set_expand(true);
  image->set_pointer_filter(PointerFilter::Ignore);
  return frame;
}

std::unique_ptr<HeroAnimationSprite> MenuUiKit::_make_armory_hero_preview(int hero_kind, Vec2 paper_doll_position,
                                                                          const Record& equipped_items) {
  auto sprite = std::make_unique<HeroAnimationSprite>("ArmoryHeroPreview");
  // The hero is configured before the gear goes on, because which overlay a base shows depends on
  // the hero.
  sprite->configure(hero_kind, 210.0f);
  sprite->set_filter(TextureFilter::Nearest);  // the preview is drawn a little above sheet size; its layers follow
  sprite->apply_equipment(equipped_items);
  // The position is the doll's corner plus an offset per hero: a doll at (100, 50) puts hero 0 at
  // (265, 224) and any other at (276, 225).
  sprite->position = paper_doll_position + (hero_kind == 0 ? Vec2(165, 174) : Vec2(176, 175));
  sprite->z_index = 1;
  sprite->set_idle();
  return sprite;
}

std::unique_ptr<Control> MenuUiKit::_make_icon_tile(const std::string& icon_id, Vec2 size, Color border) {
  auto tile = std::make_unique<PanelBox>();
  tile->set_name("IconTile");
  // Despite its name, `border` tints the tile's fill at 13 %; no edge is drawn.
  tile->set_style(tinted_surface(border, 0.13f, 13, 4));
  tile->set_custom_minimum_size(size);
  tile->set_pointer_filter(PointerFilter::Ignore);
  auto* image = tile->add_named<ImageRect>("Icon");
  image->set_image(VornIconLibrary::get_icon(icon_id));
  image->set_stretch(ImageStretch::Fit);
  image->set_expand(true);
  image->set_pointer_filter(PointerFilter::Ignore);
  return tile;
}

Control* MenuUiKit::_attach_button_icon(Button& button, const std::string& icon_id, Vec2 icon_size, Vec2 position,
                                        Color border) {
  AtlasRegion region;
  // The friends picture is a file of its own, so it is looked up before the icon library is asked.
  if (icon_id == "friends") {
    if (const Texture* t = picture(FRIENDS_PICTURE)) region = AtlasRegion{t, Rect2(Vec2(), t->size())};
  } else if (VornIconLibrary::has_icon(icon_id)) {
    region = VornIconLibrary::get_icon(icon_id);
  }
  // Without a usable picture nothing is added to the button and the result is null, which callers
  // have to check before placing the tile.
  if (!region.valid()) return nullptr;
  auto* tile = button.add_named<PanelBox>("ButtonIcon");
  tile->set_style(tinted_surface(border, 0.12f, 12, 4));
  tile->set_position(position);
  tile->set_size(icon_size);
  tile->set_custom_minimum_size(icon_size);
  // The tile lies on top of the button, so it and its picture must ignore the pointer for presses
  // there to count.
  tile->set_pointer_filter(PointerFilter::Ignore);
  auto* image = tile->add_named<ImageRect>("Icon");
  image->set_image(region);
  image->set_stretch(ImageStretch::Fit);
  image->set_expand(true);
  image->set_pointer_filter(PointerFilter::Ignore);
  // Keeps the tile from being painted past the button's edge.
  button.set_clip_contents(true);
  return tile;
}

std::string MenuUiKit::_item_icon_id(const Record& item) {
  // An `icon_id` wins over the `base_id`. An empty string counts as missing, and an item with
  // neither shows the locked slot picture.
  for (const char* key : {"icon_id", "base_id"}) {
    if (auto id = get_string(item, key); id && !id->empty()) return *id;
  }
  return std::string(VornIconLibrary::LOCKED_SLOT);
}

std::unique_ptr<Label> MenuUiKit::_section_label(const std::string& text, Color color) {
  auto label = std::make_unique<Label>(upper(text));
  label->set_font_size(15);
  label->set_color(color);
  return label;
}

// One decimal from a thousand upward: 999 stays "999", 12345 becomes "12.3K" and 1234567 becomes
// "1.2M". Negative numbers fail both tests and are printed in full.
std::string MenuUiKit::_compact_number(std::int64_t value) {
  char text[32];
  if (value >= 1000000) {
    std::snprintf(text, sizeof text, "%.1fM", static_cast<double>(value) / 1000000.0);
  } else if (value >= 1000) {
    std::snprintf(text, sizeof text, "%.1fK", static_cast<double>(value) / 1000.0);
  } else {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  }
  return text;
}

void MenuUiKit::_screen_backdrop(Control& layer, float opacity) {
  // Menu screens get the camp picture with a fixed veil, so `opacity` has an effect only on the
  // other layers.
  if (is_menu_screen_layer(layer)) {
    auto* image = layer.add_named<ImageRect>("ScreenBackdrop");
    image->set_anchors_preset(AnchorPreset::FullRect);
    image->set_stretch(ImageStretch::Cover);
    image->set_expand(true);
    image->set_pointer_filter(PointerFilter::Ignore);
    // A covering picture can be larger than the layer, so the excess is cut off at its edge.
    layer.set_clip_contents(true);
    // The veil is baked into a copy of the picture: the backdrop fills the
    // screen once, opaque, instead of a picture and a blended veil over it.
    const ColorWash veiled{Color(1, 1, 1, 1), Color(BACKDROP_VEIL.r, BACKDROP_VEIL.g, BACKDROP_VEIL.b, 1), BACKDROP_VEIL.a};
    if (auto washed = SpriteTextures::get_washed(AssetManifest::CAMP_PICTURE, veiled); washed && washed->valid()) {
      image->set_texture(washed.get());
      return;
    }
    // When no washed copy is available, the picture and the veil are drawn separately. The veil
    // must be added second to lie over the picture.
    image->set_texture(picture(AssetManifest::CAMP_PICTURE));
    auto* veil = layer.add_named<ColorRect>("ScreenVeil", BACKDROP_VEIL);
    veil->set_anchors_preset(AnchorPreset::FullRect);
    veil->set_pointer_filter(PointerFilter::Ignore);
    return;
  }
  auto* dim = layer.add_named<ColorRect>("ScreenBackdrop", PLAIN_DIM.with_alpha(opacity));
  dim->set_anchors_preset(AnchorPreset::FullRect);
  dim->set_pointer_filter(PointerFilter::Ignore);
}

// Takes the layout from the context, whereas `_build_menu_header` lets its caller choose it.
Control* MenuUiKit::_make_top_status_bar(const MenuContext& context, Control& layer, const std::string& section,
                                         const std::string& subtitle) {
  return _build_menu_header(context, layer, section, subtitle, context.portrait);
}

Control* MenuUiKit::_build_menu_header(const MenuContext& context, Control& layer, const std::string& section,
                                       const std::string& subtitle, bool portrait) {
  auto* bar = layer.add_named<PanelBox>(portrait ? "PortraitTopStatusBar" : "MenuTopStatusBar");
  bar->set_style(MenuTheme::surface(MenuTheme::INK, HEADER_EDGE, 10, 20));
  bar->set_anchors_preset(AnchorPreset::TopWide);
  // The bar is 94 px high in portrait and 76 px otherwise, measured between the top and bottom
  // offsets.
  if (portrait) {
    bar->set_offsets(20, 16, -20, 110);
  } else {
    bar->set_offsets(24, 12, -24, 88);
  }
  bar->set_tooltip_text(subtitle);
  auto* row = bar->add_named<HBox>("StatusRow");
  row->set_separation(12);

  auto* icon = row->add_named<ImageRect>("GameIcon");
  icon->set_texture(picture(AssetManifest::APP_ICON));
  icon->set_custom_minimum_size(Vec2(52, 52));
  icon->set_expand(true);
  icon->set_v_size_flags(kSizeShrinkCenter);
  icon->set_pointer_filter(PointerFilter::Ignore);

  auto* title = row->add_named<Label>("SectionTitle", section);
  title->set_font_size(28);
  title->set_color(MenuTheme::CREAM);
  // The title takes the free width and so pushes the chips and buttons to the right end. The
  // ellipsis and the 60 px minimum let a long title be cut short rather than crowd them out.
  title->set_ellipsis(true);
  title->set_h_size_flags(kSizeExpandFill);
  title->set_align(HAlign::Left, VAlign::Center);
  title->set_custom_minimum_size(Vec2(60, 0));

  const std::int64_t gold = context.profile ? context.profile->gold() : 0;
  auto* gold_chip = row->add_named<PanelBox>("GoldChip");
  gold_chip->set_style(tinted_surface(RunPalette::GOLD, 0.17f, 12, 10));
  gold_chip->set_v_size_flags(kSizeShrinkCenter);
  gold_chip->set_tooltip_text("Gold earned on expeditions. Spend it on equipment in the market.");
  // The "G  " prefix is written again in `_refresh_status_bars`, so both places must change
  // together or the label alters at the first refresh. The same goes for "GEAR  " below.
  Label* gold_label = static_cast<Label*>(gold_chip->add_child(chip_label("G  " + _compact_number(gold), RunPalette::GOLD)));
  gold_label->set_name("GoldLabel");
  gold_label->add_to_group(GOLD_GROUP);

  // Portrait has no gear chip, so this header then adds nothing to the gear group and a refresh
  // simply finds no label in it.
  if (!portrait) {
    const std::size_t items = inventory_size(context.profile);
    auto* gear_chip = row->add_named<PanelBox>("GearChip");
    gear_chip->set_style(tinted_surface(RunPalette::VIOLET, 0.17f, 12, 10));
    gear_chip->set_v_size_flags(kSizeShrinkCenter);
    Label* gear_label =
        static_cast<Label*>(gear_chip->add_child(chip_label("GEAR  " + std::to_string(items), RunPalette::VIOLET)));
    gear_label->set_name("GearLabel");
    gear_label->add_to_group(GEAR_GROUP);
  }

  auto* help = static_cast<Button*>(row->add_child(_make_help_button(context, section, _menu_section_help(section), "?")));
  help->set_name("MenuHelpButton");
  // Replaces the tooltip `_make_help_button` set, which is the whole help text.
  help->set_tooltip_text("About " + section);

  auto settings = _make_menu_button("");
  settings->set_name("MenuSettingsButton");
  settings->set_custom_minimum_size(Vec2(54, 54));
  settings->set_v_size_flags(kSizeShrinkCenter);
  settings->set_tooltip_text("Settings and account");
  settings->set_icon(picture(SETTINGS_PICTURE));
  settings->set_icon_max_width(28);
  settings->set_content_align(HAlign::Center);
  auto open = context.open_settings;
  settings->pressed.connect_forever([open] {
    if (open) open();
  });
  row->add_child(std::move(settings));
  return bar;
}

// The match is on the title shown in the header, not on the navigation key: "Friends" finds its
// text, "social" would not. Any title not listed gets the co-op text at the end.
std::string MenuUiKit::_menu_section_help(const std::string& section) {
  if (section == "Vornglade")
    return "Choose your hero in Heroes and your chapter in Camp, then head out on an expedition. Attacks fire "
           "automatically. Move with WASD, a controller, or touch and drag.\n\nDefeat the guardian to unlock the next "
           "chapter. Gold and equipment stay with you between runs.";
  if (section == "Heroes")
    return "Select a portrait to choose your wanderer. Activate the selected portrait again to see abilities and "
           "current equipment stats.\n\nChoose your chapter and start an expedition from Camp. Co-op uses the same "
           "selected hero.";
  if (section == "Armory")
    return "Tap or focus a piece of gear to compare it with your equipped item. Green and red values show what "
           "changes. Gear lists which hero can wear it.\n\nEquip, sell or visit the market from the item details. A "
           "sale asks you to confirm before removing the item.";
  if (section == "Friends")
    return "Add friends by username to see when they are online and trade equipment. An account keeps your friends "
           "and progress available across devices.";
  return "Create a public lobby or join an open expedition. Your party uses the hero selected in Heroes. Each player "
         "keeps their own equipment drops.\n\nRevorad and Rivuvovu together can charge Bloom Burst. At full charge, "
         "touch your teammate to unleash it.";
}

Control* MenuUiKit::_make_bottom_nav(const MenuContext& context, Control& layer, const std::string& active_key) {
  const bool portrait = context.portrait;
  auto* bar = layer.add_named<PanelBox>(portrait ? "PortraitBottomNav" : "MenuBottomNav");
  bar->set_style(MenuTheme::surface(MenuTheme::INK, HEADER_EDGE, 7, 22));
  if (portrait) {
    bar->set_anchors_preset(AnchorPreset::BottomWide);
    bar->set_offsets(20, -114, -20, -16);
  } else {
    // Both anchors lie at the middle of the bottom edge, so the bar stays 920 x 72 and centred at
    // any screen width.
    bar->set_anchors(0.5f, 1, 0.5f, 1);
    bar->set_offsets(-460, -84, 460, -12);
  }
  auto* row = bar->add_named<HBox>("NavRow");
  row->set_separation(8);
  for (const NavEntry& entry : NAV_ENTRIES()) {
    // A key that matches no entry leaves every button unmarked.
    const bool active = entry.key == active_key;
    const std::string caption(entry.caption);
    // The leading newline or spaces make room for the icon, which is a separate tile over the
    // button: above the caption in portrait, to its left otherwise.
    auto* button = row->add_named<Button>("Nav_" + std::string(entry.key), portrait ? "\n" + caption : "     " + caption);
    button->add_to_group(NAV_GROUP);
    button->set_toggle_mode(true);
    button->set_focus_mode(FocusMode::All);
    button->set_h_size_flags(kSizeExpandFill);
    button->set_custom_minimum_size(Vec2(0, portrait ? 78 : 58));
    button->set_font_size(21);
    button->set_mark(KEEP_TEXT_SIZE);
    button->set_tooltip_text(std::string(entry.tooltip));
    MenuTheme::button(*button, active, entry.key == "social" ? MenuTheme::LILAC : MenuTheme::AQUA);
    // The active button stays toggled on and so shows its "pressed" box. Copying the normal box
    // there gives it the gold look with its usual edge and shadow. This must follow
    // `MenuTheme::button`, which sets both.
    if (const StyleBox* normal = button->get_style("normal")) button->set_style_override("pressed", *normal);
    button->set_pressed_no_signal(active);
    const Vec2 icon(34, 34);
    const Vec2 at = portrait ? Vec2(0, 8) : Vec2(16, 12);  // centred above the caption in portrait (placed at layout)
    Control* tile = _attach_button_icon(*button, std::string(entry.icon_id), icon, at,
                                        active ? RunPalette::INK : RunPalette::MINT);
    if (tile && portrait) {
      // Anchored to half the button's width, the 34 x 34 tile stays centred however wide the row
      // makes the button. This replaces the fixed position passed above.
      tile->set_anchors(0.5f, 0, 0.5f, 0);
      tile->set_offsets(-17, 8, 17, 42);
    }
    const std::string key(entry.key);
    auto close = context.close_help;
    auto open = context.open_section;
    button->pressed.connect_forever([button, active, close, open, key] {
      // A press flips a toggle button, so its state is put back at once: the mark follows the
      // section the bar was built for, not the last click.
      button->set_pressed_no_signal(active);
      // Help is closed before the other section opens.
      if (close) close();
      if (open) open(key);
    });
  }
  return bar;
}

// Both texts are built once and written to every label in the groups, so all headers in the tree
// show the same numbers. A null profile shows zeros, and a null tree does nothing.
void MenuUiKit::_refresh_status_bars(SceneTree* tree, const ProfileStore* profile) {
  if (!tree) return;
  const std::string gold = "G  " + _compact_number(profile ? profile->gold() : 0);
  const std::string gear = "GEAR  " + std::to_string(inventory_size(profile));
  tree->call_group(GOLD_GROUP, [&gold](Node& n) {
    // The group hands over plain nodes; a member that is not a Label is skipped.
    if (auto* label = dynamic_cast<Label*>(&n)) label->set_text(gold);
  });
  tree->call_group(GEAR_GROUP, [&gear](Node& n) {
    if (auto* label = dynamic_cast<Label*>(&n)) label->set_text(gear);
  });
}

}  // namespace vg
