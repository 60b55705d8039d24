// Ability effects at their worst: the full cap of 48 effects drawn on the
// software renderer with the living footprint and with reduced visuals, and the
// spore caster's layer stepping with four clouds and every enemy infected in a
// crowd of 60 and of 260.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/pcg32.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "presentation/ability_vfx.h"
#include "presentation/sprite_textures.h"
#include "run/actor_owner.h"
#include "run/registry_class_directory.h"
#include "run/spore_bloom_effects.h"
#include "run/vorn_class_registry.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace {

using vg::AbilityShape;
using vg::AbilityVfx;
using vg::Vec2;

// Members are built in declaration order, and that order matters: the software renderer draws into
// the surface, so no window is needed, and both caches and the canvas are built on that renderer.
// The surface and renderer are plain SDL pointers, which the destructor has to release by hand.
struct EffectStage {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  std::unique_ptr<vg::FontCache> fonts = std::make_unique<vg::FontCache>(renderer, VG_RESOURCE_DIR);
  std::unique_ptr<vg::TextureCache> textures = std::make_unique<vg::TextureCache>(renderer, VG_RESOURCE_DIR);
  std::unique_ptr<vg::Canvas> canvas = std::make_unique<vg::Canvas>(renderer, fonts.get());
  std::unique_ptr<vg::Node2D> root = std::make_unique<vg::Node2D>("World");
  bool reduced = false;

  explicit EffectStage(bool reduced_visuals) : reduced(reduced_visuals) {
    vg::SpriteTextures::install(textures.get());
    // AbilityVfx is handed the address of this member, not its value, so the stage must stay where
    // it was built for as long as the source is installed.
    AbilityVfx::set_reduced_visuals_source(&reduced);
    const char* ids[] = {"thorn_halo", "root_pulse", "spore_field", "vorn_nova", "gravity_well", "healing_rain",
                         "time_bloom", "meteor_garden", "bramble_mine", "starfall_covenant"};
    // The fixed seed gives both variants the same layout, so only the visuals setting differs
    // between them. Each position keeps its centre at least 100 pixels inside the 1280 by 720
    // surface, though wide shapes may still reach past the edge.
    vg::Pcg32 rng(5);
    for (int i = 0; i < AbilityVfx::MAX_ACTIVE_EFFECTS; ++i) {
      const Vec2 at{rng.range_float(100, 1180), rng.range_float(100, 620)};
      switch (i % 4) {
        case 0:
          AbilityVfx::spawn(root.get(), ids[i % 10], at, 220.0f, 100.0f);
          break;
        case 1:
          AbilityVfx::spawn_shape(root.get(), "moon_boomerang", at, AbilityShape::ring(160, 110), 100.0f);
          break;
        case 2:
          AbilityVfx::spawn_shape(root.get(), "petal_fan", at, AbilityShape::cone(200, 0.6f, 0.3f * i), 100.0f);
          break;
        default:
          // Only i % 4 == 3 gets here, so i % 8 is either 3 or 7: i = 3 spawns a sunbeam, i = 7 a
          // chain_bolt, i = 11 a sunbeam again.
          AbilityVfx::spawn_shape(root.get(), i % 8 == 3 ? "sunbeam" : "chain_bolt", at,
                                  AbilityShape::line(320, 26, 0.4f * i), 100.0f);
          break;
      }
    }
  }
  // The order is deliberate. The effects go first, while the textures and the flag they may use
  // are still installed. The two global hooks are then cleared before the cache and flag they
  // point to disappear. Whatever was built on the renderer goes before the renderer, and the
  // surface it draws into goes last.
  ~EffectStage() {
    root.reset();
    AbilityVfx::set_reduced_visuals_source(nullptr);
    vg::SpriteTextures::install(nullptr);
    canvas.reset();
    textures.reset();
    fonts.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

void BM_AbilityEffectsDrawFullCap(benchmark::State& state) {
  EffectStage stage(state.range(0) != 0);
  vg::SceneRenderer scene;
  for (auto _ : state) {
    // Nothing else advances the effects here, so each one is stepped by hand. The unchecked cast
    // holds because the root is only ever passed to AbilityVfx's own spawn calls; adding another
    // kind of node to it would break this loop.
    for (const auto& child : stage.root->children()) static_cast<AbilityVfx*>(child.get())->process(1.0 / 60.0);
    stage.canvas->set_target(nullptr);
    stage.canvas->clear(vg::Color(0.1f, 0.2f, 0.15f, 1));
    scene.draw(stage.root.get(), *stage.canvas);
    // Flushing inside the loop charges queued drawing to the iteration that issued it.
    stage.canvas->flush();
  }
  state.SetLabel(state.range(0) ? "reduced visuals" : "living footprints");
}
BENCHMARK(BM_AbilityEffectsDrawFullCap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Area queries over a plain list, as the grid answers them.
struct Crowd : vg::ActorOwner {
  // This list owns the enemies, while the next one holds plain pointers to the same objects in the
  // same order for the queries to walk. Both must be filled together.
  std::vector<std::unique_ptr<vg::VornEnemy>> owned;
  std::vector<vg::VornEnemy*> enemies;
  vg::VornEnemy* find_nearest_enemy(Vec2, float) override { return nullptr; }
  // A linear scan that returns matches in list order, not by distance. The limit is tested before
  // each append, so a limit of 0 gives an empty list. The edge counts as inside: at radius 50 an
  // enemy offset by (30, 40) has a squared distance of 2500 and is taken.
  std::vector<vg::VornEnemy*> find_enemies_near(Vec2 origin, float radius, int limit) override {
    std::vector<vg::VornEnemy*> out;
    for (vg::VornEnemy* e : enemies) {
      if (static_cast<int>(out.size()) >= limit) break;
      if (!e->dead && origin.distance_squared_to(e->position) <= radius * radius) out.push_back(e);
    }
    return out;
  }
  vg::VornEnemy* find_projectile_hit(Vec2, float, const std::unordered_set<std::int64_t>&, Vec2) override {
    return nullptr;
  }
  Vec2 enemy_separation_vector(vg::VornEnemy&, float) override { return {}; }
  bool recycle_enemy_if_outside_views(vg::VornEnemy&) override { return false; }
  vg::VornHero* find_nearest_active_hero(Vec2) override { return nullptr; }
  vg::VornHero* find_personal_loot_hero(Vec2, int) override { return nullptr; }
  vg::VornHero* find_nearest_linked_hero(Vec2) override { return nullptr; }
  // Positions come back unchanged and nothing blocks, so terrain adds no cost or movement to the
  // measurement.
  Vec2 resolve_environment_position(Vec2 p, float) override { return p; }
  bool environment_blocks(Vec2) override { return false; }
  void show_combat_hit(Vec2, float, bool) override {}
  float party_xp_multiplier() override { return 1.0f; }
  bool submit_world_enemy_damage(vg::VornEnemy&, float, vg::VornHero*) override { return false; }
  bool submit_world_enemy_attack(vg::VornEnemy&, vg::VornHero&, float, const std::string&) override { return false; }
  bool submit_world_enemy_slow(vg::VornEnemy&, float, float, vg::VornHero*) override { return false; }
  bool submit_boss_damage(vg::VornEnemy&, float, vg::VornHero*) override { return false; }
  bool boss_is_replica() override { return false; }
  bool boss_attacks_allowed() override { return true; }
};

void BM_SporeBloomStep(benchmark::State& state) {
  // The benchmark library may call this function several times, for each crowd size and while it
  // settles the iteration count. The static makes the class file load once per process, ahead of
  // the hero's setup.
  static const bool loaded = [] {
    vg::VornClassRegistry::load_file(std::string(VG_SOURCE_DIR) + "/data/hero_classes.json");
    return true;
  }();
  (void)loaded;
  const int count = static_cast<int>(state.range(0));
  Crowd crowd;
  // With the same seed, the first 60 enemies of the larger crowd stand exactly where those of the
  // smaller one do.
  vg::Pcg32 rng(3);
  for (int i = 0; i < count; ++i) {
    auto e = std::make_unique<vg::VornEnemy>();
    e->position = {rng.range_float(-400, 400), rng.range_float(-300, 300)};
    e->health = e->max_health = 1.0e12f;  // never dies: the cost stays that of a full crowd
    e->owner = &crowd;
    crowd.enemies.push_back(e.get());
    crowd.owned.push_back(std::move(e));
  }
  auto hero = std::make_unique<vg::VornHero>();
  hero->setup(1, "Rivuvovu", 1);
  // The hero and enemies keep a plain pointer to the crowd. It is declared before the hero, so it
  // is destroyed after it.
  hero->owner = &crowd;
  vg::SporeBloomEffects* spores = vg::SporeBloomEffects::attach(*hero);
  int cast = 1;
  for (auto _ : state) {
    // Keep every enemy infected and four clouds open, as a long fight does.
    if (spores->infection_count() < count) {
      // A single lapsed infection is enough to bring on this refresh, and its cost is part of the
      // timed loop. Each refresh passes a new cast number, so its hits are not repeats of an
      // earlier cast.
      for (vg::VornEnemy* e : crowd.enemies) spores->on_projectile_hit(e, 5, cast, e->position);
      // The clouds open at x = -300, -100, 100 and 300, spread across the strip from -400 to 400
      // where the enemies stand.
      for (int c = 0; c < 4; ++c) spores->on_projectile_hit(nullptr, 7, cast, {-300.0f + 200.0f * c, 0.0f});
      ++cast;
    }
    spores->step(1.0f / 60.0f);
  }
  state.counters["infected"] = spores->infection_count();
  state.counters["clouds"] = spores->cloud_count();
  state.counters["damage"] = spores->damage_dealt;
  state.SetLabel(std::to_string(count) + " enemies, all infected, 4 clouds");
}
BENCHMARK(BM_SporeBloomStep)->Arg(60)->Arg(260)->Unit(benchmark::kMicrosecond);

}  // namespace
