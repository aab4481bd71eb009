// The heap of the DOS runtime: first fit over one arena, neighbouring free
// blocks joined again. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo {

// Each block starts with a 4-byte word: its size, header included, with the
// lowest bit set while it is in use. Blocks are 4-byte aligned.
struct HeapArena {
  uint8_t* pbyStart = nullptr;
  uint8_t* pbyEnd = nullptr;
  // Room lent by its owner (LendHeapRoom): one block at a time, for a request
  // the arena cannot take. Its state is kept here, so that the block's free
  // touches no byte of the room.
  uint8_t* pbyLent = nullptr;
  size_t nLentBytes = 0;
  int16_t bLentInUse = 0;
};

// The arena is [start, end), trimmed to whole 4-byte words; one free block.
void InitHeap(HeapArena& heap, uint8_t* start, const uint8_t* end);

// Lends the heap [room, room + bytes) for one block at a time, served only
// where the arena has no block large enough. Its usable bytes are the same
// wherever the room lies: bytes - 3 rounded down to whole words.
void LendHeapRoom(HeapArena& heap, uint8_t* room, size_t bytes);

// A block of at least size bytes, 4-byte aligned, or null when no free block
// is large enough (and for size 0).
void* HeapAllocate(HeapArena& heap, size_t size);

// Gives the block back; null is ignored.
void HeapFree(HeapArena& heap, void* block);

// The largest request HeapAllocate can serve now, from the arena or the
// lent room.
size_t HeapLargestFree(const HeapArena& heap);

// HeapLargestFree of the program's heap, the one malloc serves (DOS runtime).
size_t HostHeapLargestFree();

}  // namespace tarvo
