// The few C library and C++ runtime routines the program needs, for MS-DOS:
// no library of the host is linked. Every object lies in the one data
// segment, so the string instructions' 16-bit SI, DI and CX suffice.
#include <cstddef>
#include <cstdint>

#include "platform/dos/heap.h"
#include "platform/host.h"

// The free bytes between the static data and the stack, set by the linker script.
extern "C" uint8_t __heap_start[];
extern "C" uint8_t __heap_end[];

namespace {

tarvo::HeapArena& Heap() {
  static tarvo::HeapArena heap;
  if (heap.pbyStart == nullptr) tarvo::InitHeap(heap, __heap_start, __heap_end);
  return heap;
}

}  // namespace

size_t tarvo::HostHeapLargestFree() { return tarvo::HeapLargestFree(Heap()); }

void tarvo::LendHostHeapRoom(void* room, size_t bytes) {
  tarvo::LendHeapRoom(Heap(), static_cast<uint8_t*>(room), bytes);
}

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
  void* d = to;
  const void* s = from;
  asm volatile("cld\n\trep movsb" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, size_t count) {
  if (to <= from || static_cast<const uint8_t*>(from) + count <= static_cast<uint8_t*>(to)) {
    return memcpy(to, from, count);
  }
  // Overlapping with the source below: copied from the last byte down.
  void* d = static_cast<uint8_t*>(to) + count - 1;
  const void* s = static_cast<const uint8_t*>(from) + count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
  return to;
}

void* memset(void* to, int value, size_t count) {
  void* d = to;
  asm volatile("cld\n\trep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return to;
}

int memcmp(const void* a, const void* b, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(a);
  const uint8_t* q = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < count; ++i) {
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  }
  return 0;
}

size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Bytes compare as unsigned char.
int strcmp(const char* a, const char* b) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* q = reinterpret_cast<const uint8_t*>(b);
  while (*p != 0 && *p == *q) {
    ++p;
    ++q;
  }
  return *p == *q ? 0 : (*p < *q ? -1 : 1);
}

size_t strnlen(const char* text, size_t most) {
  size_t length = 0;
  while (length < most && text[length] != 0) ++length;
  return length;
}

int abs(int value) { return value < 0 ? -value : value; }

void* malloc(size_t size) { return tarvo::HeapAllocate(Heap(), size); }

void* calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* block = malloc(count * size);
  if (block != nullptr) memset(block, 0, count * size);
  return block;
}

void free(void* block) { tarvo::HeapFree(Heap(), block); }

// The program ends through INT 21h AH=4Ch: nothing registered runs.
int atexit(void (*)()) { return 0; }

void __cxa_pure_virtual() {
  for (;;) {
  }
}

}  // extern "C"

// The host objects are static and never deleted; a deleting destructor still
// names these. Nothing is made by new, so there is no operator new.
void operator delete(void* block) noexcept { free(block); }  // NOLINT(cert-dcl54-cpp)
void operator delete(void* block, size_t) noexcept { free(block); }  // NOLINT(cert-dcl54-cpp)
