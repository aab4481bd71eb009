// A System Manager for tests: opens with nOpenResult, serves the
// representations it holds and records the function code and the arguments
// of every call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/system_manager.h"

namespace tarvo::test {

class ScriptedSystemManager : public SystemManager {
 public:
  uint16_t Service(uint16_t function, const SmArguments& args) override;

  uint16_t nOpenResult = 0;
  std::map<std::string, std::string> representations;
  std::vector<uint16_t> calls;
  std::vector<SmArguments> arguments;  // beside calls, one per call

 private:
  std::string found_;
};

}  // namespace tarvo::test
