/*
 * Chooses the System Manager for the program: the interrupt-driven one when its vector is set,
 * otherwise the absent one. Service turns the arguments into a list of 16-bit words, which
 * CallSystemManager places on the stack.
 */
#include "platform/host.h"

#include "platform/dos/dos_calls.h"
#include "platform/user_language.h"

namespace tarvo {
namespace {

constexpr uint16_t VectorSegment = 0;
// A real-mode vector takes 4 bytes, so this one starts at offset 1F8h.
constexpr uint16_t SystemManagerVector = 0x7E * 4;

// Far pointers go as their offset word, then their segment word.
struct WordList {
  // Three far pointers of two words each make the longest list, and Add relies on that bound.
  uint16_t words[6];
  uint16_t count = 0;
  void Add(uint16_t word) { words[count++] = word; }
  void AddFarPointer(const void* p) {
    Add(DataOffset(p));
    Add(DataSegment());
  }
};

// The HP 200LX System Manager behind INT 7Eh.
class InterruptSystemManager final : public SystemManager {
 public:
  uint16_t Service(uint16_t function, const SmArguments& args) override {
    WordList list;
    if (function == SmFindRepresentation) {
      list.AddFarPointer(args.pszName);
      list.AddFarPointer(args.pnIndexOut);
      list.AddFarPointer(args.pnLengthOut);
    } else if (function == SmReadRepresentation) {
      list.Add(args.nIndex);
      list.Add(0);
      list.AddFarPointer(args.pbyBuffer);
      list.Add(args.nLength);
    }
    // Functions other than the two above go with a count of 0, so only their code is passed.
    return CallSystemManager(function, list.words, list.count);
  }
};

bool SystemManagerVectorIsSet() {
  uint8_t any = 0;
  // The vector counts as set when at least one of its four bytes is nonzero.
  for (uint16_t i = 0; i < 4; ++i) any = static_cast<uint8_t>(any | ReadFarByte(VectorSegment, SystemManagerVector + i));
  return any != 0;
}

}  // namespace

void PrepareHostProcess() {}

// The palmtop speaks the program's own language.
UserLanguage HostUserLanguage() { return UserLanguage::Japanese; }

SystemManager& HostSystemManager() {
  static InterruptSystemManager service;
  if (SystemManagerVectorIsSet()) return service;
  return AbsentSystemManager();
}

}  // namespace tarvo
