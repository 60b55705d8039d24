// The run controller's level-up frame, result layer and diagnostics label,
// and the thin entry points of the team level and the level-up round, which
// live in their own collaborators (TeamProgression, LevelUpRound).
#include <algorithm>

#include "platform/render/texture.h"
#include "platform/render/world_view.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/label.h"
#include "presentation/level_up_frame.h"
#include "presentation/performance_overlay.h"
#include "run/autoplay_pilot.h"
#include "run/expedition_chapters.h"
#include "run/level_up_round.h"
#include "run/run_controller.h"
#include "run/team_progression.h"
#include "run/vorn_hero.h"

namespace vg {

// ---------------------------------------------------------------- panels

void RunController::_build_level_panel() {
  level_layer = _add_layer("LevelLayer");
  // The overlay keeps working while the world is paused under it.
  level_layer->set_pause_mode(PauseMode::Always);
  LevelUpFrame frame = LevelUpFrame::build(*level_layer, portrait_phone_layout);
  level_title = frame.title;
  level_wait_label = frame.wait_label;
  choice_box = frame.choice_box;
  level_layer->hide();
}

void RunController::_build_result_panel() {
  // Empty until the end of a run, the boss settlement or the post-boss save fills it.
  result_layer = _add_layer("ResultLayer");
  result_layer->set_pause_mode(PauseMode::Always);
  result_layer->hide();
}

void RunController::_clear_result_layer() {
  if (!result_layer) return;
  // Taken out at once, so a lookup by name never finds the old content.
  while (result_layer->child_count() > 0) result_layer->remove_child(result_layer->child(0));
}

void RunController::_build_performance_overlay() {
  performance_label = static_cast<Control*>(ui_root_->add_child(PerformanceOverlay::build(portrait_phone_layout)));
  _update_performance_overlay();
}

PerformanceSample RunController::_performance_sample() const {
  PerformanceSample s;
  s.fps = services_.display ? services_.display->frames_per_second() : 0.0;
  s.mobs = enemy_registry.size();
  s.shots = tree() ? tree()->group_size("projectiles") : 0;
  s.nodes = Node::live_count();
  // The world view's render size in pixels (the render scale applied).
  const auto* world_view = dynamic_cast<const WorldView*>(parent());
  const Vec2 view = world_view ? world_view->pixel_size() : _portrait_view_size();
  s.world_width = static_cast<int>(view.x);
  s.world_height = static_cast<int>(view.y);
  s.tick_rate = fixed_ticks_per_second;
  s.physics_ms = tree() ? tree()->last_physics_step_ms() : 0.0;
  s.texture_bytes = Texture::bytes_in_use();
  s.paused = tree() && tree()->paused();
  return s;
}

void RunController::_update_performance_overlay() {
  auto* label = dynamic_cast<Label*>(performance_label);
  if (!label) return;
  PerformanceOverlay::refresh(*label, _performance_sample(), portrait_phone_layout,
                              performance_visible && game_state == GameState::Playing);
}

// ---------------------------------------------------------------- team level and level-ups

void RunController::_on_essence_collected(int value, bool authoritative_shared) {
  team_progression_->on_essence_collected(value, authoritative_shared);
}

void RunController::_begin_level_up(bool broadcast_online, int forced_round) {
  team_progression_->begin_level_up(broadcast_online, forced_round);
}

void RunController::_show_upgrade_choices() { team_progression_->show_upgrade_choices(); }

bool RunController::_choose_upgrade(const std::string& upgrade_id) { return level_up_round_->choose_upgrade(upgrade_id); }

bool RunController::_apply_upgrade_or_fusion(VornHero* hero, const std::string& upgrade_id, const std::string& rarity) {
  return hero && level_up_round_->apply_upgrade_or_fusion(*hero, upgrade_id, rarity);
}

bool RunController::_upgrade_is_available(const VornHero* hero, const Record& row) const {
  return hero && level_up_round_->upgrade_is_available(*hero, row);
}

void RunController::_mark_online_local_upgrade_selected(const std::string& upgrade_id) {
  level_up_round_->mark_online_local_upgrade_selected(upgrade_id);
}


void RunController::_show_online_level_waiting() { level_up_round_->show_online_level_waiting(); }

void RunController::_update_online_level_up(double delta) { level_up_round_->update_online_level_up(delta); }

void RunController::_try_finish_online_level_up() { level_up_round_->try_finish_online_level_up(); }



void RunController::_autoplay_level_up() {
  if (autoplay_first_card) level_up_round_->autoplay_pick();
}

void RunController::start_autoplay() {
  autoplay_first_card = true;
  if (services_.input && !find_child("AutoplayPilot", false)) add_child(std::make_unique<AutoplayPilot>(*this, *services_.input));
  _on_camp_play_pressed();
}

}  // namespace vg
