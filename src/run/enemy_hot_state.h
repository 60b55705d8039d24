#pragma once
// The per-enemy state that the update, the separation push and the grid read
// for thousands of enemies at a time, kept in dense arrays indexed by a slot
// instead of inside each enemy node: position, health and the dead flag.
//
// Every enemy takes a slot for its whole life (VornEnemy binds its fields to
// it). Slots live in fixed chunks that are never moved or freed, so a pointer
// into them stays readable after its enemy is gone; a slot's generation rises
// each time it is released, which is how a stale reference is told apart from
// a newer enemy that reuses the slot. Main thread only, like the scene.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace vg {

class EnemyHotState {
 public:
  static constexpr std::uint32_t CHUNK = 1024;

  struct Chunk {
    Vec2 position[CHUNK];
    float health[CHUNK];
    bool dead[CHUNK];
    std::uint32_t generation[CHUNK];
  };

  // The process's table.
  static EnemyHotState& shared();

  // A fresh slot, its fields zeroed.
  std::uint32_t acquire();
  void release(std::uint32_t slot);

  Vec2& position(std::uint32_t slot) { return chunk(slot).position[slot % CHUNK]; }
  float& health(std::uint32_t slot) { return chunk(slot).health[slot % CHUNK]; }
  bool& dead(std::uint32_t slot) { return chunk(slot).dead[slot % CHUNK]; }
  std::uint32_t generation(std::uint32_t slot) const { return chunks_[slot / CHUNK]->generation[slot % CHUNK]; }
  const std::uint32_t* generation_ptr(std::uint32_t slot) const { return &chunks_[slot / CHUNK]->generation[slot % CHUNK]; }

  std::size_t slots_in_use() const { return in_use_; }

 private:
  Chunk& chunk(std::uint32_t slot) { return *chunks_[slot / CHUNK]; }

  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<std::uint32_t> free_;
  std::uint32_t next_ = 0;
  std::size_t in_use_ = 0;
};

}  // namespace vg
