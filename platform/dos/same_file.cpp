#include "platform/same_file.h"

#include "platform/dos/dos_calls.h"

namespace tarvo {
namespace {

// INT 21h AH=60h writes a true name of at most 128 bytes with its zero.
constexpr uint16_t TrueNameBytes = 128;

// 1 when DOS resolves the name, which must reach a file: the true name of a
// name that reaches nothing says nothing about the file.
int16_t ResolveExisting(const char* name, char* trueName) {
  DosRegisters r;
  r.ax = DosGetAttributes;
  r.dx = DataOffset(name);
  if (CallDos(r)) return 0;
  r = DosRegisters{};
  r.ax = DosTrueName;
  r.si = DataOffset(name);
  r.di = DataOffset(trueName);
  return CallDos(r) ? 0 : 1;
}

int16_t SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b ? 1 : 0;
}

}  // namespace

int16_t NamesSameFile(const char* first, const char* second) {
  // On the stack, not in the one data segment's static space.
  char firstTrueName[TrueNameBytes];
  char secondTrueName[TrueNameBytes];
  if (!ResolveExisting(first, firstTrueName) || !ResolveExisting(second, secondTrueName)) return 0;
  return SameText(firstTrueName, secondTrueName);
}

}  // namespace tarvo
