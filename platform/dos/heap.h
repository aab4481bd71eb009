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
};

// The arena is [start, end), trimmed to whole 4-byte words; one free block.
void InitHeap(HeapArena& heap, uint8_t* start, const uint8_t* end);

// A block of at least size bytes, 4-byte aligned, or null when no free block
// is large enough (and for size 0).
void* HeapAllocate(HeapArena& heap, size_t size);

// Gives the block back; null is ignored.
void HeapFree(HeapArena& heap, void* block);

// The largest request HeapAllocate can serve now.
size_t HeapLargestFree(const HeapArena& heap);

// HeapLargestFree of the program's heap, the one malloc serves (DOS runtime).
size_t HostHeapLargestFree();

}  // namespace tarvo
