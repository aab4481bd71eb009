/*
 * Serves allocations from one arena whose blocks lie end to end, each found by adding the previous
 * block's size to its address. HeapAllocate takes the first free block that fits and may split it;
 * HeapFree clears the mark and then merges free neighbours. The walks rely on sizes that are never
 * 0 and end exactly at pbyEnd. Lent room stands outside this chain as a single spare block.
 */
#include "platform/dos/heap.h"

#include <cstring>

namespace tarvo {
namespace {

constexpr uint32_t HeaderBytes = 4;
constexpr uint32_t InUse = 1;
// A remainder smaller than this stays with the block it was cut from.
constexpr uint32_t SmallestSplit = 2 * HeaderBytes;

uint32_t HeaderAt(const uint8_t* at) {
  uint32_t header = 0;
  std::memcpy(&header, at, sizeof header);
  return header;
}

void SetHeader(uint8_t* at, uint32_t header) { std::memcpy(at, &header, sizeof header); }

// Sizes are multiples of 4, which leaves bit 0 for the flag: a header of 13 is a 12-byte block in
// use.
uint32_t BlockBytes(uint32_t header) { return header & ~InUse; }

size_t RoundUp4(size_t v) { return (v + 3u) & ~size_t{3}; }

// Joins every run of free blocks into one.
void JoinFreeBlocks(HeapArena& heap) {
  for (uint8_t* at = heap.pbyStart; at < heap.pbyEnd;) {
    uint32_t header = HeaderAt(at);
    if ((header & InUse) == 0) {
      const uint8_t* next = at + header;
      while (next < heap.pbyEnd && (HeaderAt(next) & InUse) == 0) {
        // Both headers have the flag clear, so they add as plain sizes: 8 and 12 become 20.
        header += HeaderAt(next);
        next = at + header;
      }
      SetHeader(at, header);
    }
    at += BlockBytes(header);
  }
}

}  // namespace

void InitHeap(HeapArena& heap, uint8_t* start, const uint8_t* end) {
  // Offsets from start of the first and past the last whole word.
  const size_t address = reinterpret_cast<uintptr_t>(start);
  // For address 1001 and length 30, first is 3 and last is 27, leaving a 24-byte arena at 1004.
  const size_t first = RoundUp4(address) - address;
  const size_t length = end > start ? static_cast<size_t>(end - start) : 0;
  const size_t last = ((address + length) & ~size_t{3}) - address;
  // The length test comes first because last can wrap when the range ends before its first whole
  // word. A range too small becomes an empty arena, which every walk leaves at once.
  if (length < first || last < first + SmallestSplit) {
    heap.pbyStart = heap.pbyEnd = start;
    return;
  }
  heap.pbyStart = start + first;
  heap.pbyEnd = start + last;
  SetHeader(heap.pbyStart, static_cast<uint32_t>(last - first));
}

void LendHeapRoom(HeapArena& heap, uint8_t* room, size_t bytes) {
  const size_t address = reinterpret_cast<uintptr_t>(room);
  heap.pbyLent = room + (RoundUp4(address) - address);
  heap.nLentBytes = bytes > 3 ? (bytes - 3) & ~size_t{3} : 0;
  heap.bLentInUse = 0;
}

void* HeapAllocate(HeapArena& heap, size_t size) {
  if (size == 0) return nullptr;
  const size_t arenaBytes = static_cast<size_t>(heap.pbyEnd - heap.pbyStart);
  // Tested before the header is added, so a huge size cannot wrap to a small one in the rounding.
  if (size <= arenaBytes) {
    const uint32_t needed = static_cast<uint32_t>(RoundUp4(size + HeaderBytes));
    for (uint8_t* at = heap.pbyStart; at < heap.pbyEnd; at += BlockBytes(HeaderAt(at))) {
      uint32_t header = HeaderAt(at);
      if ((header & InUse) != 0 || header < needed) continue;
      // A request for 6 bytes needs 12: a 24-byte block is cut into 12 and 12, while a 16-byte one
      // is handed out whole.
      if (header - needed >= SmallestSplit) {
        SetHeader(at + needed, header - needed);
        header = needed;
      }
      SetHeader(at, header | InUse);
      return at + HeaderBytes;
    }
  }
  if (heap.bLentInUse || size > heap.nLentBytes) return nullptr;
  heap.bLentInUse = 1;
  return heap.pbyLent;
}

void HeapFree(HeapArena& heap, void* block) {
  if (block == nullptr) return;
  // The lent room has no header, so it must be recognised by address before the bytes ahead of the
  // block are read as one.
  if (block == heap.pbyLent && heap.bLentInUse) {
    heap.bLentInUse = 0;
    return;
  }
  uint8_t* at = static_cast<uint8_t*>(block) - HeaderBytes;
  SetHeader(at, HeaderAt(at) & ~InUse);
  JoinFreeBlocks(heap);
}

size_t HeapLargestFree(const HeapArena& heap) {
  uint32_t largest = 0;
  for (const uint8_t* at = heap.pbyStart; at < heap.pbyEnd; at += BlockBytes(HeaderAt(at))) {
    const uint32_t header = HeaderAt(at);
    if ((header & InUse) == 0 && header > largest) largest = header;
  }
  // An arena request loses 4 bytes to the header, a lent one none; the test also keeps an empty
  // arena from wrapping below 0.
  const size_t inArena = largest > HeaderBytes ? largest - HeaderBytes : 0;
  const size_t lent = heap.bLentInUse ? 0 : heap.nLentBytes;
  return lent > inArena ? lent : inArena;
}

}  // namespace tarvo
