/*
 * Loads the game's data tables on request and, once the node is ready, builds the main scene:
 * canvas, world view, the image that shows it, and the run controller with its screens. The build
 * order matters, because the controller starts up as it enters the view and its interface is
 * lifted out only afterwards. Later changes of window size, quality setting or measured frame time
 * lead to _resize_world, which recomputes the world's resolution.
 */
#include "game/game_bootstrap.h"

#include <cmath>

#include "abilities/ability_catalog.h"
#include "abilities/ability_scopes.h"
#include "game/game_screens.h"
#include "loot/vorn_item_catalog.h"
#include "platform/scene/scene_tree.h"
#include "run/canvas_decision.h"
#include "run/expedition_chapters.h"
#include "run/registry_class_directory.h"
#include "run/vorn_class_registry.h"
#include "run/world_camera_node.h"

namespace vg {

// The services are kept by reference and must outlive this node.
GameBootstrap::GameBootstrap(Services& services) : Node("GameBootstrap"), services_(services) {}

std::vector<std::string> GameBootstrap::load_data_tables(const std::string& resource_dir) {
  std::vector<std::string> problems;
  // An empty folder leaves bare file names, read relative to the working directory; "data" turns
  // into "data/" before each name.
  const std::string base = resource_dir.empty() ? std::string() : resource_dir + "/";
  auto chapters = ExpeditionChapters::load_file(base + ExpeditionChapters::FILE_NAME);
  if (!chapters.ok) problems.push_back(chapters.summary());
  auto classes = VornClassRegistry::load_file(base + VornClassRegistry::FILE_NAME);
  if (!classes.ok) problems.push_back(classes.summary());
  // Static because the catalogue is given its address and may ask it long after this function has
  // returned.
  static const RegistryClassDirectory directory;
  AbilityCatalog::set_class_directory(&directory);
  const auto scopes = AbilityCatalog::load_scopes(resource_dir);
  if (!scopes.ok()) problems.push_back(std::string(AbilityScopes::FILE_NAME) + ": " + scopes.error);
  // The gear bases every equipped item needs; read here, from the same folder,
  // rather than on first use from wherever the process happens to look.
  if (!VornItemCatalog::load(resource_dir)) problems.push_back(std::string(VornItemCatalog::CATALOG_FILE) + ": not loaded");
  return problems;
}

// The flag makes the build happen once, even if ready runs again or start_up was called directly
// before.
void GameBootstrap::ready() {
  if (!started_) start_up();
}

// No settings service means "auto". A stored value that is not a string matches no quality name,
// so _apply_quality renders at full scale.
std::string GameBootstrap::quality() const {
  if (!services_.settings) return "auto";
  Record value = services_.settings->get_setting(SettingsStore::KEY_RENDER_QUALITY, "auto");
  return value.is_string() ? value.get<std::string>() : std::string();
}

void GameBootstrap::start_up() {
  started_ = true;
  // 1.
  set_pause_mode(PauseMode::Always);
  // 2. Canvas decision.
  DisplaySurface* display = services_.display;
  // Without a display the canvas decision gets a size of 0 by 0 and rests on the feature tag and
  // the environment.
  const int w = display ? display->pixel_width() : 0;
  const int h = display ? display->pixel_height() : 0;
  portrait_canvas =
      CanvasDecision::portrait(services_.platform.has_feature(CanvasDecision::PORTRAIT_FEATURE_TAG),
                               services_.platform.env(CanvasDecision::FORCE_PORTRAIT_ENV), w, h);
  if (portrait_canvas && display) {
    display->set_canvas(CanvasDecision::PORTRAIT_WIDTH, CanvasDecision::PORTRAIT_HEIGHT);
    display->set_content_scaling(ContentScaling::Drawing);
  }
  // 3.
  Vec2 logical = display ? display->visible_size() : Vec2(1280, 720);
  // Read after the canvas was chosen, so a portrait canvas is already counted, and rounded to
  // whole units.
  logical = Vec2(std::round(logical.x), std::round(logical.y));
  // 4.
  world_viewport = emplace_child<WorldView>("WorldViewport");
  world_viewport->set_logical_size(logical);
  // One pixel per logical unit is only a starting value; _apply_quality at step 10 sets the real
  // resolution if there is a display.
  world_viewport->set_pixel_size(logical);
  world_viewport->set_clear_color(Color::hex("0b1f24"));
  // 5.
  world_image = emplace_child<WorldImage>("WorldImage");
  world_image->filter = TextureFilter::Linear;
  world_image->size = logical;
  world_image->set_view(world_viewport);
  // 6. The controller's whole start-up runs as it enters the view.
  {
    // The screens must be installed before add_child, since the controller's start-up already asks
    // them to build. Ownership moves to the controller; the raw pointers kept here only refer to
    // it and its screens.
    auto run = std::make_unique<RunController>(services_);
    auto game_screens = std::make_unique<GameScreens>(*run);
    screens = game_screens.get();
    run->set_screens(std::move(game_screens));
    main = static_cast<RunController*>(world_viewport->add_child(std::move(run)));
  }
  if (auto* camera = dynamic_cast<WorldCameraNode*>(main->world_camera)) camera->use_view_camera(&world_viewport->camera());
  // 7. The interface and the touch stick are drawn straight into the window.
  for (Node* lifted : {static_cast<Node*>(main->interface_layer()), static_cast<Node*>(main->touch_movement_controller())}) {
    if (!lifted) continue;
    // remove_child hands over ownership, so a node the controller does not give up stays where it
    // is.
    if (auto owned = main->remove_child(lifted)) add_child(std::move(owned));
  }
  // 8.
  if (display) connections_ += display->size_changed.connect([this] { _resize_world(); });
  // 9. After the controller's own handler, which sets the content scaling first.
  if (services_.settings)
    connections_ += services_.settings->setting_changed.connect(
        [this](std::string key, Record value) { _on_setting_changed(key, value); });
  // 10.
  _apply_quality();
  // 11. Positional sounds are measured from the world's camera.
  if (services_.audio) {
    // A weak reference, since the audio service may ask after the view is gone; it then gets a
    // default camera.
    NodeRef<WorldView> view(world_viewport);
    services_.audio->set_combat_viewport([view]() -> ViewCamera {
      WorldView* v = view.get();
      if (!v) return ViewCamera{};
      const Vec2 c = v->camera().center();
      return ViewCamera{true, SoundPosition{c.x, c.y}};
    });
    services_.audio->set_pause_probe([this] { return tree() && tree()->paused(); });
  }
}

void GameBootstrap::_on_setting_changed(const std::string& key, const Record&) {
  if (key == SettingsStore::KEY_RENDER_QUALITY) _apply_quality();
}

void GameBootstrap::_apply_quality() {
  const std::string q = quality();
  const bool touch = main && main->_touch_input_available();
  // "performance" gives 0.5 and "auto" with touch input 0.67; anything else, including "auto"
  // without touch, gives 1.0.
  adaptive.render_scale = q == "performance" ? 0.5 : (q == "auto" && touch ? 0.67 : 1.0);
  adaptive.clear_all();
  _resize_world();
}

void GameBootstrap::_resize_world() {
  if (!world_viewport || !main || !services_.display) return;
  const Vec2 visible = services_.display->visible_size();
  const Vec2 logical(std::round(visible.x), std::round(visible.y));
  // An empty window, as when minimised, keeps the last sizes.
  if (logical.x <= 0 || logical.y <= 0) return;
  const bool image_scaled = services_.display->content_scaling() == ContentScaling::Image;
  // With image scaling the logical size is the basis, otherwise the window's real pixels: 1080 by
  // 1920 pixels at scale 0.5 gives a world of 540 by 960. The result is held at 1 or more.
  const Vec2 basis = image_scaled ? logical
                                  : Vec2(float(services_.display->pixel_width()), float(services_.display->pixel_height()));
  world_viewport->set_logical_size(logical);
  const float scale = static_cast<float>(adaptive.render_scale);
  world_viewport->set_pixel_size(Vec2(std::max(1.0f, std::round(basis.x * scale)), std::max(1.0f, std::round(basis.y * scale))));
  // The image keeps the full logical size whatever the view's resolution, so a lower scale changes
  // sharpness, not layout.
  world_image->size = logical;
  if (main->ui_root()) main->ui_root()->set_viewport_size(logical);
}

void GameBootstrap::_adapt_render_scale(double delta) {
  if (!main || quality() != "auto" || !main->_touch_input_available()) return;
  // Tells the adaptive step whether play is really running; menus, level-ups and pauses count as
  // not live.
  const bool live = (main->game_state == GameState::Playing || main->game_state == GameState::PostBossLoot) && !main->tree_paused();
  const auto step = adaptive.frame(delta, live);
  if (step.tick_rate) {
    // The controller and the scene tree get the same tick rate and catch-up limit, so their fixed
    // steps stay in agreement.
    main->fixed_ticks_per_second = step.tick_rate->ticks_per_second;
    main->fixed_max_catch_up_steps = step.tick_rate->max_catch_up_steps;
    if (tree()) tree()->set_physics_rate(step.tick_rate->ticks_per_second, step.tick_rate->max_catch_up_steps);
  }
  if (step.resize) _resize_world();
}

void GameBootstrap::process(double delta) {
  _adapt_render_scale(delta);
}

}  // namespace vg
