/*
 * Draws and drives the guided tutorial, a sequence of steps around a practice field, a guide card
 * and a row of buttons. set_step() is the one place that resets the widgets for a step; the
 * field's signal or an upgrade choice then leads to on_objective_reached(), which unlocks the next
 * button. frame() adds what depends on time: the portrait's bob, the card's fade and the story
 * lines of step 0. An opening ends either through close(), which emits dismissed, or through
 * hide_without_dismissal(), which does not.
 */
#include "shell/tutorial_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/render/texture.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/switch.h"
#include "presentation/asset_manifest.h"
#include "presentation/menu_theme.h"
#include "presentation/menu_ui_kit.h"
#include "presentation/sprite_textures.h"
#include "shell/tutorial_practice_field.h"

namespace vg {

namespace {

// Not stored: it lasts as long as the application runs.
bool g_calm_motion = false;

// Rivuvovu standing on walk frame 0 in the guide card's slot.
class GuidePortrait : public Control {
 public:
  static constexpr Vec2 SLOT{92, 116};
  static constexpr float HEIGHT = 145;
  GuidePortrait() {
    set_name("GuidePortrait");
    set_custom_minimum_size(SLOT);
    set_clip_contents(true);
    set_pointer_filter(PointerFilter::Ignore);
  }
  // Middle of the drawn figure, relative to the slot. frame() moves its y to make the guide bob.
  Vec2 centre{46, 61};
  void draw_control(Canvas& canvas) override {
    const Rect2 r = global_rect();
    auto sheet = SpriteTextures::get(AssetManifest::HERO_SHEETS[1]);
    if (!sheet || !sheet->valid()) return;
    const Vec2 cell(sheet->size().x / 6.0f, sheet->size().y / 2.0f);
    // The sheet is 6 cells wide and 2 high, and the figure keeps its cell's proportions: a
    // 1200x800 sheet gives 200x400 cells, so the width is 200 * 145 / 400 = 72.5. At 145 high
    // around y 61 the figure runs from -11.5 to 133.5 in a slot 116 high, which is why it is drawn
    // inside a clip.
    const float w = cell.x * HEIGHT / cell.y;
    canvas.push_clip(r);
    canvas.draw_texture_region(*sheet, Rect2(Vec2(), cell),
                               Rect2(r.position + centre - Vec2(w / 2, HEIGHT / 2), Vec2(w, HEIGHT)));
    canvas.pop_clip();
  }
};

std::unique_ptr<Label> marked_label(const std::string& text, int size, Color color) {
  auto label = std::make_unique<Label>(text);
  label->set_font_size(size);
  label->set_color(color);
  label->set_autowrap(true);
  label->set_mark(MenuUiKit::PHONE_TEXT_SCALED);
  return label;
}

Button* add_button(Control& parent, const char* name, const char* caption, bool primary) {
  auto button = MenuUiKit::_make_menu_button(caption, primary);
  button->set_name(name);
  button->set_font_size(21);
  button->set_custom_minimum_size(Vec2(150, 56));
  button->set_mark(MenuUiKit::PHONE_TEXT_SCALED);
  // The parent takes ownership; the returned pointer is only for reaching the button later and
  // lives as long as the parent keeps it.
  return static_cast<Button*>(parent.add_child(std::move(button)));
}

}  // namespace

const std::array<const char*, TutorialOverlay::STEP_COUNT>& TutorialOverlay::TITLES() {
  static const std::array<const char*, STEP_COUNT> titles = {
      "Before the first bloom", "A few small steps", "Let your hero do the aiming", "Gather the glow",
      "Make it your build",     "Better together",   "You're ready, wanderer"};
  return titles;
}

const std::array<const char*, 3>& TutorialOverlay::STORY() {
  static const std::array<const char*, 3> story = {
      "Our courtyard once held a bright seed. Its light kept the wilds in balance.",
      "Then an opening cracked beneath its roots. The garden's creatures changed, and the light began to fade.",
      "So Revorad and I set out together. But first, let's get you ready."};
  return story;
}

// One guide text for each step, in the same order as the titles and objectives. Step 0 begins with
// the first story line, which frame() then replaces as the story moves on.
const std::array<const char*, TutorialOverlay::STEP_COUNT>& TutorialOverlay::COPY() {
  static const std::array<const char*, STEP_COUNT> copy = {
      STORY()[0],
      "I'm Rivuvovu, and I'll be your guide. Move with WASD or the left stick; on touch, hold or drag inside the "
      "field. Walk into the glowing ring.",
      "Stay near the training target. Your hero aims and attacks on its own while you move. Let three hits land.",
      "Defeated enemies leave essence behind. Walk close to the green shard to collect it and fill your level bar. "
      "In a real run, keep moving around danger.",
      "When the team levels up, the action pauses for an upgrade choice. Try a practice choice; both are good "
      "starts.",
      "Revorad and I make a pair. In co-op, stay close for stronger shared essence, and touch your partner when "
      "Bloom Burst is fully charged. Solo works too.",
      "Start in the first chapter, survive the waves, grow your build and defeat its boss. Keep the gear you find "
      "and equip it in the armory at camp."};
  return copy;
}

const std::array<const char*, TutorialOverlay::STEP_COUNT>& TutorialOverlay::OBJECTIVES() {
  static const std::array<const char*, STEP_COUNT> objectives = {
      "A short story \u00b7 18 seconds \u00b7 skip any time",
      "Reach the glowing ring \u00b7 no danger, no timer",
      "Watch three automatic attacks",
      "Walk close to collect the essence",
      "Choose one practice upgrade",
      "A charged Bloom Burst needs a fresh touch",
      "Replay any time from Settings"};
  return objectives;
}

// Shared by the whole application, so the choice survives closing and reopening the tutorial.
bool TutorialOverlay::calm_motion() const { return g_calm_motion; }

TutorialOverlay::TutorialOverlay() {
  set_name("Tutorial");
  set_anchors_preset(AnchorPreset::FullRect);
  // TutorialFlow::start() pauses the tree before opening this overlay; without this mode the
  // practice and its animations would stop with it.
  set_pause_mode(PauseMode::Always);
  auto* backdrop = add_named<ColorRect>("TutorialBackdrop", Color::hex("0b2534"));
  backdrop->set_anchors_preset(AnchorPreset::FullRect);

  auto* frame = add_named<VBox>("TutorialFrame");
  frame->set_anchors_preset(AnchorPreset::FullRect);
  frame->set_offsets(28, 20, -28, -20);
  frame->set_separation(12);

  auto* header = frame->add_named<HBox>("TutorialHeader");
  header->set_separation(16);
  progress_label = static_cast<Label*>(header->add_child(marked_label("", 22, MenuTheme::AQUA)));
  progress_label->set_name("TutorialProgressLine");
  progress_label->set_autowrap(false);
  progress_label->set_h_size_flags(kSizeExpandFill);
  calm_switch = header->add_named<Switch>("CalmMotion", "Calm motion");
  calm_switch->set_font_size(20);
  calm_switch->set_custom_minimum_size(Vec2(0, 52));
  calm_switch->set_focus_mode(FocusMode::All);
  calm_switch->set_mark(MenuUiKit::PHONE_TEXT_SCALED);
  // Set silently, since the switch is only being brought in line with the stored choice.
  calm_switch->set_pressed_no_signal(g_calm_motion);
  connections_ += calm_switch->toggled.connect([this](bool on) {
    g_calm_motion = on;
    // The switch is wired before the field is created further down, hence the null check.
    if (field) field->reduced_motion = on;
  });
  exit_button = add_button(*header, "ExitTutorial", "Exit tutorial", false);
  connections_ += exit_button->pressed.connect([this] { close(false); });

  title_label = static_cast<Label*>(frame->add_child(marked_label("", 34, MenuTheme::CREAM)));
  title_label->set_name("TutorialTitle");

  field = frame->add_named<PracticeField>("PracticeField");
  field->set_v_size_flags(kSizeExpandFill);
  connections_ += field->objective_reached.connect([this] { on_objective_reached(); });

  objective_label = static_cast<Label*>(frame->add_child(marked_label("", 21, MenuTheme::GOLD)));
  objective_label->set_name("TutorialObjective");
  objective_label->set_align(HAlign::Center);

  guide_card = frame->add_named<PanelBox>("GuideCard");
  guide_card->set_style(MenuTheme::surface(MenuTheme::BLUE, MenuTheme::SURFACE_EDGE, 14, 18));
  auto* guide_row = guide_card->add_named<HBox>("GuideRow");
  guide_row->set_separation(16);
  guide_portrait = guide_row->add_named<GuidePortrait>("GuidePortrait");
  auto* guide_column = guide_row->add_named<VBox>("GuideColumn");
  guide_column->set_h_size_flags(kSizeExpandFill);
  guide_column->set_separation(4);
  guide_column->add_child(marked_label("RIVUVOVU  /  YOUR GUIDE", 18, MenuTheme::LILAC))->set_name("GuideCaption");
  guide_text = static_cast<Label*>(guide_column->add_child(marked_label("", 23, MenuTheme::CREAM)));
  guide_text->set_name("GuideText");
  guide_text->set_custom_minimum_size(Vec2(0, 94));

  auto* choice_row = frame->add_named<HBox>("TutorialChoices");
  choice_row->set_separation(16);
  choice_row->set_alignment(BoxAlign::Center);
  choices[0] = add_button(*choice_row, "ChoiceStrongerAttacks", "Stronger attacks", false);
  choices[1] = add_button(*choice_row, "ChoiceFasterMovement", "Faster movement", false);
  for (int i = 0; i < 2; ++i) {
    choices[static_cast<std::size_t>(i)]->set_custom_minimum_size(Vec2(260, 56));
    // The index captured here is the one choose() uses to look the button up again, so the two
    // must keep the same order.
    connections_ += choices[static_cast<std::size_t>(i)]->pressed.connect([this, i] { choose(i); });
  }

  auto* footer = frame->add_named<HBox>("TutorialFooter");
  footer->set_separation(14);
  back_button = add_button(*footer, "TutorialBack", "Back", false);
  connections_ += back_button->pressed.connect([this] { back(); });
  show_me_button = add_button(*footer, "TutorialShowMe", "Show me", false);
  connections_ += show_me_button->pressed.connect([this] { show_me(); });
  // An empty stretching control that takes up the spare width and pushes the next button to the
  // right end.
  footer->add_named<Control>("TutorialFooterGap")->set_h_size_flags(kSizeExpandFill);
  next_button = add_button(*footer, "TutorialNext", "Continue", true);
  next_button->set_custom_minimum_size(Vec2(190, 56));
  connections_ += next_button->pressed.connect([this] { advance(); });
  hide();
}

// Notes the focus owner before set_step() moves focus into the overlay, so close() can give it
// back. The hero index is held to 0 or 1; a kind of 3 would practise as 1.
void TutorialOverlay::open(const std::string& for_identity, int selected_hero) {
  identity = for_identity;
  UiRoot* ui = ui_root();
  return_focus_ = ControlRef(ui ? ui->focus_owner() : nullptr);
  field->hero_kind = std::clamp(selected_hero, 0, 1);
  field->reduced_motion = g_calm_motion;
  calm_switch->set_pressed_no_signal(g_calm_motion);
  show();
  set_step(0);
}

// The visibility check makes dismissed fire at most once per opening. The signal goes out last,
// when the overlay is hidden and focus is back, so listeners see the finished state.
void TutorialOverlay::close(bool completed) {
  if (!visible()) return;
  field->release_pointer();
  hide();
  if (UiRoot* ui = ui_root()) {
    Control* back = return_focus_.get();
    if (back && back->is_visible_in_tree()) ui->restore_focus(return_focus_);
  }
  return_focus_ = ControlRef();
  dismissed.emit(completed);
}

// Emits nothing and leaves focus alone. The caller has to undo whatever it would have undone on
// dismissed, such as the pause.
void TutorialOverlay::hide_without_dismissal() {
  if (!visible()) return;
  field->release_pointer();
  hide();
  return_focus_ = ControlRef();
}

// The disabled next button is the gate: an unfinished practice step cannot be passed. On the last
// step, advancing closes the tutorial as completed.
void TutorialOverlay::advance() {
  if (!visible() || next_button->is_disabled()) return;
  if (step_ >= STEP_COUNT - 1) {
    close(true);
    return;
  }
  set_step(step_ + 1);
}

void TutorialOverlay::back() {
  if (!visible() || step_ <= 0) return;
  // Going back runs the full reset of set_step(), so a practice step already done has to be done
  // again.
  set_step(step_ - 1);
}

// Turns on the field's assistance for steps 1 to 3 without completing the step; the next button
// still waits for the field's signal.
void TutorialOverlay::show_me() {
  if (step_ < 1 || step_ > 3 || show_me_button->is_disabled()) return;
  field->assisted = true;
  show_me_button->set_disabled(true);
  refresh_focus_ring();
  // The button has just been disabled, so focus it held must move. While the objective is open the
  // next button is disabled too, and the exit button takes the focus.
  if (ui_root() && ui_root()->focus_owner() == show_me_button) focus(next_button->is_disabled() ? exit_button : next_button);
}

void TutorialOverlay::choose(int index) {
  if (step_ != 4 || index < 0 || index > 1) return;
  Button* chosen = choices[static_cast<std::size_t>(index)];
  if (chosen->is_disabled()) return;
  char text[320];
  std::snprintf(text, sizeof text,
                "%s \u2014 good choice! In a real run, this takes effect straight away. This was just practice; your "
                "equipment and gold stay yours.",
                chosen->text().c_str());
  guide_text->set_text(text);
  // Locks both buttons, so the first pick stands until set_step() enables them again.
  for (Button* b : choices) b->set_disabled(true);
  on_objective_reached();
}

// Out-of-range steps are clamped. The order matters: visibility and disabled flags are settled
// before focus is placed, and the focus ring is built last because it reads those flags.
void TutorialOverlay::set_step(int step) {
  step_ = std::clamp(step, 0, STEP_COUNT - 1);
  // Steps 0, 5 and 6 are only read, so they can be passed at once; steps 1 to 4 stay locked until
  // on_objective_reached().
  step_complete_ = step_ == 0 || step_ == 5 || step_ == 6;
  // No real beat has this value, so the next frame of step 0 writes its story line even when the
  // story restarts at beat 0.
  last_beat_ = -1;
  title_label->set_text(TITLES()[static_cast<std::size_t>(step_)]);
  guide_text->set_text(COPY()[static_cast<std::size_t>(step_)]);
  char progress[48];
  std::snprintf(progress, sizeof progress, "FIRST BLOOM  /  %d OF 7", step_ + 1);
  progress_label->set_text(progress);
  field->begin(step_);
  for (Button* b : choices) {
    b->set_visible(step_ == 4);
    b->set_disabled(false);
  }
  show_me_button->set_visible(step_ >= 1 && step_ <= 3);
  show_me_button->set_disabled(false);
  back_button->set_disabled(step_ == 0);
  next_button->set_disabled(!step_complete_);
  next_button->set_text(step_ == 0 ? "Skip intro" : step_ == 6 ? "Back to camp" : "Continue");
  objective_label->set_text(OBJECTIVES()[static_cast<std::size_t>(step_)]);
  // The guide card starts each step at 30% opacity and fades in through frame(); calm motion shows
  // it fully at once.
  fade_ = g_calm_motion ? 1.0 : 0.3;
  guide_card->set_modulate(Color(1, 1, 1, static_cast<float>(fade_)));
  // Focus goes to what the player needs first: a choice on step 4, the next button where it is
  // enabled, and otherwise the "Show me" button of steps 1 to 3.
  if (step_ == 4) {
    focus(choices[0]);
  } else if (!next_button->is_disabled()) {
    focus(next_button);
  } else {
    focus(show_me_button);
  }
  refresh_focus_ring();
}

// Reached from the field's signal and from choose(). The next button must be enabled before it
// takes focus, and the ring is rebuilt because the set of usable buttons has changed.
void TutorialOverlay::on_objective_reached() {
  step_complete_ = true;
  next_button->set_disabled(false);
  show_me_button->set_disabled(true);
  objective_label->set_text(WELL_DONE);
  focus(next_button);
  refresh_focus_ring();
}

void TutorialOverlay::focus(Control* control) {
  UiRoot* ui = ui_root();
  if (!ui || !control || !control->visible()) return;
  // Lays out first, so a control that has only just become visible has its place before it takes
  // focus.
  ui->layout();
  ui->set_focus(control);
}

// Links the visible, enabled controls into a closed loop, so keyboard and pad navigation stays
// inside the overlay. Must be called again after a button is shown, hidden, enabled or disabled,
// or the links lead to the wrong control.
void TutorialOverlay::refresh_focus_ring() {
  std::vector<Control*> ring;
  for (Control* c : std::initializer_list<Control*>{calm_switch, exit_button, back_button, show_me_button,
                                                    choices[0], choices[1], next_button}) {
    auto* button = dynamic_cast<BaseButton*>(c);
    if (c->visible() && !(button && button->is_disabled())) ring.push_back(c);
  }
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before subtracting keeps the unsigned index from wrapping. On step 0 the ring is
    // calm switch, exit and next, so for i = 0 the previous index is (0 + 3 - 1) % 3 = 2, the next
    // button. A lone control would link to itself.
    Control* prev = ring[(i + n - 1) % n];
    Control* next = ring[(i + 1) % n];
    for (FocusDir d : {FocusDir::Previous, FocusDir::Left, FocusDir::Up}) ring[i]->set_focus_neighbor(d, prev);
    for (FocusDir d : {FocusDir::Next, FocusDir::Right, FocusDir::Down}) ring[i]->set_focus_neighbor(d, next);
  }
}

bool TutorialOverlay::gui_input(const UiEvent& e) {
  // While the hero walks, arrow and pad directions belong to the movement, so they are consumed
  // here before they can shift focus. Other keys still reach the base layer.
  if (hero_walks() && (e.type == UiEvent::Type::KeyDown || e.type == UiEvent::Type::KeyUp)) {
    switch (e.key) {
      case UiKey::Left:
      case UiKey::Right:
      case UiKey::Up:
      case UiKey::Down:
      case UiKey::PadLeft:
      case UiKey::PadRight:
      case UiKey::PadUp:
      case UiKey::PadDown:
        return true;
      default:
        break;
    }
  }
  return UiLayer::gui_input(e);
}

void TutorialOverlay::process(double delta) {
  if (visible()) frame(delta);
}

void TutorialOverlay::frame(double delta) {
  const double clock = field->clock();
  // The cast holds because the constructor creates guide_portrait as a GuidePortrait; a change of
  // type there must be made here too.
  auto* portrait = static_cast<GuidePortrait*>(guide_portrait);
  // Swings the portrait between y 58.5 and 63.5, about once every 3.1 seconds of the field's
  // clock; calm motion holds it at 61.
  portrait->centre.y = g_calm_motion ? 61.0f : 61.0f + 2.5f * std::sin(2.0f * static_cast<float>(clock));
  if (fade_ < 1.0) {
    // Covers the remaining 0.7 of opacity in 0.3 seconds: a delta of 0.1 takes 0.3 to about 0.53.
    // A negative delta counts as zero, so the card never fades backwards.
    fade_ = std::min(1.0, fade_ + std::max(0.0, delta) * (0.7 / 0.3));
    guide_card->set_modulate(Color(1, 1, 1, static_cast<float>(fade_)));
  }
  if (step_ != 0) return;
  // Each story line lasts BEAT_SECONDS and the last one stays: at 1.5 beats the index is 1, and at
  // 4 beats it is held to 2, the end of the array.
  const int beat = std::min(2, static_cast<int>(std::floor(clock / BEAT_SECONDS)));
  if (beat != last_beat_) {
    last_beat_ = beat;
    guide_text->set_text(STORY()[static_cast<std::size_t>(beat)]);
  }
  // The end of the story changes only the wording. The step does not advance by itself; the player
  // still presses the button, which was enabled from the start as "Skip intro".
  if (clock >= STORY_SECONDS) {
    next_button->set_text("Let's practice");
    objective_label->set_text("The story continues with you.");
  }
}

}  // namespace vg
