#pragma once
// The whole game without a window: services with a scripted clock, a fresh
// user folder, a silent audio backend behind the real audio director, the
// offline online client, and the real game root and run controller in a
// scene tree, driven frame by frame like the main loop drives it.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/headless_services.h"
#include "common/temp_dir.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/input/input_event.h"
#include "platform/render/text_metrics.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "game/game_bootstrap.h"
#include "game/game_screens.h"
#include "run/run_controller.h"
#include "run/vorn_enemy.h"

namespace vg::test {

constexpr const char* DEVICE_ID = "0123456789abcdef0123456789abcdef";

inline std::vector<Vec2> enemy_positions(RunController& c) {
  std::vector<Vec2> out;
  for (VornEnemy* e : c.enemy_registry.enemies()) out.push_back(e->position);
  return out;
}

struct E2eGame {
  TempDir user;
  ScriptedClock clock;
  FakeDisplaySurface display{1280, 720};
  Input input;
  FixedTextMetrics metrics;
  Services services;
  SceneTree tree;
  GameBootstrap* root = nullptr;
  RunController* main = nullptr;
  GameScreens* screens = nullptr;
  std::vector<std::string> data_problems;

  E2eGame() {
    clock.set_unix_ms(1'790'000'000'000);
    HeadlessServiceOptions options;
    options.device_id = DEVICE_ID;
    options.resource_dir = VG_RESOURCE_DIR;
    options.audio = true;
    options.audio_seed = 7;
    fill_headless_services(services, clock, display, input, user.path(), options);
    data_problems = GameBootstrap::load_data_tables(services.resource_dir);
  }

  void boot() {
    root = static_cast<GameBootstrap*>(tree.root()->add_child(std::make_unique<GameBootstrap>(services)));
    main = root->main;
    screens = root->screens;
    if (main && main->ui_root()) main->ui_root()->set_text_metrics(&metrics);
    frame();
  }

  // One frame of the main loop: the services' own updates, then the tree's
  // per-frame pass and the fixed ticks the frame owes.
  void frame(double dt = 1.0 / 60.0) {
    clock.advance_us(static_cast<std::int64_t>(dt * 1e6 + 0.5));
    services.online->update(dt);
    services.audio_backend->update(dt);
    services.audio->update(dt);
    tree.process_frame(dt);
    input.begin_frame();
  }
  template <class Each>
  void frames_for(double seconds, Each&& each) {
    const int n = static_cast<int>(seconds * 60.0 + 0.5);
    for (int i = 0; i < n; ++i) {
      frame();
      each();
    }
  }
  void frames_for(double seconds) {
    frames_for(seconds, [] {});
  }
  void press(const std::string& action) {
    input.action_press(action);
    frame();
    input.action_release(action);
    frame();
  }
  // Player one's stick held in a direction (length up to 1).
  void steer(Vec2 direction) {
    const Vec2 d = direction.limit_length(1.0f);
    const std::pair<const char*, float> axes[4] = {
        {"p1_left", std::max(0.0f, -d.x)}, {"p1_right", std::max(0.0f, d.x)},
        {"p1_up", std::max(0.0f, -d.y)},   {"p1_down", std::max(0.0f, d.y)}};
    for (const auto& [action, strength] : axes) {
      if (strength > 0.01f) {
        input.action_press(action, strength);
      } else {
        input.action_release(action);
      }
    }
  }
  // How a player keeps a hero alive without upgrades: keep circling the
  // arena's middle and step away from whatever comes close.
  void kite(const Vec2 hero, const std::vector<Vec2>& enemies) {
    Vec2 away;
    for (const Vec2 e : enemies) {
      const Vec2 d = hero - e;
      const float len = d.length();
      if (len > 1e-3f && len < 260.0f) away += d / (len * len) * 260.0f;
    }
    const float r = hero.length();
    const Vec2 radial = r > 1e-3f ? hero / r : Vec2(1, 0);
    const Vec2 around(-radial.y, radial.x);
    steer((away * 2.0f + around + radial * ((520.0f - r) / 260.0f)).normalized());
  }

  // A left click in the middle of a control, as the window would deliver it.
  bool click(Control* control) {
    if (!control || !control->is_visible_in_tree() || !main->ui_root()) return false;
    main->ui_root()->layout();
    const Rect2 r = control->global_rect();
    const Vec2 at = r.position + r.size * 0.5f;
    main->ui_root()->handle_input(InputEvent::pointer_motion(at));
    main->ui_root()->handle_input(InputEvent::pointer_button(pointer::kLeft, true, at));
    main->ui_root()->handle_input(InputEvent::pointer_button(pointer::kLeft, false, at));
    frame();
    return true;
  }
};

}  // namespace vg::test
