// Process start: services, window, the game root's scene and the main loop.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loot/boss_loot_journal.h"
#include "online/online_script_driver.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/log.h"
#include "platform/render/app.h"
#include "platform/render/font_cache.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_tree.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage_paths.h"
#include "platform/ui/base_button.h"
#include "platform/ui/ui_root.h"
#include "platform/web/page_bridge_factory.h"
#include "platform/web/page_journal_object.h"
#include "platform/web/page_session_object.h"
#include "presentation/sprite_textures.h"
#include "platform/render/url_opener.h"
#include "run/app_display_surface.h"
#include "run/canvas_decision.h"
#include "game/coop_script_commands.h"
#include "game/game_bootstrap.h"
#include "run/run_controller.h"

namespace {

// Runs the services' own per-frame work, also while the world is paused.
class ServicePump : public vg::Node {
 public:
  explicit ServicePump(vg::Services& services) : vg::Node("ServicePump"), services_(services) {
    set_pause_mode(vg::PauseMode::Always);
  }
  void process(double delta) override {
    if (services_.online) services_.online->update(delta);
    // Background save results, and the retries of a failed save.
    if (services_.profile) services_.profile->pump();
    if (services_.audio_backend) services_.audio_backend->update(delta);
    if (services_.audio) services_.audio->update(delta);
  }

 private:
  vg::Services& services_;
};

// --autoplay-runs N: N autoplayed runs back to back, each left after 600
// frames, then back to the camp and on to the next; the process's memory is
// printed after each (a leak across runs shows as a rising line) and the game
// quits after the last.
class AutoplayCycle : public vg::Node {
 public:
  static constexpr int FRAMES_PER_RUN = 600;
  static constexpr int CAMP_FRAMES = 30;

  AutoplayCycle(vg::RunController& run, int runs, std::function<void()> quit)
      : vg::Node("AutoplayCycle"), run_(run), runs_(runs), quit_(std::move(quit)) {
    set_pause_mode(vg::PauseMode::Always);
  }
  void process(double) override {
    if (reported_ >= runs_) return;
    ++frames_;
    if (run_.game_state == vg::GameState::Menu) {
      // The first run is on its way; after a run, the camp settles, then the next.
      if (done_ == 0 || frames_ < CAMP_FRAMES) return;
      report();
      frames_ = 0;
      if (reported_ >= runs_) {
        quit_();
        return;
      }
      run_.start_autoplay();
      return;
    }
    if (frames_ < FRAMES_PER_RUN) return;
    if (run_.game_state == vg::GameState::Result) {
      run_.show_menu();
      ++done_;
      frames_ = 0;
      return;
    }
    run_._confirm_leave_game();
  }

 private:
  void report() {
    reported_ = done_;
    const auto [rss, peak] = vg::resident_memory_mib();
    std::fprintf(stderr, "memory: after run %d: resident %.1f MiB, peak %.1f MiB, textures %.1f MiB\n", done_, rss,
                 peak, static_cast<double>(vg::Texture::bytes_in_use()) / (1024.0 * 1024.0));
  }
  vg::RunController& run_;
  int runs_;
  std::function<void()> quit_;
  int done_ = 0;      // runs left and back at the camp
  int reported_ = 0;  // of them, the ones whose memory was printed
  int frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // Tests drive the online operations of a real game process headless.
  if (const auto code = vg::OnlineScriptDriver::run_from_args(argc, argv)) return *code;
  // --autoplay starts a solo run straight from the camp, as if PLAY were pressed,
  // and takes the first ability card at every level-up (screenshots and smoke runs of a
  // run in progress).
  bool autoplay = false;
  int autoplay_runs = 0;
  // --coop-script FILE: the whole game runs headless under a script (tests).
  std::string coop_script;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string_view(argv[i]) == "--coop-script" && i + 1 < argc) {
      coop_script = argv[++i];
      continue;
    }
    if (i > 0 && std::string_view(argv[i]) == "--autoplay") {
      autoplay = true;
      continue;
    }
    if (i > 0 && std::string_view(argv[i]) == "--autoplay-runs") {
      const char* count = i + 1 < argc ? argv[++i] : "";
      char* end = nullptr;
      const long n = std::strtol(count, &end, 10);
      if (end == count || *end != '\0' || n < 1 || n > 100) {
        std::fprintf(stderr, "vornglade: --autoplay-runs takes a count from 1 to 100\n");
        return 2;
      }
      autoplay = true;
      autoplay_runs = static_cast<int>(n);
      continue;
    }
    args.push_back(argv[i]);
  }
  std::string error;
  const auto options = vg::AppOptions::parse(static_cast<int>(args.size()), args.data(), error);
  if (!options) {
    std::fprintf(stderr, "vornglade: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: vornglade [--frames N] [--screenshot PATH] [--size WxH] [--fps N] [--no-vsync] [--software] "
                 "[--resources DIR] [--autoplay] [--autoplay-runs N]\n");
    return 2;
  }

  // Services first: they exist before any scene and live for the whole process.
  vg::Services services;
  services.owned_clock = std::make_unique<vg::SystemClock>();
  services.clock = services.owned_clock.get();
  services.platform = vg::PlatformInfo::from_environment();
  services.user_dir = vg::StoragePaths::user_dir().string();
  vg::FileSystem::ensure_folder(services.user_dir);
  services.web = vg::make_page_bridge();
  services.settings = std::make_unique<vg::SettingsStore>(
      (std::filesystem::path(services.user_dir) / vg::SettingsStore::FILE_NAME).string());
  services.open_url = [](const std::string& url) { return vg::open_url_with_system(url); };

  // The window opens in the canvas's shape (a forced portrait canvas too),
  // shrunk to fit a smaller screen; --size opens exactly what it says.
  vg::AppOptions app_options = *options;
  if (!app_options.size_given) {
    const auto force = services.platform.env(vg::CanvasDecision::FORCE_PORTRAIT_ENV);
    if (vg::CanvasDecision::portrait(false, force, 0, 0)) {
      app_options.window.width = vg::CanvasDecision::PORTRAIT_WIDTH;
      app_options.window.height = vg::CanvasDecision::PORTRAIT_HEIGHT;
    }
    app_options.window.fit_to_screen = true;
    app_options.window.follow_screen_shape = true;  // a portrait screen opens the phone layout
  }
  vg::App app(app_options);
  if (!app.init()) return 1;
  services.resource_dir = app.resource_dir();
  // Every sprite of the run draws from the window's texture cache.
  vg::SpriteTextures::install(&app.textures());

  services.audio_backend = vg::create_audio_backend();  // silent, with one warning, without a device
  vg::AudioDirector::Config audio;
  audio.backend = services.audio_backend.get();
  audio.clock = services.clock;
  audio.seed = static_cast<std::uint64_t>(services.clock->unix_ms());
  audio.resource_dir = services.resource_dir;
  audio.volumes = {services.settings->master_volume(), services.settings->music_volume(),
                   services.settings->sfx_volume()};
  services.audio = std::make_unique<vg::AudioDirector>(audio);
  services.audio->follow_volumes(services.settings->audio_settings_changed);

  for (const auto& problem : vg::GameBootstrap::load_data_tables(services.resource_dir))
    vg::log_error("Game data problem: " + problem);
  // The profile re-grades its items through the gear catalogue, so it loads
  // once the tables of this resource folder are in.
  services.profile = std::make_unique<vg::ProfileStore>(*services.clock, services.user_dir);
  services.profile->load();
#ifdef __EMSCRIPTEN__
  // In the browser the page's journal object is the authority over the
  // post-boss gold outbox of the profile in the default folder.
  services.profile->set_boss_loot_journal(vg::BossLootJournal::on_page(vg::find_page_journal_object()));
  services.profile->open_boss_loot_journal();
#endif
  // The online client: the service at VORNGLADE_SERVICE_URL (else the local
  // development service), the saved session, and the profile's device id.
  {
    vg::OnlineClient::Config online;
    online.account_path = (std::filesystem::path(services.user_dir) / vg::VornAccountStore::FILE_NAME).string();
    online.profile = services.profile.get();
    online.page_session = vg::find_page_session_object();  // the browser page's, when it offers one
    services.online = std::make_unique<vg::OnlineClient>(*services.clock, std::move(online));
  }

  // Window.
  vg::AppDisplaySurface display(app);
  services.display = &display;
  services.input = &app.input();
  app.set_canvas(vg::Vec2(1280, 720), vg::ContentScaling::Drawing);

  // The game root's scene.
  vg::SceneTree tree;
  // Every button clicks and ticks on focus, also the ones built later.
  tree.node_added.connect_forever([&services](vg::Node* node) {
    auto* button = dynamic_cast<vg::BaseButton*>(node);
    if (!button || !services.audio) return;
    vg::NodeRef<vg::Node> alive(node);
    services.audio->hook_button(node->object_id(),
                                {&button->pressed, &button->pointer_entered, &button->focus_entered, [alive, button] {
                                   return alive.get() != nullptr && button->is_visible_in_tree() && !button->is_disabled();
                                 }});
  });
  tree.node_removed.connect_forever([&services](vg::Node* node) {
    if (services.audio && dynamic_cast<vg::BaseButton*>(node)) services.audio->unhook_button(node->object_id());
  });
  tree.root()->add_child(std::make_unique<ServicePump>(services));
  auto* root = static_cast<vg::GameBootstrap*>(tree.root()->add_child(std::make_unique<vg::GameBootstrap>(services)));
  vg::UiRoot* ui = root->main ? root->main->ui_root() : nullptr;
  if (ui) {
    ui->set_text_metrics(&app.fonts());
    app.input_event.connect_forever([ui](const vg::InputEvent& event) { ui->handle_input(event); });
  }

  // Menus and a paused game may draw an unchanged picture less often; a live
  // run keeps its full pace (its frame-rate samples set the render scale).
  app.set_idle_allowed([root] {
    const vg::RunController* run = root->main;
    return !run || run->tree_paused() ||
           (run->game_state != vg::GameState::Playing && run->game_state != vg::GameState::PostBossLoot);
  });
  if (autoplay && root->main) root->main->start_autoplay();
  if (autoplay_runs > 0 && root->main)
    tree.root()->add_child(std::make_unique<AutoplayCycle>(*root->main, autoplay_runs, [&app] { app.quit(); }));

  if (!coop_script.empty() && root->main) {
    vg::register_coop_script_commands(*root->main, app.input());
    const int code = vg::run_script_in_game(
        {services.online.get(), services.profile.get(),
         [&] {
           tree.process_frame(1.0 / 60.0);
           app.input().begin_frame();
         }},
        coop_script);
    services.profile->save();
    services.profile->wait_for_writes();
    vg::SpriteTextures::install(nullptr);
    return code;
  }

  // Loop.
  const int code = app.run(tree);
  services.profile->save();
  vg::SpriteTextures::install(nullptr);
  return code;
}
