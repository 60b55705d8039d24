// Ordinary enemies drawn on the software renderer: 5,000 per frame with the
// batched enemy renderer (one mesh per kind) against one sprite node each through
// the scene renderer, same enemies, same frames, same art.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/pcg32.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "presentation/enemy_animation_sprite.h"
#include "presentation/mob_batch_renderer.h"
#include "presentation/sprite_textures.h"

namespace {

constexpr int kEnemies = 5000;

struct Horde : vg::MobRoster {
  struct Mob {
    vg::Node2D* body;
    vg::EnemyAnimationSprite* sprite;
    int kind;
  };
  std::size_t mob_count() const override { return mobs.size(); }
  bool mob_at(std::size_t i, vg::MobRecord& out) override {
    const Mob& m = mobs[i];
    out.instance_id = m.body->object_id();
    out.kind = m.kind;
    out.tint = m.body->modulate;
    out.sprite = m.sprite;
    return true;
  }
  bool consume_batch_relocation(std::size_t) override { return false; }
  std::vector<Mob> mobs;
};

struct Stage {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  std::unique_ptr<vg::FontCache> fonts = std::make_unique<vg::FontCache>(renderer, VG_RESOURCE_DIR);
  std::unique_ptr<vg::TextureCache> textures = std::make_unique<vg::TextureCache>(renderer, VG_RESOURCE_DIR);
  std::unique_ptr<vg::Canvas> canvas = std::make_unique<vg::Canvas>(renderer, fonts.get());
  vg::Node2D root{"World"};
  Horde horde;
  vg::MobBatchRenderer* batches = nullptr;
  bool reduced = false;

  // `size` scales the game's display heights (1: as in a run).
  Stage(bool batched, float size) : reduced(batched) {
    vg::SpriteTextures::install(textures.get());
    vg::Pcg32 rng(11);
    for (int i = 0; i < kEnemies; ++i) {
      const int kind = static_cast<int>(rng.range_int(0, 2));
      auto* body = root.emplace_child<vg::Node2D>("Enemy");
      body->position = {rng.range_float(20, 1260), rng.range_float(30, 710)};
      auto* s = body->emplace_child<vg::EnemyAnimationSprite>();
      s->configure(kind, (kind == 0 ? 76.0f : 70.0f) * size);
      s->position = {0, kind == 0 ? -16.0f : -9.0f};
      s->flip_h = i % 2 == 0;
      horde.mobs.push_back({body, s, kind});
    }
    // Room for the whole horde, so both sides draw every enemy.
    batches = root.emplace_child<vg::MobBatchRenderer>(kEnemies);
    batches->world = &horde;
    batches->set_reduced_visuals_source(&reduced);
  }
  ~Stage() {
    vg::SpriteTextures::install(nullptr);
    root.remove_child(batches);
    canvas.reset();
    textures.reset();
    fonts.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // One frame: every enemy steps its walk cycle, the batches refill, the scene is drawn.
  void frame(int n) {
    for (std::size_t i = 0; i < horde.mobs.size(); ++i) horde.mobs[i].sprite->set_frame_index(n + static_cast<int>(i));
    batches->sync_instances();
    canvas->set_target(nullptr);
    canvas->clear(vg::Color(0.18f, 0.36f, 0.29f, 1));
    scene.draw(&root, *canvas);
    canvas->flush();
  }
  vg::SceneRenderer scene;
};

void run(benchmark::State& state, bool batched) {
  Stage stage(batched, static_cast<float>(state.range(0)) / 100.0f);
  int n = 0;
  int draws = 0;
  for (auto _ : state) {
    stage.frame(n++);
    draws = stage.canvas->take_batch_count();
  }
  state.counters["draw_calls"] = draws;
  state.counters["enemies"] = kEnemies;
  state.counters["nodes_drawn"] = stage.scene.drawn_nodes();
}

void BM_Enemies5000OneSpriteEach(benchmark::State& state) { run(state, false); }
void BM_Enemies5000Batched(benchmark::State& state) { run(state, true); }

// Argument: display size in percent of the run's. At full size the software
// rasteriser's pixel fill dominates both; at a quarter the per-sprite cost shows.
BENCHMARK(BM_Enemies5000OneSpriteEach)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Enemies5000Batched)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
