// The DOS runtime's heap over one arena.
#include "platform/dos/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tarvo {
namespace {

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { InitHeap(heap, arena, arena + sizeof arena); }
  alignas(4) uint8_t arena[1024] = {};
  HeapArena heap;
};

TEST_F(HeapTest, BlocksAreAlignedDisjointAndInsideTheArena) {
  std::vector<uint8_t*> blocks;
  for (size_t size : {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{100}, size_t{7}}) {
    auto* p = static_cast<uint8_t*>(HeapAllocate(heap, size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
    EXPECT_GE(p, arena);
    EXPECT_LE(p + size, arena + sizeof arena);
    std::memset(p, static_cast<int>(blocks.size() + 1), size);
    blocks.push_back(p);
  }
  // Each block kept its own bytes: none overlaps another or a header.
  const size_t sizes[] = {1, 3, 4, 5, 100, 7};
  for (size_t i = 0; i < blocks.size(); ++i) {
    for (size_t k = 0; k < sizes[i]; ++k) ASSERT_EQ(blocks[i][k], i + 1);
  }
}

TEST_F(HeapTest, ZeroAndTooLargeRequestsGiveNull) {
  EXPECT_EQ(HeapAllocate(heap, 0), nullptr);
  EXPECT_EQ(HeapAllocate(heap, sizeof arena), nullptr);
  EXPECT_EQ(HeapAllocate(heap, SIZE_MAX), nullptr);
  EXPECT_EQ(HeapAllocate(heap, HeapLargestFree(heap) + 1), nullptr);
  EXPECT_NE(HeapAllocate(heap, HeapLargestFree(heap)), nullptr);
  EXPECT_EQ(HeapLargestFree(heap), 0u);
  EXPECT_EQ(HeapAllocate(heap, 1), nullptr);
}

TEST_F(HeapTest, FreedNeighboursJoinIntoTheWholeArena) {
  const size_t whole = HeapLargestFree(heap);
  EXPECT_EQ(whole, sizeof arena - 4);
  void* a = HeapAllocate(heap, 100);
  void* b = HeapAllocate(heap, 200);
  void* c = HeapAllocate(heap, 300);
  ASSERT_NE(c, nullptr);
  HeapFree(heap, b);
  HeapFree(heap, a);
  // a and b joined: a request for both fits where they were.
  EXPECT_EQ(HeapAllocate(heap, 300), a);
  HeapFree(heap, a);
  HeapFree(heap, c);
  EXPECT_EQ(HeapLargestFree(heap), whole);
  HeapFree(heap, nullptr);
  EXPECT_EQ(HeapLargestFree(heap), whole);
}

TEST_F(HeapTest, AFreedBlockIsTakenAgainFirst) {
  void* a = HeapAllocate(heap, 64);
  void* b = HeapAllocate(heap, 64);
  ASSERT_NE(b, nullptr);
  HeapFree(heap, a);
  EXPECT_EQ(HeapAllocate(heap, 60), a);
}

TEST(HeapArenaTest, AnArenaTooSmallServesNothing) {
  alignas(4) uint8_t tiny[6] = {};
  HeapArena heap;
  InitHeap(heap, tiny, tiny + sizeof tiny);
  EXPECT_EQ(HeapAllocate(heap, 1), nullptr);
  EXPECT_EQ(HeapLargestFree(heap), 0u);
}

// An unaligned arena is trimmed to whole words.
TEST(HeapArenaTest, AnUnalignedArenaIsTrimmed) {
  alignas(4) uint8_t bytes[64] = {};
  HeapArena heap;
  InitHeap(heap, bytes + 1, bytes + 63);
  EXPECT_EQ(HeapLargestFree(heap), 52u);
  auto* p = static_cast<uint8_t*>(HeapAllocate(heap, 52));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, bytes + 8);
}

}  // namespace
}  // namespace tarvo
