/*
 * Forwards each call to the SystemManager it is given, and provides one shared implementation that
 * refuses every function.
 */
#include "platform/system_manager.h"

namespace tarvo {
namespace {

constexpr uint16_t ServiceUnavailable = 0xFFFF;

class AbsentSystemManagerImpl : public SystemManager {
 public:
  // The output pointers in the arguments are left untouched.
  uint16_t Service(uint16_t, const SmArguments&) override { return ServiceUnavailable; }
};

}  // namespace

uint16_t SmCall(SystemManager& manager, uint16_t function, const SmArguments& args) {
  return manager.Service(function, args);
}

SystemManager& AbsentSystemManager() {
  static AbsentSystemManagerImpl manager;
  return manager;
}

}  // namespace tarvo
