// The HP 200LX System Manager: the service behind software interrupt 7Eh.
#pragma once

#include <cstdint>

namespace tarvo {

// Function codes of the clipboard service.
constexpr uint16_t SmOpenClipboard = 0x4701;
constexpr uint16_t SmCloseClipboard = 0x4702;
constexpr uint16_t SmFindRepresentation = 0x4708;
constexpr uint16_t SmReadRepresentation = 0x470A;

// The arguments of one call; each function reads the ones it takes.
struct SmArguments {
  const char* pszName = nullptr;     // find: the representation's name
  uint16_t* pnIndexOut = nullptr;    // find: receives the representation's index
  uint16_t* pnLengthOut = nullptr;   // find: receives its data length in bytes
  uint16_t nIndex = 0;               // read: the index found
  uint8_t* pbyBuffer = nullptr;      // read: the destination
  uint16_t nLength = 0;              // read: the bytes to copy
};

// One implementation of the service; the result is the service's AX.
class SystemManager {
 public:
  virtual ~SystemManager() = default;
  virtual uint16_t Service(uint16_t function, const SmArguments& args) = 0;
};

// The gateway into the service.
uint16_t SmCall(SystemManager& manager, uint16_t function, const SmArguments& args = SmArguments{});

// A machine without the System Manager: every call fails, so the clipboard
// cannot be opened and yields no text.
SystemManager& AbsentSystemManager();

}  // namespace tarvo
