// A console for tests: keeps every byte written, as a pipe would get them,
// the user's bytes apart as well, and counts the key waits.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console.h"

namespace tarvo::test {

class RecordingConsole : public Console {
 public:
  void Write(const char* bytes, size_t count) override {
    output.append(bytes, count);
    marked.append(bytes, count);
  }
  void WriteUserBytes(const char* bytes, size_t count) override {
    output.append(bytes, count);
    userBytes.append(bytes, count);
    marked += '[';
    marked.append(bytes, count);
    marked += ']';
  }
  void WaitForKey() override { ++keyWaits; }

  std::string output;     // program text and user bytes, unchanged, in order
  std::string userBytes;  // the user bytes alone
  std::string marked;     // as output, each piece of user bytes in [ ]
  int keyWaits = 0;
};

}  // namespace tarvo::test
