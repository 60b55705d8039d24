/*
 * Builds the settings overlay in a portrait or a wide layout from the same section builders, and
 * connects its controls to the settings store. The constructor takes ownership of a graphics block
 * and an optional account widget, places them in the tree and keeps raw pointers to the controls
 * that later calls need. Changes to the volume sliders and the diagnostics checkbox go straight to
 * the store, while leaving, finishing and the tutorial are only emitted as signals for the owner
 * to act on. In the other direction, sync_from_store copies stored values into the checkbox and
 * quality list without signals, so a refresh is not written back. The store may be null; the
 * screen then still builds and its controls change nothing outside it.
 */
#include "shell/settings_screen.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/center_box.h"
#include "platform/ui/check_box.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/option_list.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/slider.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/sprite_textures.h"
#include "settings/settings_store.h"

namespace vg {

namespace {

constexpr Color MUTED_TEXT = Color::from_rgba8(0xbf, 0xd3, 0xdf);
constexpr Color RULE = Color::from_rgba8(0x8f, 0xe1, 0xcf, 0x55);

// A thin divider: a vertical one fixes only its width and a horizontal one only its height,
// leaving the other dimension to the container. It ignores the pointer because it is pure
// decoration.
std::unique_ptr<ColorRect> rule(bool vertical) {
  auto line = std::make_unique<ColorRect>(RULE);
  line->set_custom_minimum_size(vertical ? Vec2(2, 0) : Vec2(0, 2));
  line->set_pointer_filter(PointerFilter::Ignore);
  return line;
}

}  // namespace

// Used for the first caption and for each slider change, so both read alike. Rounding matters
// because 0.29 * 100 is slightly below 29 in floating point and a plain cast would show 28%. NaN
// or infinity shows as 0%, since casting such a value to int is undefined.
std::string SettingsScreen::volume_caption(const std::string& caption, double value) {
  const double percent = std::isfinite(value) ? std::round(value * 100.0) : 0.0;  // std::round: half away from zero
  char buffer[96];
  // snprintf cuts a caption too long for the buffer instead of writing past it.
  std::snprintf(buffer, sizeof buffer, "%s  %d%%", caption.c_str(), static_cast<int>(percent));
  return buffer;
}

// Returns an owned label, so callers add it to a container and keep the raw pointer that add_child
// gives back. The caption flag changes only the colour.
std::unique_ptr<Label> SettingsScreen::text(const std::string& value, int size, bool caption) {
  auto label = std::make_unique<Label>(value);
  label->set_font_size(size);
  label->set_color(caption ? MenuTheme::GOLD : MUTED_TEXT);
  label->set_autowrap(true);
  return label;
}

// options_ is initialised before the body runs, and the section builders rely on that because they
// read the layout and the store from it. Both branches call the same builders, each once, so the
// member pointers get filled whichever layout is chosen.
SettingsScreen::SettingsScreen(const Options& options, std::unique_ptr<Control> graphics_block,
                               std::unique_ptr<Control> account)
    : options_(options) {
  set_name("SettingsLayer");
  set_anchors_preset(AnchorPreset::FullRect);
  set_pause_mode(PauseMode::Always);
  MenuUiKit::_screen_backdrop(*this, options.portrait ? 0.94f : 0.92f);
  // The backdrop keeps the pointer from the screens under the overlay.
  auto* blocker = add_named<Control>("SettingsPointerBlock");
  // Added after the backdrop and before the panel, so the panel's controls lie above it and still
  // receive presses.
  blocker->set_anchors_preset(AnchorPreset::FullRect);

  if (options.portrait) {
    auto* panel = add_named<PanelBox>("PortraitSettingsPanel");
    panel->set_anchors_preset(AnchorPreset::FullRect, 20);
    panel->set_offsets(20, 40, -20, -40);
    panel->set_style(MenuTheme::surface(MenuTheme::INK, MenuTheme::SURFACE_EDGE, 22, 26));
    auto* frame = panel->add_named<VBox>("PortraitSettingsFrame");
    frame->set_separation(14);
    frame->add_child(make_header());
    // Only the sections scroll. The header and footer are children of the frame, so DONE stays in
    // view however long the column gets.
    auto* scroll = frame->add_named<ScrollArea>("PortraitSettingsScroll");
    // Brings a control focused by keyboard or pad into view when it lies outside the visible part.
    scroll->set_follow_focus(true);
    scroll->set_follow_margin(24);
    scroll->set_v_size_flags(kSizeExpandFill);
    auto* column = scroll->add_named<VBox>("PortraitSettingsColumn");
    column->set_separation(20);
    column->add_child(make_display_section(std::move(graphics_block)));
    column->add_child(rule(false));
    column->add_child(make_audio_section());
    column->add_child(rule(false));
    column->add_child(make_account_section(std::move(account)));
    frame->add_child(make_footer());
  } else {
    auto* center = add_named<CenterBox>("SettingsCenter");
    center->set_anchors_preset(AnchorPreset::FullRect);
    center->set_pointer_filter(PointerFilter::Ignore);
    auto* card = center->add_named<PanelBox>("SettingsCard");
    card->set_style(MenuTheme::surface(MenuTheme::INK, MenuTheme::SURFACE_EDGE, 26, 26));
    auto* frame = card->add_named<VBox>("SettingsFrame");
    frame->set_separation(18);
    frame->add_child(make_header());
    auto* columns = frame->add_named<HBox>("SettingsColumns");
    columns->set_separation(26);
    auto display = make_display_section(std::move(graphics_block));
    display->set_custom_minimum_size(Vec2(340, 0));
    columns->add_child(std::move(display));
    columns->add_child(rule(true));
    auto audio = make_audio_section();
    audio->set_custom_minimum_size(Vec2(320, 0));
    columns->add_child(std::move(audio));
    columns->add_child(rule(true));
    // In the wide layout only the account section scrolls. Opening the account widget then
    // lengthens the scrolled content rather than the whole card.
    auto* scroll = columns->add_named<ScrollArea>("SettingsAccountScroll");
    scroll->set_follow_focus(true);
    scroll->set_custom_minimum_size(Vec2(330, 380));
    scroll->add_child(make_account_section(std::move(account)));
    frame->add_child(make_footer());
  }
  // The screen starts hidden, and the owner shows it when needed.
  hide();
}

std::unique_ptr<Control> SettingsScreen::make_header() {
  auto row = std::make_unique<HBox>();
  row->set_name("SettingsHeader");
  row->set_separation(16);
  auto* gear = row->add_named<ImageRect>("SettingsGear");
  // Without a valid picture the gear stays empty but keeps its 56 by 56 space, so the titles don't
  // shift.
  if (auto texture = SpriteTextures::get(MenuUiKit::SETTINGS_PICTURE); texture && texture->valid())
    gear->set_texture(texture.get());
  gear->set_stretch(ImageStretch::Fit);
  gear->set_expand(true);
  gear->set_custom_minimum_size(Vec2(56, 56));
  gear->set_pointer_filter(PointerFilter::Ignore);
  auto* titles = row->add_named<VBox>("SettingsTitles");
  titles->set_separation(2);
  auto* title = titles->add_named<Label>("SettingsTitle", "Settings");
  title->set_font_size(34);
  title->set_color(MenuTheme::CREAM);
  auto* line = titles->add_named<Label>("SettingsSubtitle", "Make yourself at home");
  line->set_font_size(18);
  line->set_color(MenuTheme::AQUA);
  return row;
}

// Takes ownership of the graphics block, which may be null. In that case render_quality stays
// null, and sync_from_store and primary_control both allow for it.
std::unique_ptr<Control> SettingsScreen::make_display_section(std::unique_ptr<Control> graphics_block) {
  const bool portrait = options_.portrait;
  auto column = std::make_unique<VBox>();
  column->set_name("DisplaySection");
  column->set_separation(portrait ? 16 : 12);
  column->add_child(MenuUiKit::_section_label("Display & performance", MenuTheme::AQUA));
  if (graphics_block) {
    // The lookup has to come before the move, after which graphics_block is null. The pointer
    // found stays valid because only ownership changes, not the object's place in memory. The cast
    // gives null if the named child is missing or of another type.
    render_quality = dynamic_cast<OptionList*>(graphics_block->find_child("RenderQuality", true));
    column->add_child(std::move(graphics_block));
  }

  fps_toggle = column->add_named<CheckBox>("ShowFpsToggle", "SHOW FPS & DIAGNOSTICS");
  fps_toggle->set_font_size(portrait ? 20 : 17);
  fps_toggle->set_custom_minimum_size(Vec2(0, portrait ? 60 : 44));
  fps_toggle->set_focus_mode(FocusMode::All);
  connections_ += fps_toggle->toggled.connect([this](bool on) {
    if (options_.settings) options_.settings->set_show_performance_monitor(on);
  });

  auto* overlay = static_cast<Label*>(column->add_child(text("Performance overlay", portrait ? 20 : 17)));
  overlay->set_name("PerformanceOverlayLine");
  overlay->set_tooltip_text(portrait ? "Frame rate, frame time, enemy count and active attacks."
                                     : "FPS, frame time, enemy count and active attacks. Toggle with F3.");
  // The shortcut line is left out in portrait. In the wide layout a touch device gets wording that
  // names no key.
  if (!portrait) {
    auto* shortcut =
        static_cast<Label*>(column->add_child(text(options_.touch ? "TOGGLE ALSO AVAILABLE HERE" : "KEYBOARD SHORTCUT  \u2022  F3", 15)));
    shortcut->set_name("ShortcutLine");
  }
  auto* saves = static_cast<Label*>(column->add_child(text("Progress saves automatically.", portrait ? 20 : 17)));
  saves->set_name("ProgressSavesLine");
  char tip[160];
  // A device id too long for the buffer is cut short by snprintf.
  std::snprintf(tip, sizeof tip, "Local device: %s. Guest progress is stored on this %s.",
                options_.short_device_id.c_str(), portrait ? "phone" : "device");
  saves->set_tooltip_text(tip);

  auto button = MenuUiKit::_make_menu_button("PLAY TUTORIAL");
  button->set_name("PlayTutorial");
  button->set_custom_minimum_size(Vec2(0, portrait ? 66 : 54));
  tutorial_button = static_cast<Button*>(column->add_child(std::move(button)));
  // The same tip that set_tutorial_enabled(true) sets, so the button reads correctly before that
  // is first called.
  tutorial_button->set_tooltip_text(TUTORIAL_ENABLED_TIP);
  connections_ += tutorial_button->pressed.connect([this] { tutorial_pressed.emit(); });
  return column;
}

// Builds one volume block and hands its two controls back through the reference parameters. The
// setter is a pointer to a SettingsStore member, which lets the three volumes share this code. The
// caption also serves as the node name, so "MUSIC VOLUME" gives a block of that name holding
// "MUSIC VOLUME Slider".
std::unique_ptr<Control> SettingsScreen::make_volume_setting(const std::string& caption, double value,
                                                             Slider*& slider, Label*& label,
                                                             void (SettingsStore::*setter)(double)) {
  const bool portrait = options_.portrait;
  auto block = std::make_unique<VBox>();
  block->set_name(caption);
  block->set_separation(6);
  label = static_cast<Label*>(block->add_child(text(volume_caption(caption, value), portrait ? 20 : 17, true)));
  label->set_name(caption + " Caption");
  // The range 0 to 1 in steps of 0.05 moves the caption by 5% a step.
  slider = block->add_named<Slider>(caption + " Slider", 0.0, 1.0, 0.05);
  slider->set_value_no_signal(value);
  slider->set_custom_minimum_size(Vec2(0, portrait ? 52 : 34));
  slider->set_focus_mode(FocusMode::All);
  // The handler captures copies of these pointers. Capturing the reference parameters by value
  // would copy the pointers too, but these locals make it plain that later changes to the members
  // don't affect the handler.
  Slider* self = slider;
  Label* shown = label;
  connections_ += slider->value_changed.connect([this, self, shown, caption, setter](double v) {
    // The caption is updated even without a store, so the slider still responds visibly.
    shown->set_text(volume_caption(caption, v));
    // Through a local: GCC 12's vptr check takes the closure for `this` when a
    // member function pointer is called on a member inside a lambda.
    SettingsStore* store = options_.settings;
    if (store) (store->*setter)(self->value());
  });
  return block;
}

// The stored volumes are read here, once, as the sliders are built. Without a store each starts at
// 1.0 and is captioned 100%.
std::unique_ptr<Control> SettingsScreen::make_audio_section() {
  auto column = std::make_unique<VBox>();
  column->set_name("AudioSection");
  column->set_separation(options_.portrait ? 18 : 14);
  column->add_child(MenuUiKit::_section_label("Audio mix", MenuTheme::AQUA));
  SettingsStore* s = options_.settings;
  column->add_child(make_volume_setting("MASTER VOLUME", s ? s->master_volume() : 1.0, master_slider, master_caption,
                                        &SettingsStore::set_master_volume));
  column->add_child(make_volume_setting("MUSIC VOLUME", s ? s->music_volume() : 1.0, music_slider, music_caption,
                                        &SettingsStore::set_music_volume));
  column->add_child(make_volume_setting("SFX VOLUME", s ? s->sfx_volume() : 1.0, sfx_slider, sfx_caption,
                                        &SettingsStore::set_sfx_volume));
  if (!options_.portrait) column->add_child(text("Audio changes apply immediately.", 15))->set_name("AudioNote");
  return column;
}

// With a widget, the toggle shows and hides it. Without one, the toggle is disabled and a note
// gives the reason. account_widget then stays null, which the open and close methods test for.
std::unique_ptr<Control> SettingsScreen::make_account_section(std::unique_ptr<Control> widget) {
  auto column = std::make_unique<VBox>();
  column->set_name("AccountSection");
  column->set_separation(12);
  auto toggle = MenuUiKit::_make_menu_button(ACCOUNT_SHUT);
  toggle->set_name("SettingsAccountToggle");
  toggle->set_font_size(options_.portrait ? 20 : 17);
  toggle->set_custom_minimum_size(Vec2(0, options_.portrait ? 64 : 52));
  account_toggle = static_cast<Button*>(column->add_child(std::move(toggle)));
  if (widget) {
    account_widget = static_cast<Control*>(column->add_child(std::move(widget)));
    // Starts closed, matching the ACCOUNT_SHUT text already on the toggle.
    account_widget->hide();
    connections_ += account_toggle->pressed.connect([this] { set_account_open(!account_open()); });
  } else {
    // Accounts are not part of this build: the entry says so and stays shut.
    account_toggle->set_disabled(true);
    // Keeps keyboard and pad focus from stopping on a button that can't be used.
    account_toggle->set_focus_mode(FocusMode::None);
    account_toggle->set_tooltip_text(ACCOUNT_UNAVAILABLE);
    account_note = static_cast<Label*>(column->add_child(text(ACCOUNT_UNAVAILABLE, options_.portrait ? 20 : 16)));
    account_note->set_name("AccountUnavailableNote");
    account_note->set_custom_minimum_size(Vec2(options_.portrait ? 0 : 310, 0));
  }
  return column;
}

// Portrait gives the buttons no minimum width and lets them expand, so they share the row, and
// DONE fills it while LEAVE GAME is hidden. The wide layout uses fixed minimum widths and aligns
// them to the end of the row.
std::unique_ptr<Control> SettingsScreen::make_footer() {
  const bool portrait = options_.portrait;
  auto footer = std::make_unique<VBox>();
  footer->set_name("SettingsFooter");
  footer->set_separation(10);
  footer_note = static_cast<Label*>(footer->add_child(
      text(portrait ? "Guest play always remains available"
                    : "Guest play always stays available \u2022 account registration is optional",
           portrait ? 18 : 16)));
  footer_note->set_name("SettingsFooterNote");
  auto* row = footer->add_named<HBox>("SettingsFooterButtons");
  row->set_separation(14);
  row->set_alignment(BoxAlign::End);
  auto leave = MenuUiKit::_make_menu_button("LEAVE GAME");
  leave->set_name("SettingsLeaveGameButton");
  leave->set_tooltip_text("End this expedition and review saved and lost rewards.");
  leave->set_custom_minimum_size(Vec2(portrait ? 0 : 210, portrait ? 66 : 56));
  if (portrait) leave->set_h_size_flags(kSizeExpandFill);
  leave_button = static_cast<Button*>(row->add_child(std::move(leave)));
  // Hidden at first, with the note showing; set_leave_state swaps the two.
  leave_button->hide();
  connections_ += leave_button->pressed.connect([this] { leave_pressed.emit(); });
  auto done = MenuUiKit::_make_menu_button("DONE", true);
  done->set_name("SettingsDone");
  done->set_custom_minimum_size(Vec2(portrait ? 0 : 210, portrait ? 66 : 56));
  if (portrait) done->set_h_size_flags(kSizeExpandFill);
  done_button = static_cast<Button*>(row->add_child(std::move(done)));
  connections_ += done_button->pressed.connect([this] { done_pressed.emit(); });
  return footer;
}

// Call this after the store has changed elsewhere. It refreshes the checkbox and the quality list,
// not the volume sliders.
void SettingsScreen::sync_from_store() {
  SettingsStore* s = options_.settings;
  if (!s) return;
  set_performance_checked(s->is_performance_monitor_enabled());
  // If the stored quality matches no entry, the first one is selected without a signal, so the
  // stored value is not overwritten by this fallback.
  if (render_quality && !render_quality->select_value(s->render_quality())) render_quality->set_selected_no_signal(0);
}

// Sets the box without emitting toggled, so the handler that writes to the store doesn't run.
void SettingsScreen::set_performance_checked(bool enabled) {
  if (fps_toggle) fps_toggle->set_pressed_no_signal(enabled);
}

// The leave button and the guest note are never shown together. The disabled flag is separate, so
// the button can be visible but inactive.
void SettingsScreen::set_leave_state(bool visible, bool disabled) {
  leave_button->set_visible(visible);
  leave_button->set_disabled(disabled);
  footer_note->set_visible(!visible);
}

// The tooltip changes with the state, so a disabled button also carries its own explanation.
void SettingsScreen::set_tutorial_enabled(bool enabled) {
  tutorial_button->set_disabled(!enabled);
  tutorial_button->set_tooltip_text(enabled ? TUTORIAL_ENABLED_TIP : TUTORIAL_DISABLED_TIP);
}

// The widget's visibility is the only record of the open state, so no separate flag can disagree
// with it.
bool SettingsScreen::account_open() const { return account_widget && account_widget->visible(); }

// Does nothing without a widget, so the toggle keeps its shut text. Otherwise the visibility and
// the text change together, whether the call comes from the toggle or from outside.
void SettingsScreen::set_account_open(bool open) {
  if (!account_widget) return;
  account_widget->set_visible(open);
  account_toggle->set_text(open ? ACCOUNT_OPEN : ACCOUNT_SHUT);
}

// The control to focus when the screen opens: the quality list if the graphics block supplied one,
// otherwise DONE, which both layouts create.
Control* SettingsScreen::primary_control() const {
  if (render_quality) return render_quality;
  return done_button;
}

}  // namespace vg
