#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/core/object_pool.h"

using namespace vg;

TEST(ObjectPool, SlotsAreAlignedApartAndTheLowestFreeOneIsReusedFirst) {
  ObjectPool pool(100, 4);  // slots of three lines (two would share cache sets), four to a chunk
  std::vector<void*> blocks;
  for (int i = 0; i < 10; ++i) blocks.push_back(pool.allocate());
  EXPECT_EQ(pool.in_use(), 10u);
  EXPECT_EQ(pool.capacity(), 12u);
  std::set<std::uintptr_t> seen;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto at = reinterpret_cast<std::uintptr_t>(blocks[i]);
    EXPECT_EQ(at % ObjectPool::ALIGNMENT, 0u);
    for (std::uintptr_t other : seen) EXPECT_GE(at > other ? at - other : other - at, 192u);
    seen.insert(at);
  }
  // Within a chunk the slots follow each other.
  EXPECT_EQ(static_cast<char*>(blocks[1]) - static_cast<char*>(blocks[0]), 192);

  for (int i : {7, 2, 5}) pool.release(blocks[static_cast<std::size_t>(i)]);
  EXPECT_EQ(pool.in_use(), 7u);
  EXPECT_EQ(pool.allocate(), blocks[2]);
  EXPECT_EQ(pool.allocate(), blocks[5]);
  EXPECT_EQ(pool.allocate(), blocks[7]);
  // Then the chunk's untouched slots, then a new chunk.
  EXPECT_NE(pool.allocate(), nullptr);
  EXPECT_NE(pool.allocate(), nullptr);
  EXPECT_EQ(pool.capacity(), 12u);
  pool.allocate();
  EXPECT_EQ(pool.capacity(), 16u);
  EXPECT_EQ(pool.in_use(), 13u);
}
