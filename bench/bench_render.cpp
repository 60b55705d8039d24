// Drawing cost with the software renderer (the slowest backend the game runs on).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/pcg32.h"
#include "platform/render/canvas.h"
#include "platform/render/instance_batch.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/scrolling_cache.h"
#include "platform/render/shape_builder.h"
#include "platform/render/texture.h"
#include "platform/render/world_view.h"
#include "platform/scene/node_2d.h"
#include "platform/scene/scene_tree.h"

namespace {

struct SoftwareWindow {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ~SoftwareWindow() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

// A 4 × 4 sheet of 32 px cells with soft-edged discs.
std::shared_ptr<vg::Texture> make_sheet(SDL_Renderer* r) {
  std::vector<uint8_t> px(128 * 128 * 4);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const int cx = x % 32 - 16, cy = y % 32 - 16;
      const int d2 = cx * cx + cy * cy;
      uint8_t* p = &px[(y * 128 + x) * 4];
      p[0] = static_cast<uint8_t>(60 + (x / 32) * 60);
      p[1] = static_cast<uint8_t>(60 + (y / 32) * 60);
      p[2] = 200;
      p[3] = d2 < 196 ? 255 : d2 < 256 ? 128 : 0;
    }
  return vg::Texture::from_rgba(r, 128, 128, px.data(), vg::TextureFilter::Nearest);
}

struct Sprite {
  vg::Rect2 dest;
  int cell;
  float rotation;
};

std::vector<Sprite> scatter(int count, vg::Vec2 area) {
  vg::Pcg32 rng(7);
  std::vector<Sprite> out;
  for (int i = 0; i < count; ++i)
    out.push_back({{rng.range_float(0, area.x - 24), rng.range_float(0, area.y - 24), 24, 24}, static_cast<int>(rng.range_int(0, 15)),
                   (i % 4 == 0) ? rng.range_float(0, 6.28f) : 0.0f});
  return out;
}

// 10,000 sprites from one atlas, drawn through a world view at the given
// render scale and shown through a full-window image: one frame per iteration.
void BM_WorldViewQuads(benchmark::State& state) {
  SoftwareWindow win;
  const float scale = static_cast<float>(state.range(1)) / 100.0f;
  auto sheet = make_sheet(win.renderer);
  const vg::Atlas atlas = vg::Atlas::grid(sheet, 4, 4);
  const std::vector<Sprite> sprites = scatter(static_cast<int>(state.range(0)), {1280, 720});

  vg::SceneTree tree;
  auto* view = tree.root()->emplace_child<vg::WorldView>();
  view->set_logical_size({1280, 720});
  view->resize_for({1280, 720}, scale);
  view->camera().set_target({640, 360});
  auto* world = view->emplace_child<vg::Node2D>("World");
  world->set_draw_callback([&](vg::Canvas& c) {
    vg::SpriteStyle style;
    for (const Sprite& s : sprites) {
      style.rotation = s.rotation;
      c.draw_region(atlas.region(s.cell), s.dest, style);
    }
  });
  auto* image = tree.root()->emplace_child<vg::WorldImage>();
  image->set_view(view);
  image->size = {1280, 720};

  vg::Canvas canvas(win.renderer, nullptr);
  vg::SceneRenderer renderer;
  for (auto _ : state) {
    canvas.set_target(nullptr);
    canvas.clear(vg::Color{0, 0, 0, 1});
    renderer.draw(tree.root(), canvas);
    SDL_RenderFlush(win.renderer);
  }
  state.counters["batches/frame"] = benchmark::Counter(static_cast<double>(canvas.take_batch_count()) / state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldViewQuads)->Args({10000, 100})->Args({10000, 67})->Args({10000, 50})->Unit(benchmark::kMillisecond);

// The canvas's own cost: building and sending the batch, without the world view.
void BM_CanvasQuadsOnly(benchmark::State& state) {
  SoftwareWindow win;
  auto sheet = make_sheet(win.renderer);
  const vg::Atlas atlas = vg::Atlas::grid(sheet, 4, 4);
  const std::vector<Sprite> sprites = scatter(static_cast<int>(state.range(0)), {1280, 720});
  vg::Canvas canvas(win.renderer, nullptr);
  for (auto _ : state) {
    for (const Sprite& s : sprites) canvas.draw_region(atlas.region(s.cell), s.dest);
    canvas.flush();
    SDL_RenderFlush(win.renderer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CanvasQuadsOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

// 10,000 animated instances of one atlas quad (the batched enemy path), into
// a world-view-sized target at full scale.
void BM_InstanceBatch(benchmark::State& state) {
  SoftwareWindow win;
  auto sheet = make_sheet(win.renderer);
  vg::RenderTarget target(win.renderer, 1280, 720);
  vg::InstanceBatch batch;
  batch.set_texture(sheet.get());
  batch.set_atlas_grid(4, 4);
  batch.set_quad({-12, -12, 24, 24});
  const std::vector<Sprite> sprites = scatter(static_cast<int>(state.range(0)), {1280, 720});
  batch.resize(static_cast<int>(sprites.size()));
  for (size_t i = 0; i < sprites.size(); ++i) {
    batch.instance(static_cast<int>(i)).transform = vg::Transform2D::translation(sprites[i].dest.center());
    batch.instance(static_cast<int>(i)).custom[0] = static_cast<float>(sprites[i].cell);
  }
  vg::Canvas canvas(win.renderer, nullptr);
  canvas.set_target(&target);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < batch.instance_count(); ++i) batch.instance(i).custom[0] = static_cast<float>((i + frame) % 16);
    ++frame;
    canvas.clear(vg::Color{0, 0, 0, 1});
    batch.draw(canvas);
    canvas.flush();
    SDL_RenderFlush(win.renderer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InstanceBatch)->Arg(10000)->Unit(benchmark::kMillisecond);

// Building the meshes of a frame's worth of effect shapes (discs, rings, trails), with
// hard edges (0) and with the one-pixel feather (1).
void BM_ShapeMeshes(benchmark::State& state) {
  vg::ShapeBuilder b;
  b.feather = static_cast<float>(state.range(0));
  const std::vector<vg::Vec2> trail{{0, 0}, {12, 4}, {24, 6}, {36, 5}, {48, 1}};
  for (auto _ : state) {
    b.clear();
    for (int i = 0; i < 200; ++i) {
      const vg::Vec2 c{static_cast<float>(i % 40) * 30.0f, static_cast<float>(i / 40) * 30.0f};
      b.add_circle(c, 3.0f + static_cast<float>(i % 7), vg::Color{1, 1, 1, 1});
      b.add_ring(c, 12.0f, 14.0f, vg::Color{1, 1, 1, 0.7f});
      b.add_polyline(trail, vg::Color{0.35f, 1, 0.81f, 0.55f}, 2.0f);
    }
    benchmark::DoNotOptimize(b.vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(BM_ShapeMeshes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The run's ground under a camera moving at a walk (4 units a frame): a picture
// stretched over an arena far larger than the window, then a translucent detail
// tile repeated over it at one texel per world unit. range(0): 0 drawn each
// frame, 1 kept in a scrolling picture, 2 drawn each frame without cutting the
// pictures to the window (how the canvas sent them before).
void BM_GroundFrame(benchmark::State& state) {
  SoftwareWindow win;
  std::vector<uint8_t> base_px(330 * 540 * 4), detail_px(512 * 512 * 4);
  vg::Pcg32 rng(3);
  for (std::size_t i = 0; i < base_px.size(); i += 4) {
    base_px[i] = static_cast<uint8_t>(40 + rng.range_int(0, 30));
    base_px[i + 1] = static_cast<uint8_t>(90 + rng.range_int(0, 40));
    base_px[i + 2] = 60;
    base_px[i + 3] = 255;
  }
  for (std::size_t i = 0; i < detail_px.size(); i += 4) {
    detail_px[i] = detail_px[i + 1] = detail_px[i + 2] = static_cast<uint8_t>(rng.range_int(0, 255));
    detail_px[i + 3] = static_cast<uint8_t>(rng.range_int(0, 1) ? 60 : 0);
  }
  auto base = vg::Texture::from_rgba(win.renderer, 330, 540, base_px.data());
  auto detail = vg::Texture::from_rgba(win.renderer, 512, 512, detail_px.data());
  const vg::Rect2 arena{-2600, -3300, 5200, 6600};
  const auto paint = [&](vg::Canvas& c) {
    vg::SpriteStyle opaque;
    opaque.blend = vg::BlendMode::Opaque;
    c.draw_texture_rect(*base, arena, opaque);
    for (float y = arena.top(); y < arena.bottom(); y += 512)
      for (float x = arena.left(); x < arena.right(); x += 512) c.draw_texture_rect(*detail, {x, y, 512, 512});
  };
  vg::Canvas canvas(win.renderer, nullptr);
  vg::ScrollingCache cache;
  const int mode = static_cast<int>(state.range(0));
  int frame = 0;
  for (auto _ : state) {
    canvas.set_target(nullptr);
    canvas.set_clip_quads(mode != 2);
    const vg::Vec2 camera{static_cast<float>(frame % 600) * 4.0f - 1200.0f, 300.0f};
    ++frame;
    canvas.push_transform(vg::Transform2D::translation({640, 360}) * vg::Transform2D::scaling({0.92f, 0.92f}) *
                          vg::Transform2D::translation(-camera));
    if (mode != 1 || !cache.draw(canvas, 1, arena, paint)) paint(canvas);
    canvas.pop_transform();
    canvas.flush();
    SDL_RenderFlush(win.renderer);
  }
  state.counters["paints"] = static_cast<double>(cache.paints());
}
BENCHMARK(BM_GroundFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
