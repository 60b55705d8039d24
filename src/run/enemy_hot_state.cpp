#include "run/enemy_hot_state.h"

#include <algorithm>
#include <functional>

namespace vg {

EnemyHotState& EnemyHotState::shared() {
  // Never destroyed: enemies freed during static destruction still release their slots.
  static EnemyHotState* table = new EnemyHotState();
  return *table;
}

std::uint32_t EnemyHotState::acquire() {
  std::uint32_t slot;
  if (!free_.empty()) {
    // The lowest free slot first, so a crowd stays packed at the front.
    std::pop_heap(free_.begin(), free_.end(), std::greater<>());
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = next_++;
    if (slot / CHUNK >= chunks_.size()) {
      auto fresh = std::make_unique<Chunk>();
      std::fill(std::begin(fresh->generation), std::end(fresh->generation), 0u);
      chunks_.push_back(std::move(fresh));
    }
  }
  Chunk& c = chunk(slot);
  const std::uint32_t i = slot % CHUNK;
  c.position[i] = Vec2{};
  c.health[i] = 0.0f;
  c.dead[i] = false;
  ++in_use_;
  return slot;
}

void EnemyHotState::release(std::uint32_t slot) {
  Chunk& c = chunk(slot);
  const std::uint32_t i = slot % CHUNK;
  ++c.generation[i];
  c.dead[i] = true;
  free_.push_back(slot);
  std::push_heap(free_.begin(), free_.end(), std::greater<>());
  --in_use_;
}

}  // namespace vg
