#pragma once
// A headless game: services with a scripted clock, an in-memory window, a
// recording web page and a temporary user folder, and the real game root.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/headless_services.h"
#include "platform/render/text_metrics.h"
#include "platform/scene/scene_tree.h"
#include "run/expedition_chapters.h"
#include "game/game_bootstrap.h"
#include "game/game_screens.h"
#include "run/vorn_class_registry.h"

namespace vg {

struct RunHarness {
  explicit RunHarness(int window_w = 1280, int window_h = 720, const HeadlessServiceOptions& options = {})
      : display(window_w, window_h) {
    dir = std::filesystem::temp_directory_path() /
          ("vg_run_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    GameBootstrap::load_data_tables(std::string(VG_SOURCE_DIR));
    web = fill_headless_services(services, clock, display, input, dir, options);
    SettingsStore::reduced_visuals = false;
  }
  ~RunHarness() {
    // The periodic save is written in the background: let it finish first.
    if (services.profile) services.profile->wait_for_writes();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  GameBootstrap* boot() {
    root = static_cast<GameBootstrap*>(tree.root()->add_child(std::make_unique<GameBootstrap>(services)));
    main = root->main;
    screens = root->screens;
    if (main && main->ui_root()) main->ui_root()->set_text_metrics(&metrics);
    return root;
  }

  // One frame of `dt` seconds: per-frame update, then the fixed ticks it owes.
  void frame(double dt = 1.0 / 60.0) {
    clock.advance_us(static_cast<std::int64_t>(dt * 1e6));
    if (services.online) services.online->update(dt);
    tree.process_frame(dt);
    input.begin_frame();
  }
  void frames_for(double seconds, double dt = 1.0 / 60.0) {
    const int n = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < n; ++i) frame(dt);
  }
  // A fresh press of an action, seen by the next frame.
  void press(const std::string& action) {
    input.action_press(action);
    frame();
    input.action_release(action);
  }

  static int& counter() {
    static int n = 0;
    return n;
  }

  std::filesystem::path dir;
  ScriptedClock clock;
  FakeDisplaySurface display;
  Input input;
  FixedTextMetrics metrics;
  Services services;
  RecordingWebPageBridge* web = nullptr;
  SceneTree tree;
  GameBootstrap* root = nullptr;
  RunController* main = nullptr;
  GameScreens* screens = nullptr;
};

inline std::vector<std::string> child_names(const Node* node) {
  std::vector<std::string> names;
  for (const auto& c : node->children()) names.push_back(c->name());
  return names;
}

}  // namespace vg
