// Interface costs per frame for a menu the size of the armory: a header, a
// scrolling bag of 120 item buttons in a grid, and a side panel.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/render/text_metrics.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/grid_container.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_root.h"

namespace {

// The constructor builds the whole menu, so a benchmark's timed loop starts with a finished tree.
// `root` is a plain pointer to a node in `tree` and must not be used after the Menu is gone.
struct Menu {
  vg::SceneTree tree;
  vg::FixedTextMetrics metrics;
  vg::UiRoot* root = nullptr;
  Menu() {
    root = tree.root()->emplace_child<vg::UiRoot>();
    // The root keeps the address of a member, so a Menu must stay where it was built and not be
    // copied or moved.
    root->set_text_metrics(&metrics);
    auto* layer = root->emplace_child<vg::UiLayer>();
    auto* col = layer->add<vg::VBox>();
    col->set_anchors_preset(vg::AnchorPreset::FullRect, 20);
    auto* header = col->add<vg::HBox>();
    for (int i = 0; i < 5; ++i) header->add<vg::Label>("G  12.5K");
    auto* body = col->add<vg::HBox>();
    body->set_v_size_flags(vg::kSizeExpandFill);
    auto* scroll = body->add<vg::ScrollArea>();
    scroll->set_h_size_flags(vg::kSizeExpandFill);
    auto* grid = scroll->add<vg::GridContainer>(10);
    for (int i = 0; i < 120; ++i) {
      auto* b = grid->add<vg::Button>();
      b->set_custom_minimum_size(vg::Vec2(64, 64));
    }
    auto* side = body->add<vg::PanelBox>();
    auto* list = side->add<vg::VBox>();
    for (int i = 0; i < 12; ++i) list->add<vg::Label>("Damage  +12%")->set_font_size(18);
    // One update runs before any timing. The pointer benchmark never calls layout itself, so it
    // works on what this pass leaves behind.
    root->update(0.016);
  }
};

void BM_UiLayoutArmorySizedMenu(benchmark::State& state) {
  Menu m;
  // Nothing changes between iterations, so this times a repeated pass over the same tree.
  for (auto _ : state) m.root->layout();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiLayoutArmorySizedMenu);

void BM_UiPointerMoveHitTest(benchmark::State& state) {
  Menu m;
  float x = 0;
  for (auto _ : state) {
    // x climbs in steps of 7 to 1001 and then restarts at 0, so the pointer sweeps a slanted line
    // from (40, 200) to about (540, 500).
    x = x > 1000 ? 0 : x + 7;
    benchmark::DoNotOptimize(m.root->handle_event(vg::UiEvent::pointer_move(vg::Vec2(40 + x * 0.5f, 200 + x * 0.3f))));
  }
}
BENCHMARK(BM_UiPointerMoveHitTest);

}  // namespace
