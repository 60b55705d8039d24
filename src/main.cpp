// Process start: services, window, the game root's scene and the main loop.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/core/log.h"
#include "platform/render/app.h"
#include "platform/render/font_cache.h"
#include "platform/scene/scene_tree.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage_paths.h"
#include "platform/ui/base_button.h"
#include "platform/ui/ui_root.h"
#include "presentation/sprite_textures.h"
#include "platform/render/url_opener.h"
#include "run/app_display_surface.h"
#include "run/canvas_decision.h"
#include "run/game_bootstrap.h"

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

}  // namespace

int main(int argc, char** argv) {
  // --autoplay starts a solo run straight from the camp, as if PLAY were pressed,
  // and takes the first ability card at every level-up (screenshots and smoke runs of a
  // run in progress).
  bool autoplay = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string_view(argv[i]) == "--autoplay") {
      autoplay = true;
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
                 "[--resources DIR] [--autoplay]\n");
    return 2;
  }

  // Services first: they exist before any scene and live for the whole process.
  vg::Services services;
  services.owned_clock = std::make_unique<vg::SystemClock>();
  services.clock = services.owned_clock.get();
  services.platform = vg::PlatformInfo::from_environment();
  services.user_dir = vg::StoragePaths::user_dir().string();
  vg::FileSystem::ensure_folder(services.user_dir);
  services.web = std::make_unique<vg::NullWebPageBridge>();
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
  // The online client: the service at VORNGLADE_SERVICE_URL (else the local
  // development service), the saved session, and the profile's device id.
  {
    vg::OnlineClient::Config online;
    online.account_path = (std::filesystem::path(services.user_dir) / vg::VornAccountStore::FILE_NAME).string();
    online.profile = services.profile.get();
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

  if (autoplay && root->main) root->main->start_autoplay();

  // Loop.
  const int code = app.run(tree);
  services.profile->save();
  vg::SpriteTextures::install(nullptr);
  return code;
}
