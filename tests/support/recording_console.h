// A console for tests: keeps every byte written and counts the key waits.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console.h"

namespace tarvo::test {

class RecordingConsole : public Console {
 public:
  void Write(const char* bytes, size_t count) override { output.append(bytes, count); }
  void WaitForKey() override { ++keyWaits; }

  std::string output;
  int keyWaits = 0;
};

}  // namespace tarvo::test
