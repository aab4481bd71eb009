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

uint32_t HeaderBefore(const void* block) {
  uint32_t header = 0;
  std::memcpy(&header, static_cast<const uint8_t*>(block) - 4, sizeof header);
  return header;
}

// A block cut from a larger one leaves the rest as a free block only when the
// rest holds two headers' worth (a header and one word); less stays with the
// block. The arena is one free block of 1024 bytes.
TEST_F(HeapTest, ARemainderOfTwoHeadersIsSplitOffAndASmallerOneIsNot) {
  const struct {
    size_t request;
    uint32_t blockBytes;   // the block's size in its header, header included
    size_t largestAfter;   // what the rest serves
  } cases[] = {
      {1008, 1012, 8},  // a rest of 12 bytes
      {1012, 1016, 4},  // a rest of exactly two headers
      {1013, 1024, 0},  // a rest of one header stays with the block
      {1016, 1024, 0},
      {1020, 1024, 0},  // no rest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "request " << c.request);
    InitHeap(heap, arena, arena + sizeof arena);
    void* block = HeapAllocate(heap, c.request);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeaderBefore(block), c.blockBytes | 1u);
    EXPECT_EQ(HeapLargestFree(heap), c.largestAfter);
    void* rest = HeapAllocate(heap, c.largestAfter);
    if (c.largestAfter == 0) {
      EXPECT_EQ(HeapAllocate(heap, 1), nullptr);
    } else {
      EXPECT_EQ(rest, static_cast<uint8_t*>(block) + c.blockBytes);
    }
    HeapFree(heap, rest);
    HeapFree(heap, block);
    EXPECT_EQ(HeapLargestFree(heap), sizeof arena - 4);
  }
}

// A room lent to the heap: one block at a time, only for what the arena
// cannot take, and its bytes are the owner's again (its free writes none).
class LentRoomTest : public HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    LendHeapRoom(heap, room + 1, sizeof room - 1);
  }
  alignas(4) uint8_t room[4001] = {};
};

TEST_F(LentRoomTest, ServesOnlyWhatTheArenaCannotTake) {
  const size_t usable = (sizeof room - 1 - 3) & ~size_t{3};
  EXPECT_EQ(HeapLargestFree(heap), usable);
  auto* small = static_cast<uint8_t*>(HeapAllocate(heap, 100));
  EXPECT_TRUE(small >= arena && small < arena + sizeof arena);
  auto* large = static_cast<uint8_t*>(HeapAllocate(heap, usable));
  ASSERT_EQ(large, room + 4);
  // One block at a time: the arena is all that is left.
  EXPECT_EQ(HeapAllocate(heap, 2000), nullptr);
  EXPECT_EQ(HeapLargestFree(heap), sizeof arena - 104 - 4);
  EXPECT_NE(HeapAllocate(heap, 200), nullptr);
  HeapFree(heap, small);
}

TEST_F(LentRoomTest, ItsFreeWritesNoByteOfTheRoom) {
  void* large = HeapAllocate(heap, 3000);
  ASSERT_EQ(large, room + 4);
  // The owner overwrites the room before the block is given back.
  std::memset(room, 0xA5, sizeof room);
  HeapFree(heap, large);
  for (size_t i = 0; i < sizeof room; ++i) ASSERT_EQ(room[i], 0xA5) << "byte " << i;
  EXPECT_EQ(HeapAllocate(heap, 3000), large);
}

TEST_F(LentRoomTest, ARequestPastBothGivesNull) {
  EXPECT_EQ(HeapAllocate(heap, sizeof room), nullptr);
  EXPECT_EQ(HeapAllocate(heap, 0), nullptr);
  HeapFree(heap, nullptr);
  EXPECT_NE(HeapAllocate(heap, 3990), nullptr);
}

// The usable bytes do not depend on where the room lies.
TEST(HeapArenaTest, ALentRoomHoldsAsMuchWhereverItLies) {
  alignas(4) uint8_t bytes[108] = {};
  for (size_t shift = 0; shift < 4; ++shift) {
    SCOPED_TRACE(testing::Message() << "shift " << shift);
    HeapArena heap;
    LendHeapRoom(heap, bytes + shift, 103);
    EXPECT_EQ(HeapLargestFree(heap), 100u);
    auto* p = static_cast<uint8_t*>(HeapAllocate(heap, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
    EXPECT_GE(p, bytes + shift);
    EXPECT_LE(p + 100, bytes + shift + 103);
  }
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
