#include "platform/dos/heap.h"

namespace tarvo {
namespace {

constexpr uint32_t HeaderBytes = 4;
constexpr uint32_t InUse = 1;
// A remainder smaller than this stays with the block it was cut from.
constexpr uint32_t SmallestSplit = 2 * HeaderBytes;

uint32_t& HeaderAt(uint8_t* at) { return *reinterpret_cast<uint32_t*>(at); }
uint32_t HeaderAt(const uint8_t* at) { return *reinterpret_cast<const uint32_t*>(at); }
uint32_t BlockBytes(uint32_t header) { return header & ~InUse; }

uintptr_t RoundUp4(uintptr_t v) { return (v + 3u) & ~uintptr_t{3}; }

// Joins every run of free blocks into one.
void JoinFreeBlocks(HeapArena& heap) {
  for (uint8_t* at = heap.pbyStart; at < heap.pbyEnd;) {
    uint32_t& header = HeaderAt(at);
    if ((header & InUse) == 0) {
      uint8_t* next = at + header;
      while (next < heap.pbyEnd && (HeaderAt(next) & InUse) == 0) {
        header += HeaderAt(next);
        next = at + header;
      }
    }
    at += BlockBytes(header);
  }
}

}  // namespace

void InitHeap(HeapArena& heap, uint8_t* start, uint8_t* end) {
  const uintptr_t first = RoundUp4(reinterpret_cast<uintptr_t>(start));
  const uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~uintptr_t{3};
  if (last <= first || last - first < SmallestSplit) {
    heap.pbyStart = heap.pbyEnd = start;
    return;
  }
  heap.pbyStart = reinterpret_cast<uint8_t*>(first);
  heap.pbyEnd = reinterpret_cast<uint8_t*>(last);
  HeaderAt(heap.pbyStart) = static_cast<uint32_t>(last - first);
}

void* HeapAllocate(HeapArena& heap, size_t size) {
  const size_t arenaBytes = static_cast<size_t>(heap.pbyEnd - heap.pbyStart);
  if (size == 0 || size > arenaBytes) return nullptr;
  const uint32_t needed = static_cast<uint32_t>(RoundUp4(size + HeaderBytes));
  for (uint8_t* at = heap.pbyStart; at < heap.pbyEnd; at += BlockBytes(HeaderAt(at))) {
    uint32_t& header = HeaderAt(at);
    if ((header & InUse) != 0 || header < needed) continue;
    if (header - needed >= SmallestSplit) {
      HeaderAt(at + needed) = header - needed;
      header = needed;
    }
    header |= InUse;
    return at + HeaderBytes;
  }
  return nullptr;
}

void HeapFree(HeapArena& heap, void* block) {
  if (block == nullptr) return;
  HeaderAt(static_cast<uint8_t*>(block) - HeaderBytes) &= ~InUse;
  JoinFreeBlocks(heap);
}

size_t HeapLargestFree(const HeapArena& heap) {
  uint32_t largest = 0;
  for (const uint8_t* at = heap.pbyStart; at < heap.pbyEnd; at += BlockBytes(HeaderAt(at))) {
    const uint32_t header = HeaderAt(at);
    if ((header & InUse) == 0 && header > largest) largest = header;
  }
  return largest > HeaderBytes ? largest - HeaderBytes : 0;
}

}  // namespace tarvo
