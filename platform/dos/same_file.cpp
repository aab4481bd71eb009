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

void NoteInputFile(InputFileIdentity& input, const TextFile& /*file*/, const char* name) { input.pszName = name; }

int16_t NameReachesInputFile(const InputFileIdentity& input, const char* name) {
  if (input.pszName == nullptr) return 0;
  // On the stack, not in the one data segment's static space.
  char inputTrueName[TrueNameBytes];
  char outputTrueName[TrueNameBytes];
  if (!ResolveExisting(input.pszName, inputTrueName) || !ResolveExisting(name, outputTrueName)) return 0;
  return SameText(inputTrueName, outputTrueName);
}

}  // namespace tarvo
