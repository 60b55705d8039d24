#pragma once
// Essence crystal sizes, their odds over the run and their payloads.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/pcg32.h"
#include "platform/core/record.h"

namespace vg {

class XpDropPolicy {
 public:
  struct Variant {
    std::string_view id;
    std::int64_t value;
    double start_weight;  // per cent at run start
    double end_weight;    // per cent at run end
    std::string_view color;
    double size;
    int crystals;
  };
  static constexpr std::array<Variant, 3> VARIANTS = {{
      {"small", 1, 100.0, 85.0, "83f5bd", 22.0, 1},
      {"medium", 2, 0.0, 13.0, "65c8ff", 32.0, 2},
      {"large", 5, 0.0, 2.0, "d994ff", 44.0, 3},
  }};

  // elapsed / max(1, duration), clamped to [0, 1].
  static double progress(double elapsed_seconds, double duration_seconds);
  static std::array<double, 3> weights(double progress);
  // One real draw (randf) from the given generator.
  static std::string_view roll(Pcg32& generator, double progress);
  // The variant a draw in [0, 100) picks at this progress.
  static std::string_view variant_for_draw(double percent, double progress);
  static int index_for(std::string_view variant_id);
  static Record payload_for(std::string_view variant_id, std::int64_t chapter_tier = 1, double base_value = 1.0);
  static int visual_index(const Record& payload);
  // Mean extra essence per crystal over a small crystal at this progress.
  static double expected_bonus(double progress);
};

}  // namespace vg
