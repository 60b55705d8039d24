/*
 * Boots the whole game through RunHarness and checks what the start leaves behind: the node tree,
 * the order of connections, the first version answer, the layout choice, text sizes and the effect
 * of a quality setting. Display, platform and service values are set on the harness before boot()
 * where the start has to see them; later changes go through signals, the settings store or a
 * frame. SettingsStore::reduced_visuals is static, so its value carries over between tests until a
 * boot or a quality change writes it again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/game_screens.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/label.h"
#include "platform/ui/option_list.h"
#include "run/run_harness.h"
#include "shell/camp_screen.h"

using namespace vg;

namespace {

// This is the order of building, not of depth: PersistentPartyPanel at depth 450 stands before
// PartyAbandonConfirmation at 110. A new layer needs a place here and, if it has its own depth, an
// entry in the depths map below.
const std::vector<std::string> kLayerOrder = {
    "MenuLayer",    "HeroSelectLayer", "OnlineLayer",          "HudLayer",
    "LevelLayer",   "BuildLayer",      "ResultLayer",          "PerformanceLabel",
    "SettingsLayer", "ArmoryLayer",    "SocialLayer",          "LiveTradeLayer",
    "SocialDialogLayer",               "PersistentPartyPanel",
    "PartyAbandonConfirmation",        "VersionGateLayer",     "Tutorial",
    "MenuHelp",     "HeroDetails",     "PlaceholderPanel"};

}  // namespace

TEST(RunControllerStartUp, BuildsTheSceneInItsOrder) {
  RunHarness h;
  GameBootstrap* root = h.boot();
  RunController* main = h.main;
  ASSERT_NE(main, nullptr);

  // The root holds the world view, its image, then the interface and the stick lifted out of the view.
  EXPECT_EQ(child_names(root),
            (std::vector<std::string>{"WorldViewport", "WorldImage", "InterfaceLayer", "TouchMovementController"}));
  EXPECT_EQ(main->parent(), root->world_viewport);
  EXPECT_EQ(main->interface_layer()->layer, 20);
  EXPECT_EQ(main->touch_movement_controller()->layer, 19);
  EXPECT_EQ(child_names(main), (std::vector<std::string>{"ArenaEnvironment", "MobBatchRenderer", "CombatFeedback",
                                                         "WorldBackground", "Veil", "WorldCamera"}));
  EXPECT_EQ(main->environment->z_index, -110);
  EXPECT_EQ(main->world_background->z_index, -100);
  EXPECT_EQ(main->world_veil->z_index, -90);
  EXPECT_EQ(main->combat_feedback->z_index, 12);

  // Every interface layer, in building order; those with a depth of their own
  // sit in a drawing layer that high above the interface.
  std::vector<std::string> order;
  for (const auto& child : main->ui_root()->children()) {
    const Node* layer = child.get();
    // The toolkit's own layer for popups and tooltips.
    if (layer->as_canvas_layer() && layer->as_canvas_layer()->layer >= UiRoot::kOverlayLayer) continue;
    // A layer with its own depth is wrapped in a drawing layer with one child; the name and
    // visibility to check belong to that child.
    if (layer->as_canvas_layer()) {
      ASSERT_EQ(layer->child_count(), 1u) << layer->name();
      layer = layer->child(0);
    }
    order.push_back(layer->name());
    const std::map<std::string, int> depths = {{"SettingsLayer", 100}, {"MenuHelp", 200}, {"HeroDetails", 220}, {"PlaceholderPanel", 210},
                                               {"PersistentPartyPanel", 450}, {"PartyAbandonConfirmation", 110},
                                               {"LiveTradeLayer", 220}, {"SocialDialogLayer", 221},
                                               {"VersionGateLayer", 500},
                                               {"Tutorial", 600}};
    auto it = depths.find(layer->name());
    // A name missing from the map must report depth 0.
    EXPECT_EQ(main->layer_depth(layer), it == depths.end() ? 0 : it->second) << layer->name();
    if (layer->name() == "PerformanceLabel") continue;
    EXPECT_EQ(layer->visible(), layer->name() == "MenuLayer") << layer->name();  // only the camp shows
  }
  EXPECT_EQ(order, kLayerOrder);
  EXPECT_NE(main->hud_layer->find_child("TeammateDirection", false), nullptr);
  EXPECT_EQ(main->game_state, GameState::Menu);
  EXPECT_FALSE(h.tree.paused());
  // The landscape camera shows 12 % more of the world.
  EXPECT_NEAR(main->camera_zoom, 1.03 / 1.12, 1e-9);
}

TEST(RunControllerStartUp, ConnectsEveryNotificationInOrder) {
  RunHarness h;
  h.boot();
  // The list holds economy_profile_received twice, since two handlers listen to it. With
  // setting_changed at index 0 of the full list, entries 9 and 20 here move to 10 and 21, which is
  // where the handler names are checked.
  const std::vector<std::string> online = {
      "lobby_list_received",       "lobby_changed",           "connection_status_changed",
      "match_started",             "match_resumed",           "boss_state_received",
      "boss_victory_received",     "boss_defeat_received",    "match_connection_changed",
      "economy_profile_received",  "boss_loot_state_received", "remote_input_received",
      "remote_view_received",      "local_position_corrected", "local_position_reconciled",
      "revive_approved",           "remote_level_up_started", "remote_upgrade_received",
      "remote_gold_collected",     "remote_burst_received",   "economy_profile_received",
      "auction_list_received",     "trade_list_received",     "economy_action_completed",
      "gear_sale_preview_received", "gear_sale_completed",    "version_status_changed",
      "auth_state_changed",        "party_state_changed",     "party_action_completed",
      "loot_staged",               "loot_checkpoint_saved",   "loot_checkpoint_state_received",
      "world_enemy_spawned",       "world_enemy_positions_received", "world_enemy_health_received",
      "world_enemy_died",          "world_pickup_spawned",    "world_pickup_collected",
      "world_snapshot_received",   "world_action_rejected",   "world_enemy_attacked",
      "world_enemy_effect_received"};
  std::vector<std::string> expected = {"setting_changed"};
  expected.insert(expected.end(), online.begin(), online.end());
  expected.push_back("show_performance_monitor_changed");
  std::vector<std::string> got;
  // An entry reads "signal -> handler"; cutting at the arrow keeps the signal.
  for (const auto& line : h.main->connected_notifications()) got.push_back(line.substr(0, line.find(" -> ")));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(h.main->connected_notifications()[10], "economy_profile_received -> _on_boss_profile_received");
  EXPECT_EQ(h.main->connected_notifications()[21], "economy_profile_received -> _on_economy_profile_received");

  OnlineClient& o = *h.services.online;
  EXPECT_EQ(o.economy_profile_received.listener_count(), 2u);
  EXPECT_EQ(o.world_enemy_effect_received.listener_count(), 1u);
  EXPECT_EQ(o.remote_input_received.listener_count(), 1u);
  // The settings notification: the controller's handler, then the root's.
  EXPECT_EQ(h.services.settings->setting_changed.listener_count(), 2u);
}

TEST(RunControllerStartUp, VersionCheckComesLastAndAnswersOffline) {
  RunHarness h;
  h.boot();
  // The check was asked for after every handler was connected: its first answer already arrived.
  EXPECT_EQ(string_or(h.main->version_status, "status", ""), "checking");
  // The offline answer arrives with the next frame, and the camp shows its message.
  h.frame();
  EXPECT_EQ(string_or(h.main->version_status, "status", ""), "offline");
  EXPECT_EQ(h.screens->camp_screen->notice_label->text(), OnlineClient::OFFLINE_MESSAGE);
  EXPECT_EQ(h.main->game_state, GameState::Menu);
}

TEST(RunControllerCanvas, PortraitDecisionAndTextReadability) {
  struct Case {
    const char* what;
    int w, h;
    bool tag;
    const char* env;
    bool portrait;
  } cases[] = {
      {"landscape window", 1280, 720, false, nullptr, false},
      {"tall window", 720, 1280, false, nullptr, true},
      {"portrait tag", 1280, 720, true, nullptr, true},
      {"forced", 1280, 720, false, "1", true},
      {"not forced by yes", 1280, 720, false, "yes", false},
  };
  for (const auto& c : cases) {
    RunHarness h(c.w, c.h);
    if (c.tag) h.services.platform.add_feature("vornglade_portrait");
    // The null check keeps a null pointer out of the std::string constructor; null stands for a
    // variable that isn't set.
    h.services.platform.set_env("VORNGLADE_FORCE_PORTRAIT_UI", c.env ? std::optional<std::string>(c.env) : std::nullopt);
    h.boot();
    EXPECT_EQ(h.main->is_portrait_phone_layout(), c.portrait) << c.what;
    EXPECT_EQ(h.root->portrait_canvas, c.portrait) << c.what;
    // Portrait switches the canvas to 720x1280 and keeps the zoom at 1.03, where landscape divides
    // it by 1.12 and gets about 0.92. Landscape must leave the canvas alone, hence the count of
    // changes instead of a size.
    if (c.portrait) {
      EXPECT_EQ(h.display.canvas_w, 720) << c.what;
      EXPECT_EQ(h.display.canvas_h, 1280) << c.what;
      EXPECT_NEAR(h.main->camera_zoom, 1.03, 1e-9) << c.what;
    } else {
      EXPECT_EQ(h.display.canvas_changes, 0) << c.what;
    }
    // Widening the window later never changes the layout.
    h.display.width = 2000;
    h.display.height = 600;
    // The signal announces the new size; 2000x600 would give landscape if the choice were made
    // again.
    h.display.size_changed.emit();
    EXPECT_EQ(h.main->is_portrait_phone_layout(), c.portrait) << c.what;
  }
}

// Sizes are multiplied by 1.18, rounded up and then raised to a minimum of 24, or 22 inside the
// HUD. So 45 gives 54, while a HUD text of 14 gives 16.52 and ends at 22. The mark on a label
// shows that it has been handled; setting it by hand keeps the size as it is.
TEST(RunControllerCanvas, PhoneTextIsEnlargedOnce) {
  RunHarness h(720, 1280);
  h.boot();
  CampScreen* screen = h.screens->camp_screen;
  auto* title = screen->find<Label>("CampHeadline");
  auto* tagline = screen->find<Label>("CampLine");
  auto* clock = h.main->hud_layer->find<Label>("TimeLabel");
  auto* perf = dynamic_cast<Label*>(h.main->performance_label);
  EXPECT_EQ(title->font_size(), 54);    // 45 × 1.18 = 53.1
  EXPECT_EQ(tagline->font_size(), 24);  // 21.24 → the limit
  EXPECT_EQ(clock->font_size(), 31);    // in the HUD: 26 × 1.18 = 30.68
  EXPECT_EQ(perf->font_size(), 24);     // 14 → the limit
  EXPECT_TRUE(title->has_mark("phone_text_scaled"));
  // Selectors and check boxes are buttons too.
  EXPECT_EQ(h.main->settings_render_quality->font_size(), 24);  // 18 × 1.18 = 21.24 → the limit

  // Added later: enlarged at the end of its frame, once, and never again on re-entry.
  auto* hud_note = h.main->hud_layer->add<Label>("note");
  hud_note->set_font_size(14);
  auto* sized = h.main->menu_layer->add<Label>("own size");
  sized->set_font_size(14);
  sized->set_mark("phone_text_scaled");
  auto* box = h.main->settings_layer->add<CheckBox>("SHOW FPS");
  box->set_font_size(30);
  h.frame();
  EXPECT_EQ(hud_note->font_size(), 22);
  EXPECT_EQ(sized->font_size(), 14);
  EXPECT_EQ(box->font_size(), 36);  // 35.4, rounded up
  // remove_child hands the ownership back, so the same label with its mark goes in again. A second
  // pass would turn 22 x 1.18 = 25.96 into 26.
  auto owned = h.main->hud_layer->remove_child(hud_note);
  h.main->hud_layer->add_child(std::move(owned));
  h.frame();
  EXPECT_EQ(hud_note->font_size(), 22);
}

TEST(RunControllerQuality, ChangeRunsControllerPolicyThenRootScale) {
  RunHarness h;
  // Set before boot, since the start reads it to choose the phone values.
  h.display.touch_screen = true;
  h.boot();
  // "auto" on a touch screen.
  EXPECT_TRUE(SettingsStore::reduced_visuals);
  EXPECT_EQ(h.display.scaling, ContentScaling::Image);
  EXPECT_EQ(h.display.frame_cap, 60);
  EXPECT_DOUBLE_EQ(h.root->render_scale(), 0.67);
  EXPECT_EQ(h.tree.physics_ticks_per_second(), 30);
  // 1280 x 0.67 = 857.6 and 720 x 0.67 = 482.4, so the view is 858x482.
  EXPECT_EQ(h.root->world_viewport->pixel_size(), Vec2(std::round(1280 * 0.67f), std::round(720 * 0.67f)));

  // Two changes show that the values move in both directions: the ticks go 30, 60, 20 and the
  // scale 0.67, 1.0, 0.5.
  h.services.settings->set_render_quality("quality");
  EXPECT_FALSE(SettingsStore::reduced_visuals);
  EXPECT_EQ(h.display.scaling, ContentScaling::Drawing);
  EXPECT_DOUBLE_EQ(h.root->render_scale(), 1.0);
  EXPECT_EQ(h.tree.physics_ticks_per_second(), 60);
  EXPECT_EQ(h.tree.fixed_step().max_steps(), 8);
  EXPECT_EQ(h.display.frame_cap, 60);  // the phone cap is never lifted

  h.services.settings->set_render_quality("performance");
  EXPECT_TRUE(SettingsStore::reduced_visuals);
  EXPECT_EQ(h.tree.physics_ticks_per_second(), 20);
  EXPECT_EQ(h.tree.fixed_step().max_steps(), 3);
  // The root read the image scaling the controller had just set: the basis is the logical canvas.
  EXPECT_EQ(h.root->world_viewport->pixel_size(), Vec2(640, 360));
  EXPECT_EQ(h.root->world_image->size, Vec2(1280, 720));
}

TEST(RunControllerQuality, DesktopPerformanceAndSameValueChangesNothing) {
  RunHarness h;
  h.display.width = 2560;
  h.display.height = 1440;
  h.boot();
  EXPECT_FALSE(SettingsStore::reduced_visuals);
  EXPECT_EQ(h.root->world_viewport->pixel_size(), Vec2(2560, 1440));  // drawing-scaled: window pixels
  // With image scaling the size starts from the 1280x720 canvas, not the window: half of it is
  // 640x360, although the window is 2560x1440. Without a touch screen the ticks stay at 60 and the
  // frame cap at 0.
  h.services.settings->set_render_quality("performance");
  EXPECT_TRUE(SettingsStore::reduced_visuals);
  EXPECT_EQ(h.display.scaling, ContentScaling::Image);
  EXPECT_EQ(h.tree.physics_ticks_per_second(), 60);
  EXPECT_EQ(h.display.frame_cap, 0);
  EXPECT_EQ(h.root->world_viewport->pixel_size(), Vec2(640, 360));

  // A marker value: a reset of the adaptive scale would put the count back to zero.
  h.root->adaptive.sample_frames = 5;
  h.services.settings->set_render_quality("performance");  // already set: no reset
  EXPECT_EQ(h.root->adaptive.sample_frames, 5);
}

TEST(RunControllerQuality, AdaptiveScaleSamplesOnlyLivePlay) {
  RunHarness h;
  h.display.touch_screen = true;
  h.boot();
  // 3 s at 15 fps would be enough for a step down if camp frames were sampled.
  h.frames_for(3.0, 1.0 / 15.0);  // slow frames in the camp never move the scale
  EXPECT_DOUBLE_EQ(h.root->render_scale(), 0.67);
  h.screens->camp_screen->play_pressed.emit();
  ASSERT_EQ(h.main->game_state, GameState::Playing);
  // One slow sample fits into 1.6 s: 0.67 - 0.125 = 0.545, and the view becomes 698x392 from 697.6
  // and 392.4.
  h.frames_for(1.6, 1.0 / 15.0);
  EXPECT_DOUBLE_EQ(h.root->render_scale(), 0.545);
  EXPECT_EQ(h.tree.physics_ticks_per_second(), 20);
  EXPECT_EQ(h.root->world_viewport->pixel_size(), Vec2(std::round(1280 * 0.545f), std::round(720 * 0.545f)));
}

TEST(RunControllerQuality, GraphicsBlockFollowsAndSetsTheQuality) {
  RunHarness h;
  // Stored before boot, so the selector has to pick up an existing value.
  h.services.settings->set_render_quality("performance");
  h.boot();
  OptionList* selector = h.main->settings_render_quality;
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->name(), "RenderQuality");
  EXPECT_EQ(selector->selected_value(), "performance");
  EXPECT_EQ(selector->item(0).text, "Auto (adapts on phones)");
  EXPECT_EQ(h.main->settings_layer->find<Label>("BuildLine")->text(), "v0.23.0 \u00b7 build 56");
  // Index 2 is "quality". The choice travels from the selector to the settings store and on to the
  // controller and the root, so the static flag and the scale have changed by the time the call
  // returns, without a frame.
  selector->set_selected(2);
  EXPECT_EQ(h.services.settings->render_quality(), "quality");
  EXPECT_FALSE(SettingsStore::reduced_visuals);
  EXPECT_DOUBLE_EQ(h.root->render_scale(), 1.0);
  // Reachable from the camp, and closing it gives the camp back.
  h.main->menu_layer->find<Button>("MenuSettingsButton")->pressed.emit();
  EXPECT_TRUE(h.main->settings_layer->visible());
  EXPECT_FALSE(h.tree.paused());  // the camp is never paused
  // The action that opens the build menu during a run closes the settings here.
  h.press("toggle_build_menu");
  EXPECT_FALSE(h.main->settings_layer->visible());
}
