// A whole first window of a chapter-0 run, headless: enemies die, their gold,
// gear and essence fly to the hero and are collected, and at 300 s of run
// time the first checkpoint banks the gold and gear of [0, 300) s and says so.
// The moment of the checkpoint is drawn with the real art and saved as
// <build>/l2_checkpoint_300s.png.
#include <SDL.h>
#include <SDL_image.h>

#include <map>

#include "common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "presentation/sprite_textures.h"
#include "run/expedition_chapters.h"
#include "run/vorn_enemy.h"
#include "run_loot/run_loot_fixture.h"

namespace vg::loot_test {
namespace {

// The player circles the arena's middle and steps away from what comes close,
// so kills happen at a distance and their drops have to fly.
void kite(Input& input, Vec2 hero, const std::vector<VornEnemy*>& enemies) {
  Vec2 away;
  for (const VornEnemy* e : enemies) {
    const Vec2 d = hero - e->position;
    const float len = d.length();
    if (len > 1e-3f && len < 260.0f) away += d / (len * len) * 260.0f;
  }
  const float r = hero.length();
  const Vec2 radial = r > 1e-3f ? hero / r : Vec2(1, 0);
  const Vec2 dir = (away * 2.0f + Vec2(-radial.y, radial.x) + radial * ((520.0f - r) / 260.0f)).normalized();
  const std::pair<const char*, float> axes[4] = {{"p1_left", std::max(0.0f, -dir.x)},
                                                 {"p1_right", std::max(0.0f, dir.x)},
                                                 {"p1_up", std::max(0.0f, -dir.y)},
                                                 {"p1_down", std::max(0.0f, dir.y)}};
  for (const auto& [action, strength] : axes) {
    if (strength > 0.01f) {
      input.action_press(action, strength);
    } else {
      input.action_release(action);
    }
  }
}

TEST_F(LootRun, ChapterZeroBanksItsFirstWindowAt300SecondsWithLootFlying) {
  main->_select_dungeon(0);
  main->autoplay_first_card = true;
  start_solo();
  VornHero* h0 = hero();
  h0->pickup_radius = 420.0f;  // drops of kills in shooting range fly in
  const std::int64_t gold_before = profile().gold();
  const std::size_t items_before = profile().inventory().size();

  std::map<ObjectId, float> last_distance;
  int flying_gold = 0, flying_items = 0;
  std::string toast_at_300;
  while (main->elapsed < 300.0 && main->game_state != GameState::Result) {
    if (main->game_state == GameState::LevelUp) main->_autoplay_level_up();
    const std::int64_t saved = main->checkpoint_last_saved_index;
    kite(h.input, h0->position, main->enemy_registry.enemies());
    h.frame();
    if (saved == 0 && main->checkpoint_last_saved_index == 1) toast_at_300 = toast_text();
    for (LootPickup* p : pickups()) {
      if (p->pickup_kind != "gold" && p->pickup_kind != "item") continue;
      const float d = p->position.distance_to(h0->position);
      auto it = last_distance.find(p->object_id());
      if (it != last_distance.end() && d < it->second - 1.0f) (p->pickup_kind == "gold" ? flying_gold : flying_items)++;
      last_distance[p->object_id()] = d;
    }
  }
  // One more frame takes the tick at 300 s.
  for (int i = 0; i < 3 && main->checkpoint_last_saved_index == 0; ++i) {
    h.frame();
    if (main->checkpoint_last_saved_index == 1) toast_at_300 = toast_text();
  }
  ASSERT_EQ(main->game_state, GameState::Playing);
  EXPECT_GT(main->total_enemies_defeated, 100);
  EXPECT_GT(flying_gold, 0) << "no gold flew to the hero";
  EXPECT_GT(flying_items, 0) << "no gear flew to the hero";
  EXPECT_GT(main->run_gold_collected, 0);
  EXPECT_GT(main->run_items_collected, 0);
  ASSERT_EQ(main->checkpoint_last_saved_index, 1);
  EXPECT_EQ(toast_at_300, "CHECKPOINT 1: LOOT SAVED");

  // The profile holds what was collected before 300 s, in memory and on the disk.
  const Record entry = run_entry();
  ASSERT_EQ(entry["receipts"].size(), 1u);
  const Record receipt = entry["receipts"].begin().value();
  std::int64_t gold_before_300 = 0;
  std::size_t items_before_300 = 0;
  for (const auto& [id, event] : entry["events"].items()) {
    if (event.value("collected_elapsed", 1e9) >= 300.0) continue;
    EXPECT_EQ(event.value("status", ""), "banked") << id;
    if (event.value("kind", "") == "gold") gold_before_300 += event.value("amount", std::int64_t{0});
    if (event.value("kind", "") == "item") ++items_before_300;
  }
  EXPECT_EQ(receipt.value("checkpoint", ""), "1");
  EXPECT_GT(gold_before_300, 0);
  EXPECT_EQ(receipt.value("gold", std::int64_t{-1}), gold_before_300);
  EXPECT_EQ(receipt["items"].size(), items_before_300);
  EXPECT_EQ(profile().gold(), gold_before + gold_before_300);
  EXPECT_EQ(profile().inventory().size(), items_before + items_before_300);
  profile().wait_for_writes();
  EXPECT_EQ(reloaded().value("gold", std::int64_t{-1}), gold_before + gold_before_300);

  // The moment, drawn.
  test::SoftwareRenderer target(1280, 720);
  ASSERT_NE(target.renderer, nullptr);
  {
    FontCache fonts(target.renderer, VG_RESOURCE_DIR);
    TextureCache textures(target.renderer, VG_RESOURCE_DIR);
    SpriteTextures::install(&textures);
    Canvas canvas(target.renderer, &fonts);
    // Loot lying around the hero for the picture, and some on its way in.
    h.input.action_release("p1_left");
    h.input.action_release("p1_right");
    h.input.action_release("p1_up");
    h.input.action_release("p1_down");
    h0->pickup_radius = 160.0f;
    main->_generate_enemy_loot(1, h0->position + Vec2{260, -140}, 4, true);
    main->_spawn_loot_pickup("gold", Record{{"amount", 3}, {"event_id", "shot-gold"}}, h0->position + Vec2{-200, 90});
    main->_spawn_loot_pickup("gold", Record{{"amount", 2}, {"event_id", "shot-gold-2"}}, h0->position + Vec2{150, -40});
    main->_spawn_loot_pickup("item", item_payload(item()), h0->position + Vec2{180, 120}, 1);
    main->_spawn_loot_pickup("item", item_payload(item()), h0->position + Vec2{-140, -60}, 1);
    main->_spawn_loot_pickup("heart", Record{{"heal_percent", 25.0}}, h0->position + Vec2{-260, -160});
    for (int i = 0; i < 12; ++i) h.frame();
    main->_show_loot_toast("CHECKPOINT 1: LOOT SAVED", Color::from_rgba8(0x8f, 0xe1, 0xbd));
    canvas.set_target(nullptr);
    canvas.clear(Color(0, 0, 0, 1));
    SceneRenderer scene;
    scene.draw(h.tree.root(), canvas);
    canvas.flush();
    const std::string out = std::string(VG_BINARY_DIR) + "/l2_checkpoint_300s.png";
    EXPECT_EQ(IMG_SavePNG(target.surface, out.c_str()), 0) << IMG_GetError();
    SpriteTextures::install(nullptr);
  }
}

}  // namespace
}  // namespace vg::loot_test
