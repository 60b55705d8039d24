// Draws a scripted moment of a run with the real art on the software renderer and
// saves it as <build>/presentation_scene.png (and a close-up of the heroes beside it): two dressed heroes (one walking, one
// in the split run-attack pose), every enemy kind on its own sprite and in batches,
// both projectiles, damage numbers, a magnet sweep and the partner marker.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "common/software_renderer.h"

#include <memory>
#include <string>
#include <vector>

#include "loot/vorn_item_catalog.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "platform/scene/canvas_layer.h"
#include "presentation/combat_feedback.h"
#include "presentation/enemy_animation_sprite.h"
#include "presentation/hero_animation_sprite.h"
#include "presentation/magnet_sweep_effect.h"
#include "presentation/mob_batch_renderer.h"
#include "presentation/projectile_animation_sprite.h"
#include "presentation/sprite_textures.h"
#include "presentation/teammate_indicator.h"

namespace vg {
namespace {

constexpr int W = 1280;
constexpr int H = 720;

struct SceneRoster : MobRoster {
  struct Mob {
    Node2D* body;
    EnemyAnimationSprite* sprite;
    int kind;
    bool elite;
  };
  std::size_t mob_count() const override { return mobs.size(); }
  bool mob_at(std::size_t i, MobRecord& out) override {
    const Mob& m = mobs[i];
    out.instance_id = m.body->object_id();
    out.kind = m.kind;
    out.elite = m.elite;
    out.tint = m.body->modulate;
    out.sprite = m.sprite;
    return true;
  }
  bool consume_batch_relocation(std::size_t) override { return false; }
  std::vector<Mob> mobs;
};

struct SceneWorld : IndicatorWorld {
  void fill_indicator_state(IndicatorWorldState& out) const override {
    out.playing = true;
    out.online_mode = true;
    out.heroes = {{true, 1, true, {400, 420}}, {false, 2, false, {1500, 120}}};
  }
};

TEST(SceneScreenshot, ScriptedRunMomentIsDrawnAndSaved) {
  ASSERT_TRUE(VornItemCatalog::load(VG_RESOURCE_DIR));
  test::SoftwareRenderer target(W, H);
  SDL_Surface* surface = target.surface;
  SDL_Renderer* renderer = target.renderer;
  ASSERT_NE(renderer, nullptr);
  {
    FontCache fonts(renderer, VG_RESOURCE_DIR);
    TextureCache textures(renderer, VG_RESOURCE_DIR);
    SpriteTextures::install(&textures);
    Canvas canvas(renderer, &fonts);

    Node2D root("World");
    auto* ground = root.emplace_child<Node2D>("Ground");
    ground->z_index = -10;
    ground->set_draw_callback([](Canvas& c) {
      c.fill_rect({0, 0, W, H}, Color::hex("2f5d4a"));
      for (int i = 0; i < 14; ++i)
        c.fill_circle({static_cast<float>(60 + i * 95), static_cast<float>(80 + (i * 137) % 560)}, 30,
                      Color::hex("3a6d56"));
    });

    // Heroes: Revorad walking, Rivuvovu running while attacking, both dressed.
    auto* revorad = root.emplace_child<HeroAnimationSprite>("Revorad");
    revorad->configure(0, 126.0f);
    revorad->apply_equipment(
        std::vector<std::string>{"sunstring_bow", "dawnleaf_hood", "ranger_bloomcoat", "dewstep_boots", "amberfire_locket"});
    revorad->set_walk_frame(2);
    revorad->position = {400, 385};
    auto* rivuvovu = root.emplace_child<HeroAnimationSprite>("Rivuvovu");
    rivuvovu->configure(1, 126.0f);
    rivuvovu->apply_equipment(
        std::vector<std::string>{"moonwell_crook", "mooncap_cowl", "elderbark_mantle", "mossroot_treads", "sporeweave_wraps"});
    rivuvovu->set_run_attack_frame(1, 3, false, true);
    rivuvovu->position = {560, 385};

    // Enemies on their own sprites: every kind, walking and attacking, an elite.
    SceneRoster roster;
    auto add_enemy = [&](int kind, Vec2 at, bool elite, int frame, bool attack, bool flip) {
      auto* body = root.emplace_child<Node2D>("Enemy");
      body->position = at;
      auto* s = body->emplace_child<EnemyAnimationSprite>();
      s->configure(kind, elite ? 112.0f : (kind == 0 ? 76.0f : 70.0f));
      s->position = {0, kind == 0 ? -16.0f : -9.0f};
      if (attack) s->set_attack_frame(frame);
      else s->set_frame_index(frame);
      s->flip_h = flip;
      if (elite) body->modulate = Color(1.0f, 0.73f, 0.92f);
      roster.mobs.push_back({body, s, kind, elite});
    };
    add_enemy(0, {820, 330}, false, 1, false, false);
    add_enemy(0, {940, 330}, false, 3, true, true);  // mid-leap, flipped
    add_enemy(1, {1060, 330}, false, 2, false, true);
    add_enemy(2, {1180, 320}, false, 4, false, false);
    add_enemy(1, {1000, 470}, true, 0, false, true);
    // A crowd drawn by the batches (reduced visuals).
    for (int i = 0; i < 24; ++i) {
      const int kind = i % 3;
      add_enemy(kind, {static_cast<float>(100 + (i % 12) * 95), static_cast<float>(590 + (i / 12) * 70)}, false, i % 6,
                kind == 0 && i % 2 == 0, i % 4 == 1);
    }
    bool reduced = true;
    auto* batches = root.emplace_child<MobBatchRenderer>();
    batches->world = &roster;
    batches->set_reduced_visuals_source(&reduced);
    // Only the crowd is batched here: the showcase row keeps its sprites.
    for (std::size_t i = 0; i < 5; ++i) roster.mobs[i].elite = true;
    batches->sync_instances();
    for (std::size_t i = 0; i < 5; ++i) roster.mobs[i].elite = i == 4;

    // Shots: arrows from Revorad, spores from Rivuvovu.
    for (int i = 0; i < 4; ++i) {
      auto* arrow = root.emplace_child<ProjectileAnimationSprite>();
      arrow->configure(0, 36.0f);
      arrow->set_frame_index(i);
      arrow->position = {470.0f + 70.0f * static_cast<float>(i), 250.0f - 12.0f * static_cast<float>(i)};
      auto* spore = root.emplace_child<ProjectileAnimationSprite>();
      spore->configure(1, 40.0f);
      spore->set_frame_index(i);
      spore->position = {640.0f + 60.0f * static_cast<float>(i), 440.0f + 10.0f * static_cast<float>(i)};
    }

    // Damage numbers, a magnet sweep on its way, the partner marker in the HUD.
    Pcg32 rng(3);
    auto* numbers = root.emplace_child<CombatFeedback>();
    numbers->rng = &rng;
    numbers->hit({820, 300}, 18.0f);
    numbers->hit({940, 300}, 24.3f);
    numbers->hit({1060, 300}, 7.0f);
    numbers->hit({1000, 420}, 31.6f);
    numbers->hit({400, 330}, 11.0f, true);
    numbers->process(0.2);
    auto* sweep = root.emplace_child<MagnetSweepEffect>();
    std::vector<Vec2> essence;
    for (int i = 0; i < 40; ++i)
      essence.push_back({static_cast<float>(150 + (i * 53) % 300), static_cast<float>(120 + (i * 37) % 180)});
    sweep->setup(essence, {400, 385});
    sweep->process(0.2);
    auto* hud = root.emplace_child<CanvasLayer>("HUD", 5);
    SceneWorld world;
    auto* marker = hud->emplace_child<TeammateIndicator>();
    marker->world = &world;
    marker->area_size = {W, H};
    marker->refresh();
    ASSERT_TRUE(marker->marker_visible());

    canvas.set_target(nullptr);
    canvas.clear(Color(0, 0, 0, 1));
    SceneRenderer scene;
    scene.draw(&root, canvas);
    canvas.flush();
    const int batches_sent = canvas.take_batch_count();

    EXPECT_EQ(batches->visible_instances(0) + batches->visible_instances(1) + batches->visible_instances(2), 24);
    for (int k = 0; k < 3; ++k) EXPECT_GT(batches->mesh(k).indices.size(), 0u) << k;
    EXPECT_GT(batches_sent, 3);

    // The heroes' bodies are painted over the ground at their centres.
    auto pixel = [&](int x, int y) {
      Uint32 p = 0;
      const SDL_Rect r{x, y, 1, 1};
      SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &p, 4);
      return p & 0xffffffu;
    };
    const Uint32 ground_colour = 0x2f5d4a;
    EXPECT_NE(pixel(400, 395), ground_colour);
    EXPECT_NE(pixel(560, 395), ground_colour);

    const std::string out = std::string(VG_BINARY_DIR) + "/presentation_scene.png";
    EXPECT_EQ(IMG_SavePNG(surface, out.c_str()), 0) << IMG_GetError();

    // A close-up of the two heroes (3×) to look at the overlays and the waist cut.
    canvas.set_target(nullptr);
    canvas.clear(Color(0, 0, 0, 1));
    scene.draw(&root, canvas, Transform2D::translation({-1050, -915}) * Transform2D::scaling({3, 3}).translated({0, 0}));
    canvas.flush();
    const std::string zoom = std::string(VG_BINARY_DIR) + "/presentation_scene_heroes.png";
    EXPECT_EQ(IMG_SavePNG(surface, zoom.c_str()), 0) << IMG_GetError();
    SpriteTextures::install(nullptr);
  }
}

}  // namespace
}  // namespace vg
