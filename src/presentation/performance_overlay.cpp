/*
 * Turns one PerformanceSample into a label's text and colour. build makes the label for one layout
 * and leaves it hidden. refresh then writes the text, colour and visibility together, and can be
 * called repeatedly on the same label. The layout flag given to refresh should match the one given
 * to build, since the portrait text has a second line.
 */
#include "presentation/performance_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/label.h"
#include "presentation/run_palette.h"

namespace vg {

std::unique_ptr<Label> PerformanceOverlay::build(bool portrait) {
  auto label = std::make_unique<PerformanceLabel>();
  label->set_name("PerformanceLabel");
  label->set_font_size(FONT_SIZE);
  label->set_color(RunPalette::MINT);
  label->set_outline(2, RunPalette::INK);
  label->set_pointer_filter(PointerFilter::Ignore);
  if (portrait) {
    label->set_anchors_preset(AnchorPreset::BottomRight);
    label->set_offsets(-500, -190, -16, -162);
    label->set_align(HAlign::Right, VAlign::Bottom);
  } else {
    // The line is wider than its box: right-aligned, it runs out to the left
    // and keeps clear of the window's right edge.
    label->set_position(Vec2(890, 682));
    label->set_size(Vec2(365, 28));
    label->set_align(HAlign::Right, VAlign::Center);
  }
  label->hide();
  return label;
}

std::string PerformanceOverlay::text(const PerformanceSample& s, bool portrait) {
  const double fps = std::isfinite(s.fps) ? std::max(0.0, s.fps) : 0.0;
  // The cap at a million keeps the cast within int for a finite but absurd rate.
  const int whole_fps = static_cast<int>(std::min(fps, 1.0e6));
  // The divisor never drops below 1, so a rate of 0 reads 1000.0 ms; 125 fps reads 8.0 ms.
  const double frame_ms = 1000.0 / std::max(1.0, fps);
  char rate[48];
  if (s.paused)
    std::snprintf(rate, sizeof rate, "PAUSED");
  else
    std::snprintf(rate, sizeof rate, portrait ? "%d FPS \u2022 %.1fms" : "%d FPS  \u2022  %.1f ms", whole_fps, frame_ms);
  char line[256];
  // Landscape returns here, so the world size, tick rate, physics and texture fields have no
  // effect on it.
  if (!portrait) {
    std::snprintf(line, sizeof line, "%s  \u2022  %zu mobs  \u2022  %zu shots  \u2022  %zu nodes  [F3 / SETTINGS]", rate,
                  s.mobs, s.shots, s.nodes);
    return line;
  }
  std::snprintf(line, sizeof line, "%s \u2022 %zu mobs \u2022 %zu shots \u2022 %zu nodes", rate, s.mobs, s.shots, s.nodes);
  char second[192];
  const double physics = std::isfinite(s.physics_ms) ? s.physics_ms : 0.0;
  std::snprintf(second, sizeof second, "\nWORLD %d\u00d7%d \u2022 %d Hz \u2022 %.1f ms physics \u2022 %.0f MB graphics",
                s.world_width, s.world_height, s.tick_rate, physics,
                static_cast<double>(s.texture_bytes) / 1048576.0);
  return std::string(line) + second;
}

Color PerformanceOverlay::color(double fps) {
  if (fps >= 100.0) return RunPalette::MINT;
  if (fps >= 55.0) return RunPalette::GOLD;
  return Color::hex("ff7890");
}

void PerformanceOverlay::refresh(Label& label, const PerformanceSample& sample, bool portrait, bool shown) {
  label.set_text(text(sample, portrait));
  // An infinite rate passed straight to color would come out mint; replaced by 0 it comes out red,
  // in step with the 0 FPS in the text.
  label.set_color(color(std::isfinite(sample.fps) ? sample.fps : 0.0));
  label.set_visible(shown);
}

}  // namespace vg
