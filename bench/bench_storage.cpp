/*
 * Times three things: saving a generated JSON text through an atomic file, running frames over a
 * flat scene tree, and running frames while nodes come and go. Each benchmark builds its fixture
 * before the timed loop, so setup stays out of the figures. The save benchmark rewrites one file
 * in its own temporary folder, and the two scene benchmarks fill their trees with the same small
 * node type.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "platform/storage/atomic_file.h"

namespace {

// A profile-sized document (about `bytes` long) that passes a brace check.
std::string document(std::size_t bytes) {
  std::string s = "{\"inventory\":[";
  while (s.size() < bytes) s += "{\"id\":\"0123456789abcdef\",\"item_level\":12,\"rarity\":\"epic\"},";
  // Overwrites the trailing comma of the last entry, so the list closes as valid JSON. Entries are
  // appended whole, so the text can end up to one entry (58 characters) past `bytes`.
  s.back() = ']';
  s += "}";
  return s;
}

void BM_AtomicProfileSave(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vornglade-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters in place, which is why the pattern is a
  // mutable string.
  const std::filesystem::path dir = ::mkdtemp(pattern.data());
  vg::AtomicFile file(dir / "vornglade_profile.json");
  file.set_validator([](std::string_view t) { return t.size() >= 2 && t.front() == '{' && t.back() == '}'; });
  const std::string text = document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(file.save(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AtomicProfileSave)->Arg(16 << 10)->Arg(512 << 10)->Unit(benchmark::kMillisecond);

class Ticker : public vg::Node {
 public:
  void process(double d) override { t += d; }
  void physics_process(double d) override { t += d; }
  double t = 0;
};

// One frame (process pass and one fixed-rate step) over a flat tree of nodes.
void BM_SceneFrame(benchmark::State& state) {
  vg::SceneTree tree;
  vg::Node* world = tree.root()->emplace_child<vg::Node>("World");
  for (int i = 0; i < state.range(0); ++i) world->emplace_child<Ticker>()->add_to_group("enemies");
  for (auto _ : state) tree.process_frame(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Frames in which enemies spawn and die: group and order upkeep.
void BM_SceneChurn(benchmark::State& state) {
  vg::SceneTree tree;
  vg::Node* world = tree.root()->emplace_child<vg::Node>("World");
  for (int i = 0; i < state.range(0); ++i) world->emplace_child<Ticker>()->add_to_group("enemies");
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      // Picks children 0, 7, 14 and so on up to 133, so the tree needs at least 134 children. One
      // node is added for each one queued, which keeps the population level over many iterations.
      world->child(static_cast<std::size_t>(i) * 7)->queue_free();
      world->emplace_child<Ticker>()->add_to_group("enemies");
    }
    benchmark::DoNotOptimize(tree.first_node_in_group("enemies"));
    tree.process_frame(1.0 / 60.0);
  }
}
BENCHMARK(BM_SceneChurn)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
