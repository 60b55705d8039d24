/*
 * Hands out fixed-size raw slots, numbered across chunks in order of creation. allocate() takes
 * the lowest released number, else the next unused one, and slot_address() turns it into a
 * pointer; release() does the reverse and puts the number back in the heap. No constructors or
 * destructors of stored objects run here.
 */
#include "platform/core/object_pool.h"

#include <algorithm>
#include <functional>
#include <new>

namespace vg {

namespace {
// Whole cache lines, an odd number of them: with an even count the same field
// of consecutive objects would fall into a fraction of the cache's sets.
std::size_t stride_for(std::size_t size) {
  // Rounds up to whole lines: 100 bytes give 2, made odd as 3, so a stride of 192.
  std::size_t lines = (size + ObjectPool::ALIGNMENT - 1) / ObjectPool::ALIGNMENT;
  if (lines % 2 == 0) ++lines;
  return lines * ObjectPool::ALIGNMENT;
}
}  // namespace

ObjectPool::ObjectPool(std::size_t object_size, std::size_t slots_per_chunk)
    : object_size_(std::max<std::size_t>(1, object_size)),
      stride_(stride_for(object_size_)),
      per_chunk_(std::max<std::size_t>(1, slots_per_chunk)) {}

ObjectPool::~ObjectPool() {
  for (std::byte* chunk : chunks_) ::operator delete(chunk, std::align_val_t{ALIGNMENT});
}

void* ObjectPool::slot_address(std::size_t slot) const {
  return chunks_[slot / per_chunk_] + (slot % per_chunk_) * stride_;
}

void* ObjectPool::allocate() {
  std::size_t slot;
  if (!free_.empty()) {
    std::pop_heap(free_.begin(), free_.end(), std::greater<>());
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = next_;
    if (slot / per_chunk_ >= chunks_.size()) {
      // Runs before next_ moves, so a throwing operator new leaves the numbering unchanged.
      chunks_.push_back(static_cast<std::byte*>(::operator new(per_chunk_ * stride_, std::align_val_t{ALIGNMENT})));
    }
    ++next_;
  }
  ++in_use_;
  return slot_address(slot);
}

void ObjectPool::release(void* block) {
  if (!block) return;
  const auto* p = static_cast<const std::byte*>(block);
  // std::less orders pointers into separate chunks, where a plain < gives no guaranteed answer.
  const std::less<const std::byte*> before;
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    const std::byte* begin = chunks_[c];
    if (before(p, begin) || !before(p, begin + per_chunk_ * stride_)) continue;
    free_.push_back(c * per_chunk_ + static_cast<std::size_t>(p - begin) / stride_);
    std::push_heap(free_.begin(), free_.end(), std::greater<>());
    --in_use_;
    return;
  }
}

}  // namespace vg
