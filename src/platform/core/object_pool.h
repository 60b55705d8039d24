#pragma once
// Storage for many objects of one size that a loop visits together (the
// enemies of a crowd): slots in large chunks instead of scattered heap blocks,
// each slot starting on a cache line, the lowest free slot reused first so a
// crowd stays packed. Slots span an odd number of cache lines. Chunks are kept until the pool goes. Not thread-safe:
// one thread allocates and frees, like the scene.
#include <cstddef>
#include <vector>

namespace vg {

class ObjectPool {
 public:
  static constexpr std::size_t ALIGNMENT = 64;

  ObjectPool(std::size_t object_size, std::size_t slots_per_chunk);
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  std::size_t object_size() const { return object_size_; }
  // Room for one object of object_size() bytes, aligned to ALIGNMENT.
  void* allocate();
  // Gives back a block from allocate().
  void release(void* block);
  std::size_t in_use() const { return in_use_; }
  std::size_t capacity() const { return chunks_.size() * per_chunk_; }

 private:
  void* slot_address(std::size_t slot) const;

  std::size_t object_size_;
  std::size_t stride_;
  std::size_t per_chunk_;
  std::vector<std::byte*> chunks_;
  std::vector<std::size_t> free_;  // min-heap of released slots
  std::size_t next_ = 0;
  std::size_t in_use_ = 0;
};

}  // namespace vg
